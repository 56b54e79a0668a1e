-- Second half of the session test: reload the saved session, find Korrin Drift on the
-- track and export the session, with the plug-in active or deactivated. One export per
-- run: a second export in the same run sometimes finds Ardour's heap corrupted (seen with
-- Ardour's own plug-ins too).
--   env: KORRIN_SESSION_DIR, KORRIN_EXPORT_DIR, KORRIN_EXPORT_PRESET,
--        KORRIN_EXPORT_NAME ("active", "bypassed" or a preset's export), KORRIN_PRESET
--        (a factory preset to load through Ardour's preset list first, or empty),
--        KORRIN_EXPORT_SAMPLES (the length to export, from the session's start, or empty),
--        KORRIN_AUTOMATE ("NAME@SAMPLE=FROM,TO": the parameter NAME automated from FROM to TO
--        at SAMPLE, in the values Ardour shows; NAME is a VST3 parameter's name, or an LV2
--        property's ID, which Ardour names "property-URI:ID"; or empty),
--        KORRIN_NO_NOTE ("1": the test's note script deactivated), KORRIN_SHOW, KORRIN_SAVE_AFTER
--        (see below)
dofile (os.getenv ("KORRIN_ARDOUR_SCRIPTS") .. "/common.lua")

use_dummy_backend ("Silence")
local s = load_session (os.getenv ("KORRIN_SESSION_DIR"), "korrin")
assert (s, "session did not load")

local track = s:route_by_name ("Tone")
assert (not track:isnil (), "no track")
-- Korrin Drift, wherever it stands among the track's plug-ins (a test's note script may
-- come before it).
local plugin, note
for i = 0, 3 do
    local p = track:nth_plugin (i)
    if p:isnil () then break end
    if p:to_insert ():plugin (0):name () == "Korrin Test Note" then note = p else plugin = p end
end
assert (plugin and not plugin:isnil (), "no plug-in after reload")
result ("reloaded", plugin:to_insert ():plugin (0):name ())

do
    local a = plugin:to_automatable ()
    for param in a:all_automatable_params ():iter () do
        local ac = a:automation_control (param, false)
        if ac:name () == "Gain" or ac:name () == "Mode" then result ("reloaded-" .. ac:name (), ac:get_value ()) end
    end
end

-- A factory preset through Ardour's own preset list, then the session saved with it.
local preset = os.getenv ("KORRIN_PRESET") or ""
if preset ~= "" then
    local p = plugin:to_insert ():plugin (0)
    local record = p:preset_by_label (preset)
    assert (record, "no preset " .. preset)
    assert (p:load_preset (record), "preset did not load")
    ARDOUR.LuaAPI.usleep (500000)
    s:save_state ("", false, false, false, false, false)
    result ("preset", preset)
end

-- Automation written as a musician draws it: a step from one value to another, played back.
local automate = os.getenv ("KORRIN_AUTOMATE") or ""
if automate ~= "" then
    local param_name, at, from, to = string.match (automate, "^(.-)@(%d+)=([%d.]+),([%d.]+)$")
    assert (param_name, "KORRIN_AUTOMATE not understood")
    local a = plugin:to_automatable ()
    local found = false
    for param in a:all_automatable_params ():iter () do
        local ac = a:automation_control (param, false)
        local shown = ac:name ()
        if shown == param_name or shown:sub (-#param_name - 1) == ":" .. param_name then
            local al = ac:alist ()
            al:add (Temporal.timepos_t (0), tonumber (from), false, false)
            al:add (Temporal.timepos_t (tonumber (at) - 1), tonumber (from), false, false)
            al:add (Temporal.timepos_t (tonumber (at)), tonumber (to), false, false)
            ac:set_automation_state (ARDOUR.AutoState.Play)
            found = true
        end
    end
    assert (found, "no parameter " .. param_name)
    result ("automated", param_name)
end

local name = os.getenv ("KORRIN_EXPORT_NAME")
if name == "bypassed" then plugin:deactivate () end
-- The note script silent: the reloaded plug-in plays what its saved state chose.
if note and os.getenv ("KORRIN_NO_NOTE") == "1" then note:deactivate () end
-- A session without regions has no range of its own: the test gives its length.
export_session (s, name, tonumber (os.getenv ("KORRIN_EXPORT_SAMPLES") or ""))

-- What the host shows of a parameter after the export (KORRIN_SHOW: its name, or an LV2
-- property's ID), and the session saved as it stands (KORRIN_SAVE_AFTER=1).
local show = os.getenv ("KORRIN_SHOW") or ""
if show ~= "" then
    ARDOUR.LuaAPI.usleep (200000)
    local a = plugin:to_automatable ()
    for param in a:all_automatable_params ():iter () do
        local ac = a:automation_control (param, false)
        local shown = ac:name ()
        if shown == show or shown:sub (-#show - 1) == ":" .. show then result ("shown", ac:get_value ()) end
    end
end
if os.getenv ("KORRIN_SAVE_AFTER") == "1" then
    s:save_state ("", false, false, false, false, false)
    result ("saved", 1)
end

track, plugin, note = nil, nil, nil
close_and_quit ()
