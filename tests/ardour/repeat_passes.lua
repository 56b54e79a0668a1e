-- REPEAT in Ardour: reload the saved session and export it twice with the one instance of
-- Korrin Drift, the transport standing still in between, then save the session again (the
-- test reloads and exports it a third time with session_verify.lua).
--   env: KORRIN_SESSION_DIR, KORRIN_EXPORT_DIR, KORRIN_EXPORT_PRESET, KORRIN_EXPORT_SAMPLES
dofile (os.getenv ("KORRIN_ARDOUR_SCRIPTS") .. "/common.lua")

use_dummy_backend ("Silence")
local s = load_session (os.getenv ("KORRIN_SESSION_DIR"), "korrin")
assert (s, "session did not load")
local track = s:route_by_name ("Tone")
assert (not track:isnil () and not track:nth_plugin (0):isnil (), "no plug-in after reload")

local samples = tonumber (os.getenv ("KORRIN_EXPORT_SAMPLES") or "")
export_session (s, "pass1", samples)
ARDOUR.LuaAPI.usleep (1500000)
export_session (s, "pass2", samples)
s:save_state ("", false, false, false, false, false)
result ("saved", 1)
track = nil
close_and_quit ()
