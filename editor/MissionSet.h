#pragma once

#include <string>
#include <vector>

class CFileLock;

// A mission's files as one set: the script link file, the terrain and the mission text, which a
// save writes whole and then puts in place in that order, holding the lock on the mission's name
// the whole time.

// How long a save or a load waits for another program's save of the same mission to end.
constexpr int MISSION_LOCK_WAIT_MILLISECONDS = 1000;

// The files a save of the mission at missionPath replaces, in the order they take their places.
std::vector<std::string> missionSetFiles(const std::string& missionPath);

enum class MissionSetLock
{
    HELD,
    UNLOCKABLE, // no lock can be made in the mission's folder, so no save can happen there
    BUSY,       // another program is saving the mission
    UNFINISHED, // a save killed between its renames left the set, and it cannot be finished
};

// Takes the lock on the mission's name, then finishes what a save killed while it replaced the
// set left: the renames it had still to do, or its temporaries. error says why it is not HELD.
MissionSetLock lockMissionSet(const std::string& missionPath, CFileLock& lock, std::string& error);
