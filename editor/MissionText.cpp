#include "editor/MissionText.h"

#include "platform/CPlatform.h"

#include <algorithm>
#include <cstdint>

namespace
{

// The mission text's reader takes words apart at white space, which as the C locale has it is
// ' ' and '\t' to '\r'; other control characters do not print.
bool isControl(char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; }
bool isBlankOrControl(char c) { return c == ' ' || isControl(c); }

struct TextLimits
{
    size_t length;
    bool oneWord;
};

// Longer texts than a field holds are cut to it by their dialogs, which the mission reads back
// as cut; a label and a driver label are limited by what reads them back whole.
TextLimits limitsOf(MissionText kind)
{
    switch (kind)
    {
    case MissionText::DESCRIPTION:
        return {SIZE_MAX, false};
    case MissionText::LABEL:
        return {39, true};
    case MissionText::DRIVER_LABEL:
        return {31, true};
    case MissionText::DRIVER_FILE:
    case MissionText::FILE_NAME:
        return {SIZE_MAX, true};
    case MissionText::SCRIPT_PATH:
        return {SIZE_MAX, false};
    }
    return {0, true};
}

} // namespace

std::string missionTextProblem(MissionText kind, std::string_view text)
{
    const TextLimits limits = limitsOf(kind);
    if (text.size() > limits.length)
    {
        return "It holds " + std::to_string(text.size()) +
               " characters; the mission keeps at most " + std::to_string(limits.length) +
               (kind == MissionText::LABEL ? " (the script link file's label field)."
                                           : " (the mission file's \"Driver_ID:\" word).");
    }
    if (kind == MissionText::DESCRIPTION)
    {
        if (text.find('"') != std::string_view::npos)
        {
            return "It cannot hold a double quote (\"): the mission file keeps the description "
                   "between two of them.";
        }
        if (std::any_of(text.begin(), text.end(), isControl))
        {
            return "It cannot hold a line break or another control character.";
        }
        return "";
    }
    if (kind == MissionText::FILE_NAME && text.empty())
    {
        return "It cannot be empty: the mission file would take the next word for it.";
    }
    std::string_view word = text;
    if (kind == MissionText::SCRIPT_PATH)
    {
        const size_t slash = text.find_last_of("/\\:");
        word = slash == std::string_view::npos ? text : text.substr(slash + 1);
        if (std::any_of(text.begin(), text.end(), isControl))
        {
            return "It cannot hold a line break or another control character.";
        }
    }
    if (std::any_of(word.begin(), word.end(), isBlankOrControl))
    {
        return std::string(kind == MissionText::SCRIPT_PATH ? "Its file name" : "It") +
               " cannot hold spaces, tabs or line breaks: the mission file keeps it as one word.";
    }
    return "";
}

std::function<bool(DialogField&)> missionTextValidator(MissionText kind, const std::string& name)
{
    return [kind, name](DialogField& field)
    {
        const std::string problem = missionTextProblem(kind, field.text);
        if (problem.empty())
        {
            return true;
        }
        showMessageBox("Please enter another " + name + ". " + problem, "", MessageButtons::OK);
        return false;
    };
}
