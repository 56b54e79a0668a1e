-- First half of the session test: record the Dummy backend's sine, insert Korrin Drift,
-- set parameters through Ardour's automation controls, save. Results go to stdout as
-- "KORRIN key value" lines for the test to read.
--   env: KORRIN_SESSION_DIR, KORRIN_PLUGIN_ID (URI or VST3 unique ID), KORRIN_PLUGIN_TYPE
dofile (os.getenv ("KORRIN_ARDOUR_SCRIPTS") .. "/common.lua")

use_dummy_backend ("Sine Wave")
local s = create_session (os.getenv ("KORRIN_SESSION_DIR"), "korrin", 48000)
assert (s, "no session")
result ("rate", s:nominal_sample_rate ())

local track = s:new_audio_track (2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local _, ports = s:engine ():get_backend_ports ("", ARDOUR.DataType ("audio"),
    ARDOUR.PortFlags.IsOutput | ARDOUR.PortFlags.IsPhysical, C.StringVector ())
local capture = ports[4]:table ()
track:input ():audio (0):connect (capture[1])
track:input ():audio (1):connect (capture[2])

-- Record three seconds of the generator.
track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
s:maybe_enable_record (false)
s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (3000000)
s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
s:disable_record (false, false)
local recorded = 0
for r in track:playlist ():region_list ():iter () do recorded = recorded + r:length ():samples () end
result ("recorded-samples", recorded)

local plugin = insert_korrin (s, track)

-- VST3 controls are named after the parameter, LV2 properties after their URI.
local function control (id, name)
    local a = plugin:to_automatable ()
    for param in a:all_automatable_params ():iter () do
        local ac = a:automation_control (param, false)
        local n = ac:name ()
        if n == name or n:sub (-(#id + 1)) == ":" .. id then return ac end
    end
    error ("no control for " .. id)
end

-- LV2 controls take real values; VST3 controls take the normalised 0..1 of the parameter.
local function set (ac, value, lowest, highest)
    local v = value
    if ac:lower () ~= lowest or ac:upper () ~= highest then v = (value - lowest) / (highest - lowest) end
    ac:set_value (v, PBD.GroupControlDisposition.NoGroup)
end

set (control ("gain", "Gain"), -6.0, -40.0, 40.0)
set (control ("mode", "Mode"), 3.0, 0.0, 5.0)
-- An LV2 property change reaches the plug-in with the next cycles.
ARDOUR.LuaAPI.usleep (1000000)
result ("set-gain", control ("gain", "Gain"):get_value ())
result ("set-mode", control ("mode", "Mode"):get_value ())

s:save_state ("", false, false, false, false, false)
result ("saved", 1)
track, plugin = nil, nil
close_and_quit ()
