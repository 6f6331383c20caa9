#include "platform/headless/CHeadlessUserInterface.h"

#include "platform/CPlatform.h"

#include <cstdio>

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
