/*
 * Edits one line of text in a modal dialog, working on a local buffer: accept() writes there
 * through m_text, and editTextDialog() copies it to the caller's text only when the dialog was not
 * cancelled.
 */
#include "editor/CDialogObject.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionText.h"
#include "editor/dialogs/WorldDialogs.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr size_t TEXT_SIZE = 256;
constexpr int TEXT_EDIT = 1007;

// One line of text under a label; the caption names the label.
class CTextEditDialog : public CDialogObject
{
  public:
    CTextEditDialog(char* text, const char* label) : m_text(text), m_label(label) {}

    int templateId() const override { return 210; }

    void describe(DialogDescription& dialog) override
    {
        char line[TEXT_SIZE];
        std::snprintf(line, sizeof line, "Edit %s", m_label);
        dialog.title = line;
        std::snprintf(line, sizeof line, "%s:", m_label);
        dialog.addEdit(TEXT_EDIT, line, m_text).validator =
            missionTextValidator(MissionText::DESCRIPTION, m_label);
    }

    void accept(DialogDescription& dialog) override
    {
        // One character less than the buffer is requested, leaving room for the terminator.
        std::snprintf(m_text, TEXT_SIZE, "%s", dialog.text(TEXT_EDIT, TEXT_SIZE - 1).c_str());
    }

  private:
    char* m_text;
    const char* m_label;
};

} // namespace

// The caller's array must hold at least 256 bytes: an accepted edit copies the whole buffer back,
// even for a text of three characters.
void editTextDialog(char* text, const char* label)
{
    char buffer[TEXT_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    CTextEditDialog dialog(buffer, label);
    if (dialog.runModal() != 0)
    {
        std::memcpy(text, buffer, sizeof buffer);
    }
}

void editMissionDescription()
{
    editTextDialog(gTerrainView->world()->description, "Mission Description");
}
