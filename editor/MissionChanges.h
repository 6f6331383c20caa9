#pragma once

#include "editor/CommandSink.h"

#include <string>
#include <vector>

// Whether the mission changed since it was loaded or saved. A fingerprint of what a save writes
// (the mission text and the terrain's clusters and zones) is taken at the load or save and taken
// again when asked, so every way of editing counts without each marking itself, and an edit
// undone counts as none.
void markMissionUnchanged();
// Until the next mark nothing counts as changed (the editor's run has ended).
void forgetMissionFingerprint();
bool hasMissionChanged();

// Before the mission is given up (Exit, closing the window, loading another): when it changed,
// asks whether to save it first. True when the caller may go on (saved, changes discarded, or
// nothing changed); false when the user cancelled or the save did not happen. The save is the
// window's Save command, sent to send. A run without anyone to answer discards, as it always did.
bool offerToSaveChanges(const CommandSink& send);

// The files of a mission whose load failed (the mission text, and the terrain file it names when
// the text got that far): the editor does not hold what they contain, so until a mission loads,
// a save that would replace one of them asks first. Files are known by what they are on disk,
// whatever name reaches them; a file that is not there is not remembered.
void rememberUnreadMission(const std::vector<std::string>& files);
void forgetUnreadMissions();
// True when a save may replace the files: none of them is one a failed load left unread, or the
// user says to save over it (a run without anyone to answer does not).
bool confirmReplacingUnread(const std::vector<std::string>& files);
