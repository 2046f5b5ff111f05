-- What both session scripts share: finding the plug-in on a track and printing what the test reads back.

pluginName = "Hushling Noise Suppressor"

-- The plug-in insert on `track`, or nil.
function hushlingOn (track)
    local i = 0
    while true do
        local processor = track:nth_plugin (i)
        if processor:isnil () then return nil end
        if processor:to_insert ():plugin (0):name () == pluginName then return processor end
        i = i + 1
    end
end

-- The index of the parameter that Ardour lists under `label`.
function parameterIndex (processor, label)
    local plugin = processor:to_insert ():plugin (0)
    for i = 0, plugin:parameter_count () - 1 do
        if plugin:parameter_label (i) == label then return i end
    end
    error ("no parameter " .. label)
end

-- One line per parameter, with every digit of the value Ardour holds (normalised, 0 to 1, for a VST3; in the
-- control's own unit for an LV2).
function printParameters (track, processor)
    local plugin = processor:to_insert ():plugin (0)
    for i = 0, plugin:parameter_count () - 1 do
        if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) then
            print (string.format ("parameter\t%s\t%s\t%.17g", track:name (), plugin:parameter_label (i),
                                  ARDOUR.LuaAPI.get_processor_param (processor, i, true)))
        end
    end
end

-- How Ardour configured the insert: the track's channels in and out, and the plug-in's own bus width.
function printConfiguration (track, processor)
    local insert = processor:to_insert ()
    print (string.format ("configuration\t%s\tstrict-io=%s\tin=%d\tout=%d\tplugin-in=%d\tplugin-out=%d\tinstances=%d",
                          track:name (), tostring (track:strict_io ()),
                          insert:input_streams ():n_audio (), insert:output_streams ():n_audio (),
                          insert:natural_input_streams ():n_audio (), insert:natural_output_streams ():n_audio (),
                          insert:get_count ()))
end
