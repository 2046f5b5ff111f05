-- Makes the session the Ardour test exports: at 48 kHz, a mono track "Voice" and a stereo track "Room", each with
-- strict I/O (as Ardour's add-track dialog sets it) and the plug-in inserted at the top. Clean and Filter are set
-- on Voice's instance as Ardour shows them, normalised. The master bus carries three channels, Voice and Room's
-- two, so that one export holds each track's output apart, every channel at unity.
--
-- ardour7-lua CreateSession.lua FOLDER NAME CLEAN FILTER  (CLEAN and FILTER normalised, 0 to 1)

local folder, name, clean, filter = arg[1], arg[2], tonumber (arg[3]), tonumber (arg[4])
dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "HushlingSession.lua")

assert (create_session (folder, name, 48000), "could not create the session")

local found = 0
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
    if info.name == pluginName then
        print ("plugin\t" .. info.path)
        found = found + 1
    end
end
assert (found == 1, "Ardour lists the plug-in " .. found .. " times")

local function newTrack (channels, trackName)
    local track = Session:new_audio_track (channels, 2, nil, 1, trackName, ARDOUR.PresentationInfo.max_order,
                                           ARDOUR.TrackMode.Normal, false, false):front ()
    track:set_strict_io (true)
    local processor = ARDOUR.LuaAPI.new_plugin (Session, pluginName, ARDOUR.PluginType.VST3, "")
    assert (not processor:isnil (), "Ardour could not load the plug-in")
    assert (track:add_processor_by_index (processor, 0, nil, true) == 0, "Ardour refused the plug-in on " .. trackName)
    return track, processor
end

local voice, voicePlugin = newTrack (1, "Voice")
local room, roomPlugin = newTrack (2, "Room")

ARDOUR.LuaAPI.set_processor_param (voicePlugin, parameterIndex (voicePlugin, "Clean"), clean)
ARDOUR.LuaAPI.set_processor_param (voicePlugin, parameterIndex (voicePlugin, "Filter"), filter)

-- Ardour connects new tracks to the master bus from its auto-connect thread: wait for that before rewiring, so
-- that it cannot add its connections after ours.
local master = Session:master_out ()
for _ = 1, 500 do
    if voice:output ():audio (0):connected () and room:output ():audio (1):connected () then break end
    ARDOUR.LuaAPI.usleep (10000)
end

assert (master:input ():add_port ("", nil, ARDOUR.DataType ("audio")) == 0, "the master bus did not take a third input")
assert (master:n_outputs ():n_audio () == 3, "the master bus has no third output")
master:panner_shell ():set_bypassed (true)
-- The tracks' panners are bypassed, so that each channel reaches the master bus as it is. A stereo track made from
-- Lua gets a panner of width 0, which folds it to mono (the GUI's start at full width), and the mono track's panner
-- reaches unity on neither side.
voice:panner_shell ():set_bypassed (true)
room:panner_shell ():set_bypassed (true)

for _, track in ipairs ({ voice, room }) do
    track:input ():disconnect_all (nil)
    track:output ():disconnect_all (nil)
end
voice:output ():audio (0):connect (master:input ():audio (0):name ())
room:output ():audio (0):connect (master:input ():audio (1):name ())
room:output ():audio (1):connect (master:input ():audio (2):name ())

print ("block-size\t" .. Session:get_block_size ())
for _, track in ipairs ({ voice, room }) do
    printConfiguration (track, hushlingOn (track))
    printParameters (track, hushlingOn (track))
end

assert (Session:save_state ("", false, false, false, false, false) == 0, "could not save the session")
close_session ()
