#pragma once

#include "platform/DialogDescription.h"

#include <functional>
#include <string>
#include <string_view>

// The kinds of text a user types that the mission text keeps, each with what it can hold so
// that a save reads back as it was written.
enum class MissionText
{
    DESCRIPTION,  // between double quotes on one line: no quote, no line break
    LABEL,        // one word of at most 39 characters, as the script link file keeps labels
    DRIVER_LABEL, // one word of at most 31 characters, as "Driver_ID:" is read back
    DRIVER_FILE,  // one word (the vehicle's driver file)
    FILE_NAME,    // one word, not empty (texture and reflection-map names)
    SCRIPT_PATH,  // a path whose file name is one word
};

// Why the text cannot be kept as it was typed, in words for the user; empty when it can.
std::string missionTextProblem(MissionText kind, std::string_view text);

// A field validator that refuses such a text: a message box names the field and says why, and
// the dialog stays open.
std::function<bool(DialogField&)> missionTextValidator(MissionText kind, const std::string& name);
