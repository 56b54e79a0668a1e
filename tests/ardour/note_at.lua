ardour {
    ["type"]    = "dsp",
    name        = "Korrin Test Note",
    category    = "Utility",
    license     = "MIT",
    author      = "Korrin Drift tests",
    description = [[Sends one note, NOTE, at song sample AT while the transport rolls: a musician's
note, to the sample, for the plug-in after it. The test writes NOTE and AT into its copy.]]
}

local NOTE, AT = @NOTE@, @AT@

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_run (_, _, n_samples)
    assert (type (midiout) == "table")
    local n = 1
    for _, b in pairs (midiin) do -- what comes in passes on
        midiout[n] = { time = b["time"], data = b["data"] }
        n = n + 1
    end
    if not Session:transport_rolling () then return end
    local start = Session:transport_sample ()
    for _, pair in ipairs ({ { AT, 0x90 }, { AT + 480, 0x80 } }) do
        local at = pair[1]
        if at >= start and at < start + n_samples then
            midiout[n] = { time = at - start + 1, data = { pair[2], NOTE, 0x64 } } -- times count from 1
            n = n + 1
        end
    end
end
