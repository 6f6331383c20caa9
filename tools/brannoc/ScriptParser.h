#pragma once

#include <cstdio>

// Compiles the whole opened script (the lexer takes the file and closes it) into the compile
// tables; every problem goes to the log. Answers true: the compiled file is written regardless.
bool compileScript(FILE* file);
