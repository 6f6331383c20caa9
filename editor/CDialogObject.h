#pragma once

#include "platform/DialogDescription.h"

#include <cstdint>

// A dialog as an object: it describes its fields from the data it edits and, once the user has
// pressed OK and every field's validator passed, takes the entries back. The editor's modal
// dialogs copy their data into such an object, run it and copy the data back only on OK.
class CDialogObject
{
  public:
    virtual ~CDialogObject() = default;

    virtual int templateId() const = 0;
    // Fills the dialog's title and fields (the dialog's initialisation).
    virtual void describe(DialogDescription& dialog) = 0;
    // Takes the validated entries into the object's data (the OK button).
    virtual void accept(DialogDescription& dialog) = 0;

    // Runs the dialog modally: 1 for OK, 0 for Cancel.
    int runModal();
};

// The number exchangers between a variable and an edit field. A null name writes the value into
// the field; a name reads the field into the value, which is the field's label in the message a
// bad entry gets (the entry is then corrected in the field and the variable kept). 1 when the
// value was moved, 0 otherwise (also for a null value).
int32_t exchangeDlgByte(DialogField& field, const char* name, int32_t* value);
int32_t exchangeDlgFloat(
    DialogField& field, const char* name, float* value, const float* minimum, const float* maximum);
int32_t exchangeDlgDouble(DialogField& field,
                          const char* name,
                          double* value,
                          const double* minimum,
                          const double* maximum);
