/*
 * Derives a mission's file set from its path and hands that same ordered list to the recovery
 * step, which runs only once the lock is held.
 */
#include "editor/MissionSet.h"

#include "platform/Files.h"

std::vector<std::string> missionSetFiles(const std::string& missionPath)
{
    const size_t slash = missionPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = missionPath.find_last_of('.');
    // A dot before the name belongs to a folder: "a.b/town" has its dot at 1 and nameStart 4, so
    // the stem stays whole.
    const std::string stem =
        dot == std::string::npos || dot < nameStart ? missionPath : missionPath.substr(0, dot);
    return {stem + ".IXP", stem + ".MRM", missionPath};
}

MissionSetLock lockMissionSet(const std::string& missionPath, CFileLock& lock, std::string& error)
{
    std::string reason;
    switch (lock.lock(missionPath, MISSION_LOCK_WAIT_MILLISECONDS, reason))
    {
    case CFileLock::Result::HELD:
        break;
    case CFileLock::Result::BUSY:
        error = missionPath +
                " is being saved by another program; try again once that save is "
                "done (" +
                reason + ")";
        return MissionSetLock::BUSY;
    case CFileLock::Result::FAILED:
        error = reason;
        return MissionSetLock::UNLOCKABLE;
    }
    // Without the lock, another program's running save could be taken for a stopped one. Failure
    // here returns without releasing the lock.
    if (!finishPendingSet(missionPath, missionSetFiles(missionPath), reason))
    {
        error = "a save of " + missionPath +
                " was stopped between its files and cannot be finished: " + reason;
        return MissionSetLock::UNFINISHED;
    }
    return MissionSetLock::HELD;
}
