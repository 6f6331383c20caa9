#pragma once

#include "editor/CommandSink.h"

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
