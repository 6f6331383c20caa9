#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "editor/EditorWindowCommands.h"
#include "editor/dialogs/WorldDialogs.h"
#include "editor/map2d/MapView2D.h"
#include "platform/CPlatform.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr int TEXTURE_LIST_DIALOG = 135;
constexpr int NAME_EDIT = 1007;
constexpr size_t TEXTURE_NAME_LIMIT = 31;

// Each texture of the terrain's materials once, sorted as the list box keeps them.
std::vector<std::string> textureNames(CZoneList& zones)
{
    std::vector<std::string> names;
    for (CMaterial* material = zones.materials.first(); material != nullptr;
         material = zones.materials.next())
    {
        const std::string name = zones.textureNameOf(material);
        if (std::find(names.begin(), names.end(), name) == names.end())
        {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

int textureListDialog()
{
    CTerrain* terrain = gTerrain2D;
    if (terrain == nullptr || !terrain->zones)
    {
        return 1;
    }
    const std::vector<std::string> names = textureNames(*terrain->zones);
    DialogDescription dialog;
    dialog.templateId = TEXTURE_LIST_DIALOG;
    dialog.title = "Select Texture From List";
    DialogField& name = dialog.addEdit(NAME_EDIT, "Texture", names.empty() ? "" : names.front());
    name.choices = names;
    if (gPlatform->userInterface().runDialog(dialog))
    {
        const std::string chosen = dialog.text(NAME_EDIT, TEXTURE_NAME_LIMIT);
        if (!chosen.empty())
        {
            gCurrentMaterial2D = CRef<CMaterial>(findOrMakeTerrainMaterial(chosen));
        }
    }
    return 1;
}
