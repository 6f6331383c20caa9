/*
 * Runs modal dialogs from a description and moves numbers between edit fields and variables. The
 * same description goes through describe, the dialog and accept, so the entries come back in the
 * fields that describe set up. The exchangers work in both directions, and a refused entry puts
 * the limit it broke into the field.
 */
#include "editor/CDialogObject.h"

#include "platform/CPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int CDialogObject::runModal()
{
    DialogDescription dialog;
    dialog.templateId = templateId();
    describe(dialog);
    // Cancel returns before accept, so the entries are dropped.
    if (!gPlatform->userInterface().runDialog(dialog))
    {
        return 0;
    }
    accept(dialog);
    return 1;
}

namespace
{

constexpr size_t FIELD_TEXT_LIMIT = 259; // characters of an entry that are read

std::string fieldText(const DialogField& field) { return field.text.substr(0, FIELD_TEXT_LIMIT); }

// Boxes owned by a dialog have no caption of their own.
void explain(const char* text) { showMessageBox(text, "", MessageButtons::OK); }

void writeNumber(DialogField& field, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    field.text = text;
}

// Either limit may be null, which leaves that side open; an entry equal to a limit is accepted.
template <typename T>
int32_t
exchangeReal(DialogField& field, const char* name, T* value, const T* minimum, const T* maximum)
{
    if (value == nullptr)
    {
        return 0;
    }
    if (name == nullptr)
    {
        writeNumber(field, *value);
        return 1;
    }
    // Narrowed to T before comparing: a typed 0.1 then equals a float minimum of 0.1f, while the
    // double 0.1 would fall just below it. Text without a number reads as 0.
    const T entry = static_cast<T>(std::strtod(fieldText(field).c_str(), nullptr));
    char message[512];
    if (minimum != nullptr && entry < *minimum)
    {
        writeNumber(field, *minimum);
    }
    else if (maximum != nullptr && entry > *maximum)
    {
        writeNumber(field, *maximum);
    }
    else
    {
        *value = entry;
        return 1;
    }
    if (minimum != nullptr && maximum != nullptr)
    {
        std::snprintf(message, sizeof message,
                      "The minumum value for %s is %.3f.  The mamimum is %.3f.  Please adjust %s",
                      name, static_cast<double>(*minimum), static_cast<double>(*maximum), name);
    }
    else if (minimum != nullptr)
    {
        std::snprintf(message, sizeof message,
                      "%.3f is the minimum value for %s.  Please adjust %s",
                      static_cast<double>(*minimum), name, name);
    }
    else
    {
        // The minimum is null here and a refusal needs a limit, so the maximum can be
        // dereferenced.
        std::snprintf(message, sizeof message,
                      "%.3f is the maximum value for %s.  Please adjust %s",
                      static_cast<double>(*maximum), name, name);
    }
    explain(message);
    return 0;
}

} // namespace

int32_t exchangeDlgByte(DialogField& field, const char* name, int32_t* value)
{
    if (value == nullptr)
    {
        return 0;
    }
    if (name == nullptr)
    {
        field.text = std::to_string(*value);
        return 1;
    }
    // Reading stops at the first character that is not a digit: "12.7" gives 12, and empty text
    // gives 0, which is accepted.
    const long entry = std::strtol(fieldText(field).c_str(), nullptr, 10);
    if (entry >= 0 && entry <= 255)
    {
        *value = static_cast<int32_t>(entry);
        return 1;
    }
    // An entry of -4 becomes 0 in the field and 300 becomes 255.
    field.text = entry < 0 ? "0" : "255";
    char message[300];
    std::snprintf(message, sizeof message, "Please enter a number between 0 and 255 for %s", name);
    explain(message);
    return 0;
}

int32_t exchangeDlgFloat(
    DialogField& field, const char* name, float* value, const float* minimum, const float* maximum)
{
    return exchangeReal(field, name, value, minimum, maximum);
}

int32_t exchangeDlgDouble(DialogField& field,
                          const char* name,
                          double* value,
                          const double* minimum,
                          const double* maximum)
{
    return exchangeReal(field, name, value, minimum, maximum);
}
