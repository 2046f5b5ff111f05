-- Makes the session the Ardour test exports: at 48 kHz, the tracks named on the command line, each with strict
-- I/O (as Ardour's add-track dialog sets it) and its plug-in inserted at the top, set to the given values as
-- Ardour holds them (normalised for a VST3, in the control's own unit for an LV2). The master bus carries one
-- channel for every track channel, in the order given, so that one export holds each track's output apart, every
-- channel at unity.
--
-- ardour7-lua CreateSession.lua FOLDER NAME [TRACK CHANNELS FORMAT PLUGIN SETTINGS]...
--   FORMAT is Ardour's plug-in type (VST3, LV2); PLUGIN the plug-in's name or URI; SETTINGS "Clean=0.8,Filter=0.375"
--   or empty

local folder, name = arg[1], arg[2]
dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "HushlingSession.lua")

local tracks = {}
for i = 3, #arg, 5 do
    tracks[#tracks + 1] = { name = arg[i], channels = tonumber (arg[i + 1]), type = ARDOUR.PluginType[arg[i + 2]],
                            plugin = arg[i + 3], settings = arg[i + 4] }
end

assert (create_session (folder, name, 48000), "could not create the session")

for _, track in ipairs (tracks) do
    local found = 0
    for info in ARDOUR.LuaAPI.list_plugins ():iter () do
        if info.type == track.type and (info.name == track.plugin or info.unique_id == track.plugin) then
            print ("plugin\t" .. track.name .. "\t" .. info.unique_id .. "\t" .. info.path)
            found = found + 1
        end
    end
    assert (found == 1, "Ardour lists the plug-in for " .. track.name .. " " .. found .. " times")
end

local channels = 0
for _, track in ipairs (tracks) do
    track.route = Session:new_audio_track (track.channels, 2, nil, 1, track.name, ARDOUR.PresentationInfo.max_order,
                                           ARDOUR.TrackMode.Normal, false, false):front ()
    track.route:set_strict_io (true)
    local processor = ARDOUR.LuaAPI.new_plugin (Session, track.plugin, track.type, "")
    assert (not processor:isnil (), "Ardour could not load the plug-in for " .. track.name)
    assert (track.route:add_processor_by_index (processor, 0, nil, true) == 0, "Ardour refused the plug-in on " .. track.name)

    for label, value in track.settings:gmatch ("([^=,]+)=([^,]+)") do
        ARDOUR.LuaAPI.set_processor_param (processor, parameterIndex (processor, label), tonumber (value))
    end
    channels = channels + track.channels
end

-- Ardour connects new tracks to the master bus from its auto-connect thread: wait for that before rewiring, so
-- that it cannot add its connections after ours.
for _ = 1, 500 do
    local all = true
    for _, track in ipairs (tracks) do
        all = all and track.route:output ():audio (1):connected ()
    end
    if all then break end
    ARDOUR.LuaAPI.usleep (10000)
end

local master = Session:master_out ()
while master:n_inputs ():n_audio () < channels do
    assert (master:input ():add_port ("", nil, ARDOUR.DataType ("audio")) == 0, "the master bus took no more inputs")
end
assert (master:n_outputs ():n_audio () == channels, "the master bus has not as many outputs as inputs")
master:panner_shell ():set_bypassed (true)

-- The tracks' panners are bypassed, so that each channel reaches the master bus as it is. A stereo track made from
-- Lua gets a panner of width 0, which folds it to mono (the GUI's start at full width), and the mono track's panner
-- reaches unity on neither side.
local masterChannel = 0
for _, track in ipairs (tracks) do
    local route = track.route
    route:panner_shell ():set_bypassed (true)
    route:input ():disconnect_all (nil)
    route:output ():disconnect_all (nil)
    for channel = 0, track.channels - 1 do
        route:output ():audio (channel):connect (master:input ():audio (masterChannel):name ())
        masterChannel = masterChannel + 1
    end
end

print ("block-size\t" .. Session:get_block_size ())
for _, track in ipairs (tracks) do
    printConfiguration (track.route, hushlingOn (track.route))
    printParameters (track.route, hushlingOn (track.route))
end

assert (Session:save_state ("", false, false, false, false, false) == 0, "could not save the session")
-- Flushed at once, so that the line outlives a crash while Ardour closes the session.
print ("session saved")
io.stdout:flush ()
close_session ()
