/*
 * Plays a script to the program in place of a user and records what the program shows.
 * loadHeadlessScript parses the text line by line into queues: events in m_events, answers in one
 * queue for each sort of dialog. readEvent steps through m_events and sets m_currentLine, which
 * ties the two together: a message box, dialog or file dialog takes the front answer of its queue
 * only if that answer's owner is the current line or ANY_LINE. Answers whose line has passed are
 * reported and dropped, so an answer has to be queued before its event is handled.
 */
#include "platform/headless/CHeadlessUserInterface.h"

#include "platform/CPlatform.h"

#include <algorithm>
#include <cctype>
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
    return takeAnswer(m_answers).value_or(firstButton(buttons));
}

// Differs from messageBox only in the fallback: with no answer for the current line, the caller's
// own choice is returned instead of the first button.
MessageAnswer CHeadlessUserInterface::messageBoxOr(const std::string& text,
                                                   const std::string& caption,
                                                   MessageButtons buttons,
                                                   MessageIcon icon,
                                                   MessageAnswer unattended)
{
    m_boxes.push_back({text, caption, buttons, icon});
    std::fprintf(stderr, "%s\n", messageBoxLine(text, caption).c_str());
    return takeAnswer(m_answers).value_or(unattended);
}

// The front answer when it belongs to the event being handled (or to anyone).
template <typename T>
std::optional<T> CHeadlessUserInterface::takeAnswer(std::deque<ScriptedAnswer<T>>& queue)
{
    if (queue.empty() || (queue.front().owner != ScriptedAnswer<T>::ANY_LINE &&
                          queue.front().owner != m_currentLine))
    {
        return std::nullopt;
    }
    T value = std::move(queue.front().value);
    queue.pop_front();
    return value;
}

void CHeadlessUserInterface::reportProblem(int line, const std::string& text)
{
    m_scriptProblems.push_back("line " + std::to_string(line) + ": " + text);
    std::fprintf(stderr, "groundsmith: script %s\n", m_scriptProblems.back().c_str());
}

// Answers of events already handled (lines before line) are dropped with a report.
void CHeadlessUserInterface::dropStaleAnswers(int line)
{
    auto drop = [&](auto& queue, const char* what)
    {
        // Stopping at the first answer still due is enough, because a script queues its answers
        // with owners in rising order. An ANY_LINE answer at the front stops the loop too.
        while (!queue.empty() && queue.front().owner != -1 && queue.front().owner < line)
        {
            reportProblem(queue.front().line,
                          std::string("no ") + what + " opened for this answer; it is dropped");
            queue.pop_front();
        }
    };
    drop(m_answers, "message box");
    drop(m_dialogs, "dialog");
    drop(m_files, "file dialog");
}

