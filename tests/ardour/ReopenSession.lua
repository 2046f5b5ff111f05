-- Opens the session in a fresh Ardour and prints what every instance of the plug-in holds; then turns on Ardour's
-- bypass of every instance (its processor switch, which drives the VST3's own Bypass parameter; the LV2 has none
-- and Ardour bypasses it itself) and saves that as a second snapshot, so that the same session can be exported
-- bypassed.
--
-- ardour7-lua ReopenSession.lua FOLDER NAME BYPASSED-SNAPSHOT

local folder, name, bypassedSnapshot = arg[1], arg[2], arg[3]
dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "HushlingSession.lua")

assert (load_session (folder, name), "could not open the session")

for track in Session:get_tracks ():iter () do
    local processor = hushlingOn (track)
    if processor then
        printConfiguration (track, processor)
        printParameters (track, processor)
        processor:to_insert ():enable (false)
    end
end

assert (Session:save_state (bypassedSnapshot, false, false, false, false, false) == 0, "could not save the snapshot")
-- Flushed at once, so that the line outlives a crash while Ardour closes the session.
print ("session saved")
io.stdout:flush ()
close_session ()
