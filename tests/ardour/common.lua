-- What the session scripts share (each loads it with dofile from KORRIN_ARDOUR_SCRIPTS).

-- A result for the test: a "KORRIN key value" line on stdout, flushed at once, since Ardour
-- may abort at exit, which would lose buffered output.
function result (key, value)
    io.stdout:write ("KORRIN " .. key .. " " .. tostring (value) .. "\n")
    io.stdout:flush ()
end

-- Ardour's Dummy backend, its inputs playing `device` ("Silence", "Sine Wave", ...).
function use_dummy_backend (device)
    local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
    backend:set_device_name (device)
end

-- Inserts the plug-in the environment names (KORRIN_PLUGIN_ID, KORRIN_PLUGIN_TYPE) first on
-- `track`, and reports its name.
function insert_korrin (s, track)
    local plugin = ARDOUR.LuaAPI.new_plugin (s, os.getenv ("KORRIN_PLUGIN_ID"),
        ARDOUR.PluginType[os.getenv ("KORRIN_PLUGIN_TYPE")], "")
    assert (not plugin:isnil (), "plug-in not found")
    assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "plug-in not inserted")
    result ("inserted", plugin:to_insert ():plugin (0):name ())
    return plugin
end

-- Exports `samples` from the session's start (or the session's own range when nil) with
-- the test's export preset into KORRIN_EXPORT_DIR/name, and reports it.
function export_session (s, name, samples)
    local e = s:simple_export ()
    -- One folder per export: the file name comes from the preset, not from set_name.
    local folder = os.getenv ("KORRIN_EXPORT_DIR") .. "/" .. name
    os.execute ("mkdir -p '" .. folder .. "'")
    e:set_name (name)
    e:set_folder (folder)
    assert (e:set_preset (os.getenv ("KORRIN_EXPORT_PRESET")), "export preset not found")
    if samples then e:set_range (0, samples) end
    -- A state's sample is loaded on the plug-in's message thread after the reload.
    ARDOUR.LuaAPI.usleep (500000)
    assert (e:run_export (), "export failed")
    result ("exported", name)
end

-- Closes the session and Ardour. The caller first drops every reference it holds to the
-- session's objects: a route still held by Lua would be destroyed after its session, when
-- the interpreter exits.
function close_and_quit ()
    collectgarbage ()
    close_session ()
    quit ()
end
