#pragma once

#include <functional>
#include <string>

// How main() runs the editor.
struct EditorOptions
{
    std::string programPath; // the program file; the editor works in the "data" folder beside it
    int frameLimit = 0;      // passes of the main loop before the editor closes itself; 0: none
    // A batch run's question before and after each event: true (a command or a script line
    // failed) ends the run there, at once, as what follows would build on what failed. Null:
    // the run goes on.
    std::function<bool()> failed = nullptr;
};

// A headless run's time counts frames of this many seconds, so a script shows the same frames on
// every run.
constexpr double HEADLESS_FRAME_SECONDS = 0.05;

// Start-up, the main loop and shut-down on the installed platform backend: 1 after a normal run,
// 0 when start-up fails.
int runEditor(const EditorOptions& options);
