#include "editor/CDialogObject.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/dialogs/WorldDialogs.h"

namespace
{

struct RadioEntry
{
    int32_t controlId;
    int32_t value;
    const char* label;
};

// The radio buttons of "Mission Weather Type:" and the weather each stands for.
const RadioEntry WEATHER_RADIO_TABLE[] = {
    {1302, 5, "None"}, {1303, 0, "Rain"}, {1304, 2, "Snow"}, {1007, 1, "Storm"},
    {1008, 3, "Wind"}, {1009, 4, "Bugs"}, {-1, -1, nullptr},
};

// Toward the dialog the first button of the value is checked; from it the first checked button
// gives the value, and with none checked the value stays.
void exchangeRadioGroup(const RadioEntry* table,
                        DialogDescription& dialog,
                        int32_t* value,
                        bool toDialog)
{
    for (const RadioEntry* entry = table; entry->controlId != -1; ++entry)
    {
        DialogField* button = dialog.field(entry->controlId);
        if (button == nullptr)
        {
            continue;
        }
        if (toDialog && entry->value == *value)
        {
            button->checked = true;
            return;
        }
        if (!toDialog && button->checked)
        {
            *value = entry->value;
            return;
        }
    }
}

class CWeatherDialog : public CDialogObject
{
  public:
    int templateId() const override { return 211; }

    void describe(DialogDescription& dialog) override
    {
        dialog.title = "Weather";
        for (const RadioEntry* entry = WEATHER_RADIO_TABLE; entry->controlId != -1; ++entry)
        {
            dialog.addCheckBox(entry->controlId, entry->label, false);
        }
        exchangeRadioGroup(WEATHER_RADIO_TABLE, dialog, &weather, true);
    }

    void accept(DialogDescription& dialog) override
    {
        exchangeRadioGroup(WEATHER_RADIO_TABLE, dialog, &weather, false);
    }

    int32_t weather = 5;
};

} // namespace

void editWeather()
{
    CWeatherDialog dialog;
    dialog.weather = gTerrainView->world()->weather;
    if (dialog.runModal() != 0)
    {
        gTerrainView->world()->weather = dialog.weather;
    }
}
