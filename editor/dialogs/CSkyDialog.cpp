/*
 * Edits the terrain view's two sky texture names and its horizon height in a modal dialog.
 * editSkySettings() fills a CSkyDialog with copies, runs it and writes them back only when
 * runModal() returns nonzero, so cancelling leaves the view as it was. The names return through
 * accept(), the height through its field's validator.
 */
#include "editor/CDialogObject.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionText.h"
#include "editor/dialogs/WorldDialogs.h"

#include <cstdio>
#include <string>

namespace
{

constexpr int SKY_EDIT = 1007;
constexpr int HORIZON_EDIT = 1297;
constexpr int HEIGHT_EDIT = 1298;

// The sky and horizon textures and the horizon's height (0 to 1 of the view).
class CSkyDialog : public CDialogObject
{
  public:
    int templateId() const override { return 209; }

    void describe(DialogDescription& dialog) override
    {
        dialog.title = "Sky Settings";
        dialog.addEdit(SKY_EDIT, "Sky Texture:", skyTexture).validator =
            missionTextValidator(MissionText::FILE_NAME, "Sky Texture");
        dialog.addEdit(HORIZON_EDIT, "Horizon Texture:", horizonTexture).validator =
            missionTextValidator(MissionText::FILE_NAME, "Horizon Texture");
        DialogField& height = dialog.addEdit(HEIGHT_EDIT, "Horizon Height:", "");
        // Called without a name or limits, this only puts the present height into the field, which
        // was added empty.
        exchangeDlgFloat(height, nullptr, &horizonHeight, nullptr, nullptr);
        // An accepted number is stored in horizonHeight right here, which is why accept() does not
        // read the field: 0.75 is taken, 1.5 is refused. The limits are passed by address, hence
        // the named constants.
        height.validator = [this](DialogField& field)
        {
            static const float MINIMUM = 0.0f;
            static const float MAXIMUM = 1.0f;
            return exchangeDlgFloat(field, "Horizon Height", &horizonHeight, &MINIMUM, &MAXIMUM) !=
                   0;
        };
    }

    void accept(DialogDescription& dialog) override
    {
        skyTexture = dialog.text(SKY_EDIT, 259);
        horizonTexture = dialog.text(HORIZON_EDIT, 259);
    }

    std::string skyTexture;
    std::string horizonTexture;
    float horizonHeight = 0.5f;
};

} // namespace

void editSkySettings()
{
    CSkyDialog dialog;
    dialog.skyTexture = gTerrainView->skyTexture;
    dialog.horizonTexture = gTerrainView->horizonTexture;
    dialog.horizonHeight = gTerrainView->horizonHeight;
    if (dialog.runModal() == 0)
    {
        return;
    }
    // The view keeps 31 characters of each name; a longer one is cut.
    std::snprintf(gTerrainView->skyTexture, sizeof gTerrainView->skyTexture, "%s",
                  dialog.skyTexture.c_str());
    std::snprintf(gTerrainView->horizonTexture, sizeof gTerrainView->horizonTexture, "%s",
                  dialog.horizonTexture.c_str());
    gTerrainView->horizonHeight = dialog.horizonHeight;
}
