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

-- Closes the session and Ardour. The caller first drops every reference it holds to the
-- session's objects: a route still held by Lua would be destroyed after its session, when
-- the interpreter exits.
function close_and_quit ()
    collectgarbage ()
    close_session ()
    quit ()
end
