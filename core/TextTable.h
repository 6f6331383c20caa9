#pragma once

#include <cstddef>
#include <string>

struct CRecordCursor;

// The numbered player-facing lines of "simtext.txt", and the timed captions that show them.

constexpr size_t SIM_TEXT_COUNT = 256;
constexpr float CAPTION_SECONDS = 5.0f;

// The mission world's message display: its frame code counts the display time down.
struct MessageDisplay
{
    std::string text;
    bool show = false;
    float displayTime = 0.0f; // seconds
};

// Empties the table, then fills it from the file's lines "number: text" (a '#' starts a comment;
// the first empty line ends the table). A null name or a missing file leaves it empty.
void loadSimText(const char* fileName);
// The lines of one record's text, into the table as it is.
void readSimText(CRecordCursor& cursor);
// The line of that number, or null when there is none.
const char* getSimText(int index);
void freeSimText();

// Formats into the display's text and shows it for five seconds; returns the characters written.
// Text-table lines are data: pass them as "%s" arguments, never as the format.
int printTimedMessage(MessageDisplay& display, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Shows the line of that number as it is; false, with the display untouched, when there is none.
bool showSimText(MessageDisplay& display, int index);
