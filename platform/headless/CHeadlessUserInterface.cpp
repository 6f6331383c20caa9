#include "platform/headless/CHeadlessUserInterface.h"

#include "platform/CPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <strings.h>

MessageAnswer CHeadlessUserInterface::messageBox(const std::string& text,
                                                 const std::string& caption,
                                                 MessageButtons buttons,
                                                 MessageIcon icon)
{
    m_boxes.push_back({text, caption, buttons, icon});
    std::fprintf(stderr, "%s\n", messageBoxLine(text, caption).c_str());
    if (m_answers.empty())
    {
        return firstButton(buttons);
    }
    const MessageAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

// Each scripted answer is one press of OK or Cancel; a validator that refuses keeps the dialog
// open for the next answer, as a user would correct the entry and press OK again.
bool CHeadlessUserInterface::runDialog(DialogDescription& dialog)
{
    DialogDescription edited = dialog;
    while (!m_dialogs.empty())
    {
        const ScriptedDialog answer = m_dialogs.front();
        m_dialogs.pop_front();
        if (!answer.ok)
        {
            break;
        }
        for (DialogField& field : edited.fields)
        {
            if (const auto text = answer.texts.find(field.controlId); text != answer.texts.end())
            {
                field.text = text->second;
            }
            if (const auto check = answer.checks.find(field.controlId);
                check != answer.checks.end())
            {
                field.checked = check->second;
            }
        }
        bool valid = true;
        for (DialogField& field : edited.fields)
        {
            if (valid && field.validator && !field.validator(field))
            {
                valid = false;
            }
        }
        if (valid)
        {
            dialog = edited;
            m_recordedDialogs.push_back({dialog.templateId, true, dialog.fields});
            return true;
        }
    }
    m_recordedDialogs.push_back({dialog.templateId, false, edited.fields});
    return false;
}

std::optional<std::string> CHeadlessUserInterface::runFileDialog(const FileDialogRequest& request)
{
    m_fileRequests.push_back(request);
    if (m_files.empty())
    {
        return std::nullopt;
    }
    const std::optional<std::string> path = m_files.front();
    m_files.pop_front();
    if (!path)
    {
        return std::nullopt;
    }
    return withDefaultExtension(*path, request.defaultExtension);
}

void CHeadlessUserInterface::setWindowTitle(const std::string& title)
{
    CUserInterface::setWindowTitle(title);
    m_titles.push_back(title);
}

void CHeadlessUserInterface::setStatusText(const std::string& text)
{
    CUserInterface::setStatusText(text);
    if (chrome().hasStatusBar)
    {
        m_statusTexts.push_back(text);
    }
}

bool CHeadlessUserInterface::readEvent(WindowEvent& event)
{
    if (m_events.empty())
    {
        return false;
    }
    const std::optional<WindowEvent> next = m_events.front();
    m_events.pop_front();
    if (!next)
    {
        return false;
    }
    event = *next;
    return true;
}

namespace
{

bool parseInt(const std::string& word, int& value)
{
    char* end = nullptr;
    const long number = std::strtol(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0' || number < -1000000 || number > 1000000)
    {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

bool parseKey(const std::string& word, int& code)
{
    static const struct
    {
        const char* name;
        int code;
    } names[] = {{"Esc", VK_ESCAPE}, {"Add", VK_ADD}, {"Subtract", VK_SUBTRACT}};
    for (const auto& name : names)
    {
        if (strcasecmp(word.c_str(), name.name) == 0)
        {
            code = name.code;
            return true;
        }
    }
    int number = 0;
    if ((word[0] == 'F' || word[0] == 'f') && parseInt(word.substr(1), number) && number >= 1 &&
        number <= 12)
    {
        code = VK_F1 + number - 1;
        return true;
    }
    return parseInt(word, code) && code > 0 && code < 256;
}

bool parseAnswer(const std::string& word, MessageAnswer& answer)
{
    static const struct
    {
        const char* name;
        MessageAnswer answer;
    } names[] = {{"ok", MessageAnswer::OK},
                 {"cancel", MessageAnswer::CANCEL},
                 {"yes", MessageAnswer::YES},
                 {"no", MessageAnswer::NO},
                 {"retry", MessageAnswer::RETRY}};
    for (const auto& name : names)
    {
        if (word == name.name)
        {
            answer = name.answer;
            return true;
        }
    }
    return false;
}

bool parseDialog(std::istringstream& words, ScriptedDialog& dialog)
{
    std::string word;
    if (!(words >> word) || (word != "ok" && word != "cancel"))
    {
        return false;
    }
    dialog.ok = word == "ok";
    while (words >> word)
    {
        const size_t equals = word.find('=');
        int id = 0;
        if (equals == std::string::npos || !parseInt(word.substr(0, equals), id))
        {
            return false;
        }
        dialog.texts[id] = word.substr(equals + 1);
    }
    return true;
}

// One line of the script; false when it does not read.
bool parseLine(const std::string& line, CHeadlessUserInterface& ui)
{
    std::istringstream words(line);
    std::string verb;
    std::string argument;
    if (!(words >> verb) || verb[0] == '#')
    {
        return true;
    }
    if (verb == "frame" || verb == "quit")
    {
        verb == "frame" ? ui.queueFrameMark() : ui.queueEvent({WindowEventKind::QUIT});
        return true;
    }
    if (verb == "dialog")
    {
        ScriptedDialog dialog;
        const bool read = parseDialog(words, dialog);
        if (read)
        {
            ui.queueDialog(dialog);
        }
        return read;
    }
    if (!(words >> argument))
    {
        return false;
    }
    int value = 0;
    int y = 0;
    MessageAnswer answer = MessageAnswer::OK;
    if (verb == "key" && parseKey(argument, value))
    {
        ui.queueEvent({WindowEventKind::KEY_DOWN, value});
        ui.queueEvent({WindowEventKind::KEY_UP, value});
    }
    else if (verb == "command" && parseInt(argument, value))
    {
        ui.queueEvent({WindowEventKind::COMMAND, value});
    }
    else if (verb == "activate" && parseInt(argument, value))
    {
        ui.queueEvent({WindowEventKind::ACTIVATE_APP, value != 0});
    }
    else if (verb == "move" && parseInt(argument, value) && (words >> argument) &&
             parseInt(argument, y))
    {
        ui.queueEvent({WindowEventKind::MOUSE_MOVE, 0, value, y});
    }
    else if ((verb == "ldown" || verb == "lup" || verb == "rdown" || verb == "rup") &&
             parseInt(argument, value) && (words >> argument) && parseInt(argument, y))
    {
        const WindowEventKind kind = verb == "ldown"   ? WindowEventKind::LBUTTON_DOWN
                                     : verb == "lup"   ? WindowEventKind::LBUTTON_UP
                                     : verb == "rdown" ? WindowEventKind::RBUTTON_DOWN
                                                       : WindowEventKind::RBUTTON_UP;
        ui.queueEvent({kind, 0, value, y});
    }
    else if (verb == "arrow" && parseInt(argument, value) && (words >> argument) &&
             parseInt(argument, y) && (words >> argument) &&
             (argument == "up" || argument == "down"))
    {
        ui.queueEvent({WindowEventKind::DIALOG_ARROW, y, value, argument == "up" ? 1 : -1});
    }
    else if (verb == "done" && parseInt(argument, value))
    {
        ui.queueEvent({WindowEventKind::DIALOG_DONE, 0, value});
    }
    else if (verb == "answer" && parseAnswer(argument, answer))
    {
        ui.queueAnswer(answer);
    }
    else if (verb == "file")
    {
        ui.queueFile(argument == "cancel" ? std::nullopt : std::optional<std::string>(argument));
    }
    else
    {
        return false;
    }
    return !(words >> argument);
}

} // namespace

bool loadHeadlessScript(const std::string& text, CHeadlessUserInterface& ui, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (!parseLine(line, ui))
        {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}
