-- First half of a tempo session: a session at 48 kHz with a tempo map, one track (audio or
-- MIDI) named "Tone" with Korrin Drift on it, saved. The test then writes
-- the plug-in's full state into the saved session and exports it (session_verify.lua).
--   env: KORRIN_SESSION_DIR, KORRIN_PLUGIN_ID, KORRIN_PLUGIN_TYPE,
--        KORRIN_TRACK ("audio" or "midi"),
--        KORRIN_TEMPO_MAP ("BPM" or "BPM,QUARTERS,BPM": a change of tempo at that quarter note),
--        KORRIN_NOTE ("NOTE@SAMPLE": a note sent to the plug-in there, or empty)
dofile (os.getenv ("KORRIN_ARDOUR_SCRIPTS") .. "/common.lua")

use_dummy_backend ("Silence")
local s = create_session (os.getenv ("KORRIN_SESSION_DIR"), "korrin", 48000)
assert (s, "no session")

do
    local first, at, second = string.match (os.getenv ("KORRIN_TEMPO_MAP"), "^([%d.]+),?([%d.]*),?([%d.]*)$")
    assert (first, "KORRIN_TEMPO_MAP not understood")
    local tm = Temporal.TempoMap.fetch_writable ()
    tm:set_tempo (Temporal.Tempo (tonumber (first), tonumber (first), 4), Temporal.timepos_t (0))
    if second ~= "" then
        local ticks = math.floor (tonumber (at) * Temporal.ticks_per_beat)
        tm:set_tempo (Temporal.Tempo (tonumber (second), tonumber (second), 4), Temporal.timepos_t.from_ticks (ticks))
    end
    Temporal.TempoMap.update (tm)
    tm = nil
    local map = Temporal.TempoMap.read ()
    result ("tempo-at-start", map:quarters_per_minute_at (Temporal.timepos_t (0)))
    map = nil
end

local track
if os.getenv ("KORRIN_TRACK") == "midi" then
    track = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
        false, ARDOUR.PluginInfo (), nil, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
else
    track = s:new_audio_track (2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
end
result ("track", os.getenv ("KORRIN_TRACK"))

local plugin = insert_korrin (s, track)

-- A note to the plug-in from a script processor before it (see note_at.lua).
if (os.getenv ("KORRIN_NOTE") or "") ~= "" then
    local note = ARDOUR.LuaAPI.new_luaproc (s, "Korrin Test Note")
    assert (not note:isnil (), "no note script")
    assert (track:add_processor_by_index (note, 0, nil, true) == 0, "note script not inserted")
    result ("note", os.getenv ("KORRIN_NOTE"))
    note = nil
end

s:save_state ("", false, false, false, false, false)
result ("saved", 1)
track, plugin = nil, nil
close_and_quit ()
