#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "editor/EditorWindow.h"
#include "editor/EditorWindowCommands.h"
#include "editor/dialogs/WorldDialogs.h"
#include "editor/map2d/MapState2D.h"
#include "platform/CPlatform.h"
#include "terrain/CCluster.h"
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

// Whether any quadrant of the ground is painted with the material.
bool isPainted(CTerrain& terrain, const CMaterial* material)
{
    for (int32_t i = 0; i < OUTSIDE_INDEX; ++i)
    {
        const CCluster* cluster = terrain.getCluster(i);
        for (int q = 0; cluster != nullptr && q < 4; ++q)
        {
            if (cluster->quadrantZone[q] == material)
            {
                return true;
            }
        }
    }
    return false;
}

// Delete: the material of the chosen name leaves the terrain's list, and its name the list
// box; true, ending the dialog, once the list box is empty. A texture still painted on the
// ground stays, or a save would write those quadrants without it.
bool deleteChosenTexture(CTerrain& terrain, DialogDescription& dialog)
{
    DialogField& name = *dialog.field(NAME_EDIT);
    const std::string chosen = name.text.substr(0, TEXTURE_NAME_LIMIT);
    CZoneList& zones = *terrain.zones;
    for (CMaterial* material = zones.materials.first(); material != nullptr;
         material = zones.materials.next())
    {
        if (zones.textureNameOf(material) != chosen)
        {
            continue;
        }
        if (isPainted(terrain, material))
        {
            showMessageBox("The texture " + chosen +
                               " is painted on the ground, so it stays in the list.",
                           "", MessageButtons::OK);
            return false;
        }
        zones.removeZone(material);
        break;
    }
    std::erase(name.choices, chosen);
    name.text = name.choices.empty() ? "" : name.choices.front();
    return name.choices.empty();
}

// Add: the texture chosen with the 2D texture loader joins the list box and is selected.
bool addLoadedTexture(CTerrain& terrain, DialogDescription& dialog)
{
    const CMaterial* before = gCurrentMaterial2D.get();
    sendCommand(40117);
    if (gCurrentMaterial2D && gCurrentMaterial2D.get() != before)
    {
        DialogField& name = *dialog.field(NAME_EDIT);
        const std::string added = terrain.zones->textureNameOf(gCurrentMaterial2D.get());
        if (std::find(name.choices.begin(), name.choices.end(), added) == name.choices.end())
        {
            name.choices.insert(std::upper_bound(name.choices.begin(), name.choices.end(), added),
                                added);
        }
        name.text = added;
    }
    return false;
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
    dialog.addButton(1294, "Add",
                     [terrain](DialogDescription& shown)
                     { return addLoadedTexture(*terrain, shown); });
    dialog.addButton(3, "Delete",
                     [terrain](DialogDescription& shown)
                     { return deleteChosenTexture(*terrain, shown); });
    if (!gPlatform->userInterface().runDialog(dialog))
    {
        return 0;
    }
    const std::string chosen = dialog.text(NAME_EDIT, TEXTURE_NAME_LIMIT);
    if (chosen.empty())
    {
        return 0;
    }
    gCurrentMaterial2D = CRef<CMaterial>(findOrMakeTerrainMaterial(chosen));
    return 1;
}