// Each scripted answer is one press of OK or Cancel; a validator that refuses keeps the dialog
// open for the next answer, as a user would correct the entry and press OK again.
bool CHeadlessUserInterface::runDialog(DialogDescription& dialog)
{
    // Entries go into a copy, and dialog is assigned only once the validators have agreed, so a
    // cancelled dialog leaves the caller's fields as they were. The copy lives outside the loop:
    // what a refused OK entered is still there for the next answer, which need name only the
    // fields it corrects.
    DialogDescription edited = dialog;
    while (const std::optional<ScriptedDialog> next = takeAnswer(m_dialogs))
    {
        const ScriptedDialog& answer = *next;
        if (!answer.ok)
        {
            // Cancel still makes its clicks but ignores texts and checks. A true result from
            // pressControl means the click ended the dialog, so the clicks after it are left out.
            for (const auto& [control, step] : answer.presses)
            {
                if (edited.pressControl(control, step))
                {
                    break;
                }
            }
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
        for (const auto& [control, step] : answer.presses)
        {
            if (edited.pressControl(control, step))
            {
                // The button ended the dialog; what it did to the fields is not taken.
                m_recordedDialogs.push_back({dialog.templateId, false, edited.fields});
                return false;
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
    // Reached after a cancel or when no answer fits, which includes a refused OK with no further
    // answer behind it.
    m_recordedDialogs.push_back({dialog.templateId, false, edited.fields});
    return false;
}

std::optional<std::string> CHeadlessUserInterface::runFileDialog(const FileDialogRequest& request)
{
    m_fileRequests.push_back(request);
    // The outer optional is empty when no answer fits, the inner one when the script chose cancel.
    // Both end as nullopt.
    const std::optional<std::optional<std::string>> path = takeAnswer(m_files);
    if (!path || !*path)
    {
        return std::nullopt;
    }
    return withDefaultExtension(**path, request.defaultExtension);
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

// A field the dialog does not have (or a dialog that is not open) is a fault of the script.
void CHeadlessUserInterface::enterInDialog(const ScriptEntry& entry)
{
    // queueDialogEntry and queueDialogCheck pack their target into a WindowEvent: the template in
    // x, the control in code and the check state in y.
    const int templateId = entry.event.x;
    const int controlId = entry.event.code;
    const DialogField* field = dialogField(templateId, controlId);
    const auto dialog = chrome().dialogs.find(templateId);
    // An edit field listed in the window's chrome takes text even when dialogField finds nothing
    // for it. Otherwise the field must exist and its kind must match the step, so checking an edit
    // field is reported and changes nothing.
    const bool plainEdit = entry.step == ScriptStep::ENTER && dialog != chrome().dialogs.end() &&
                           std::find(dialog->second.edits.begin(), dialog->second.edits.end(),
                                     controlId) != dialog->second.edits.end();
    if (!plainEdit && (field == nullptr || field->isCheckBox != (entry.step == ScriptStep::CHECK)))
    {
        reportProblem(entry.line,
                      "no open dialog " + std::to_string(templateId) + " has the " +
                          (entry.step == ScriptStep::CHECK ? "check box " : "edit field ") +
                          std::to_string(controlId));
        return;
    }
    if (entry.step == ScriptStep::CHECK)
    {
        setDialogCheck(templateId, controlId, entry.event.y != 0);
    }
    else
    {
        setDialogText(templateId, controlId, entry.path);
    }
}

// Returns true with the next event, or false when the pass ends. Screenshots, key states and
// dialog entries are carried out here and the loop goes on, so one call may work through several
// script lines.
bool CHeadlessUserInterface::readEvent(WindowEvent& event)
{
    while (!m_events.empty())
    {
        const ScriptEntry next = m_events.front();
        m_events.pop_front();
        // A key line queues two events with the same number. The second leaves m_currentLine and
        // the answers alone, so an answer to that line can serve either the press or the release.
        if (next.line != m_currentLine)
        {
            dropStaleAnswers(next.line);
            m_currentLine = next.line;
        }
        switch (next.step)
        {
        // m_currentLine already holds the frame's line, so answers written after a frame mark
        // serve whatever opens before the next entry is read.
        case ScriptStep::FRAME:
            return false;
        case ScriptStep::SCREENSHOT:
            if (!m_screenshotWriter || !m_screenshotWriter(next.path))
            {
                reportProblem(next.line, "cannot write the frame to " + next.path);
            }
            break;
        case ScriptStep::HOLD:
        case ScriptStep::RELEASE:
            if (m_keyStateHandler)
            {
                m_keyStateHandler(uint8_t(next.event.code), next.step == ScriptStep::HOLD);
            }
            break;
        case ScriptStep::ENTER:
        case ScriptStep::CHECK:
            enterInDialog(next);
            break;
        case ScriptStep::EVENT:
            event = next.event;
            return true;
        }
    }
    // The script is done: whatever is left over answers nothing.
    dropStaleAnswers(m_currentLine + 1);
    // The flag is cleared as it is used, so DESTROY is delivered once and later calls return
    // false.
    if (m_closesAtScriptEnd)
    {
        m_closesAtScriptEnd = false;
        event = {WindowEventKind::DESTROY};
        return true;
    }
    return false;
}

namespace
{

// Base 0 reads C notation: 0x1B gives 27 and 010 gives 8. An empty word needs its own test because
// strtol would leave end on the terminator and pass it as 0. A number too big for long comes back
// as its limit and fails the range test. On failure value keeps what it had.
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

// The order of the attempts matters: F alone is the letter key, F5 becomes VK_F1 + 4, and the word
// 5 is key code 5, not the key marked 5. F13 fits none of them and is refused.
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
    // A letter is its own key code, as the window's key messages give it.
    if (word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0])) != 0)
    {
        code = std::toupper(static_cast<unsigned char>(word[0]));
        return true;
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
    // ID=text sets an edit field, ID:on and ID:off a check box; ID:up, ID:down and ID:press click
    // an arrow pair or a button.
    while (words >> word)
    {
        // The split is at the first separator, so a text may hold more of them: 12=C:x gives
        // control 12 the text C:x. An entry of 12= sets an empty text.
        const size_t equals = word.find_first_of("=:");
        int id = 0;
        if (equals == std::string::npos || !parseInt(word.substr(0, equals), id))
        {
            return false;
        }
        const std::string value = word.substr(equals + 1);
        if (word[equals] == '=')
        {
            dialog.texts[id] = value;
        }
        else if (value == "on" || value == "off")
        {
            dialog.checks[id] = value == "on";
        }
        else if (value == "up" || value == "down" || value == "press")
        {
            // A repeated control overwrites its earlier text or check state, but clicks add up:
            // 12:up 12:up 14:press becomes (12, 1), (12, 1), (14, 0).
            dialog.presses.emplace_back(id, value == "up" ? 1 : value == "down" ? -1 : 0);
        }
        else
        {
            return false;
        }
    }
    return true;
}

// One line of the script; false when it does not read. owner is the line of the last event
// line before it, which the answers belong to.
bool parseLine(const std::string& line, int number, int& owner, CHeadlessUserInterface& ui)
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
        verb == "frame" ? ui.queueFrameMark(number)
                        : ui.queueEvent({WindowEventKind::QUIT}, number);
        owner = number;
        return true;
    }
    if (verb == "close")
    {
        ui.queueEvent({WindowEventKind::CLOSE}, number);
        owner = number;
        return true;
    }
    if (verb == "dialog")
    {
        ScriptedDialog dialog;
        const bool read = parseDialog(words, dialog);
        if (read)
        {
            ui.queueDialog(dialog, number, owner);
        }
        return read;
    }
    if (verb == "file")
    {
        // The rest of the line names the file, spaces and all.
        std::getline(words >> std::ws, argument);
        // For an empty argument find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase
        // is still valid.
        argument.erase(argument.find_last_not_of(" \t") + 1);
        if (argument.empty())
        {
            return false;
        }
        ui.queueFile(argument == "cancel" ? std::nullopt : std::optional<std::string>(argument),
                     number, owner);
        return true;
    }
    if (!(words >> argument))
    {
        return false;
    }
    int value = 0;
    int y = 0;
    MessageAnswer answer = MessageAnswer::OK;
    // The conditions below take further words from the line as they are tested. Each checks verb
    // first, so only the matching branch consumes words, and a bad number there falls through to
    // the final else.
    if (verb == "key" && parseKey(argument, value))
    {
        ui.queueEvent({WindowEventKind::KEY_DOWN, value}, number);
        ui.queueEvent({WindowEventKind::KEY_UP, value}, number);
        owner = number;
    }
    else if (verb == "command" && parseInt(argument, value))
    {
        ui.queueEvent({WindowEventKind::COMMAND, value}, number);
        owner = number;
    }
    else if (verb == "activate" && parseInt(argument, value))
    {
        ui.queueEvent({WindowEventKind::ACTIVATE_APP, value != 0}, number);
        owner = number;
    }
    else if ((verb == "move" || verb == "drag") && parseInt(argument, value) &&
             (words >> argument) && parseInt(argument, y))
    {
        const uint32_t buttons = verb == "drag" ? MOUSE_LEFT_FLAG : 0;
        ui.queueEvent({WindowEventKind::MOUSE_MOVE, 0, value, y, buttons}, number);
        owner = number;
    }
    else if ((verb == "hold" || verb == "release") && parseInt(argument, value) && value > 0 &&
             value < 256)
    {
        // The range test makes the cast lossless. owner is not changed, so an answer written after
        // this line still belongs to the event line before it.
        ui.queueKeyState(uint8_t(value), verb == "hold", number);
    }
    else if (verb == "screenshot")
    {
        ui.queueScreenshot(argument, number);
    }
    else if ((verb == "ldown" || verb == "lup" || verb == "rdown" || verb == "rup") &&
             parseInt(argument, value) && (words >> argument) && parseInt(argument, y))
    {
        const WindowEventKind kind = verb == "ldown"   ? WindowEventKind::LBUTTON_DOWN
                                     : verb == "lup"   ? WindowEventKind::LBUTTON_UP
                                     : verb == "rdown" ? WindowEventKind::RBUTTON_DOWN
                                                       : WindowEventKind::RBUTTON_UP;
        ui.queueEvent({kind, 0, value, y}, number);
        owner = number;
    }
    else if (verb == "arrow" && parseInt(argument, value) && (words >> argument) &&
             parseInt(argument, y) && (words >> argument) &&
             (argument == "up" || argument == "down"))
    {
        // The control goes into code and the template into x: "arrow 100 5 up" queues code 5, x
        // 100, y 1.
        ui.queueEvent({WindowEventKind::DIALOG_ARROW, y, value, argument == "up" ? 1 : -1}, number);
        owner = number;
    }
    else if (verb == "done" && parseInt(argument, value))
    {
        ui.queueEvent({WindowEventKind::DIALOG_DONE, 0, value}, number);
        owner = number;
    }
    else if (verb == "button" && parseInt(argument, value) && (words >> argument) &&
             parseInt(argument, y))
    {
        ui.queueEvent({WindowEventKind::DIALOG_BUTTON, y, value}, number);
        owner = number;
    }
    else if (verb == "type" && parseInt(argument, value) && (words >> argument) &&
             parseInt(argument, y))
    {
        std::string text;
        std::getline(words, text);
        // The rest of the line still starts with the blank after the control ID, and substr(1)
        // removes just that one, so further blanks are typed. On an empty rest substr(1) would
        // throw, hence the test.
        ui.queueDialogEntry(value, y, text.empty() ? text : text.substr(1), number);
        return true;
    }
    else if (verb == "check" && parseInt(argument, value) && (words >> argument) &&
             parseInt(argument, y) && (words >> argument) &&
             (argument == "on" || argument == "off"))
    {
        ui.queueDialogCheck(value, y, argument == "on", number);
    }
    else if (verb == "answer" && parseAnswer(argument, answer))
    {
        ui.queueAnswer(answer, number, owner);
    }
    else
    {
        return false;
    }
    // A word left over makes the line unreadable, so a comment cannot follow a command such as key
    // on the same line.
    return !(words >> argument);
}

} // namespace

// Lines count from 1, which leaves 0 for the start-up, the value m_currentLine has before any
// event. Reading stops at the first bad line, and what was queued up to then stays in ui.
bool loadHeadlessScript(const std::string& text, CHeadlessUserInterface& ui, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int owner = 0; // answers before the first event line are for the start-up
    for (int number = 1; std::getline(lines, line); ++number)
    {
        // Text with CRLF line ends leaves a carriage return here, which would otherwise end up in
        // the text of a type line.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (!parseLine(line, number, owner, ui))
        {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}
