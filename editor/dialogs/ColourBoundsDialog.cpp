#include "editor/dialogs/WorldDialogs.h"
#include "editor/map2d/MapState2D.h"
#include "platform/CPlatform.h"

#include <cstdlib>
#include <string>

namespace
{

constexpr int COLOUR_BOUNDS_DIALOG = 180;
constexpr int UPPER_EDIT = 1007;
constexpr int LOWER_EDIT = 1008;

} // namespace

int colourBoundsDialog()
{
    DialogDescription dialog;
    dialog.templateId = COLOUR_BOUNDS_DIALOG;
    dialog.title = "Change upper/lower color bounds";
    dialog.addEdit(UPPER_EDIT, "Upper Bound", std::to_string(getUpperColourBound2D()));
    dialog.addEdit(LOWER_EDIT, "Lower Bound", std::to_string(getLowerColourBound2D()));
    if (!gPlatform->userInterface().runDialog(dialog))
    {
        return 0;
    }
    // Any text is taken: no number reads as 0, and the bounds may be given in either order.
    setUpperColourBound2D(std::atoi(dialog.text(UPPER_EDIT, 31).c_str()));
    setLowerColourBound2D(std::atoi(dialog.text(LOWER_EDIT, 31).c_str()));
    return 1;
}
