#pragma once

#include <cstdint>
#include <cstdio>

// Token kinds; keywords use their ids 1-20 as the kind.
enum TokenKind : int32_t
{
    TK_NULL = 0,
    TK_LABEL = 21,
    TK_INTLITERAL = 22,
    TK_FLOATLITERAL = 23,
    TK_STRINGLITERAL = 24,
    TK_RESOURCEID = 25,
    TK_PUNCT = 26,
    TK_EQUALS = 27,
    TK_END = 28,
};

enum KeywordId : int32_t
{
    KW_PROTOTYPE = 1,
    KW_BEHAVIOR = 2,
    KW_ACTION = 3,
    KW_CONDITIONAL = 4,
    KW_INCLUDE = 5,
    KW_FSM = 6,
    KW_STATE = 7,
    KW_IF = 8,
    KW_THEN = 9,
    KW_TRANSITION = 10,
    KW_INT = 11,
    KW_TIMER = 12,
    KW_PATH = 13,
    KW_ID = 14,
    KW_SOUND = 15,
    KW_AND = 16,
    KW_OR = 17,
    KW_NOT = 18,
    KW_MAIN = 19,
    KW_CALL = 20,
};

constexpr int MAX_TOKEN_LENGTH = 27;  // characters of a token's text, a NUL follows
constexpr int MAX_INCLUDE_DEPTH = 10; // include files open at once

struct Token
{
    int32_t kind = TK_NULL;
    char text[MAX_TOKEN_LENGTH + 1] = {};
};

// Opens a script, include or link file for reading; null when it cannot be opened or is not a
// regular file (notRegular tells which). A device such as /dev/zero never ends and a FIFO
// blocks its reader, also through a link, so neither is read.
FILE* openSourceFile(const char* name, bool& notRegular);
// The lexer owns the file from here on and closes it at its end.
void setSourceFile(FILE* file);
void nextToken();
const Token& currentToken();
int lineNumber();
void setLineNumber(int line);
void countLine();
// Opens an include file and makes its first token current; at its end scanning goes on in the
// including file just after the current token. False (with a log line) when it cannot be opened
// or is not a regular file.
bool pushInclude(const char* name);
// Closes every file still open, for a parse that stopped before the end of its input.
void closeSourceFiles();
