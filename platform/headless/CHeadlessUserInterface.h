#pragma once

#include "platform/CUserInterface.h"

#include <deque>
#include <vector>

struct RecordedMessageBox
{
    std::string text;
    std::string caption;
    MessageButtons buttons = MessageButtons::OK;
    MessageIcon icon = MessageIcon::NONE;

    bool operator==(const RecordedMessageBox&) const = default;
};

// Message boxes without a screen: each is recorded, printed to standard error as
// "caption: text", and answered from the queue of scripted answers, else by its first button.
class CHeadlessUserInterface : public CUserInterface
{
  public:
    MessageAnswer messageBox(const std::string& text,
                             const std::string& caption,
                             MessageButtons buttons,
                             MessageIcon icon) override;

    void queueAnswer(MessageAnswer answer) { m_answers.push_back(answer); }
    const std::vector<RecordedMessageBox>& messageBoxes() const { return m_boxes; }
    void clearMessageBoxes() { m_boxes.clear(); }

  private:
    std::vector<RecordedMessageBox> m_boxes;
    std::deque<MessageAnswer> m_answers;
};
