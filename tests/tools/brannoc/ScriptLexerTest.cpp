/*
 * Checks the script scanner by feeding it short texts and comparing the tokens, log messages and
 * line numbers that come back. The scanner keeps its state outside the tests: setSourceFile makes
 * the first token current, currentToken reads it and nextToken moves on, while lexical errors
 * collect in a shared log. The log is cleared before a text is opened, because messages of an
 * earlier case would otherwise be compared too.
 */
#include "tools/brannoc/ScriptLexer.h"

#include "tests/tools/brannoc/BrannocTestUtil.h"
#include "tools/brannoc/CompilerLog.h"

#include <gtest/gtest.h>

namespace
{

// Every token up to the end as "kind:text", separated by blanks.
std::string tokenize(const std::string& text, std::string* log = nullptr, int* lastLine = nullptr)
{
    clearLog();
    setSourceFile(openText(text));
    std::string tokens;
    // The token is read before the first nextToken because setSourceFile has already scanned one.
    // The bound of 100 ends the loop if TK_END is never reached, so such a case fails on its
    // comparison and does not hang.
    for (int i = 0; i < 100 && currentToken().kind != TK_END; ++i)
    {
        tokens += std::to_string(currentToken().kind) + ":" + currentToken().text + " ";
        nextToken();
    }
    if (log != nullptr)
    {
        *log = logText();
    }
    if (lastLine != nullptr)
    {
        *lastLine = lineNumber();
    }
    closeSourceFiles();
    return tokens;
}

TEST(ScriptLexer, ScansTokensAndReportsLexicalErrors)
{
    const struct
    {
        // The \xC8 literal is split in two because b is a hex digit and would otherwise become
        // part of the escape.
        const char* text;
        // Kind 0 marks a rejected token and has an empty text. The scan goes on after it: in
        // "abcdefghi.wav" the name is refused before the dot, wav comes out as kind 21, and the
        // last quote opens a new, empty string that fails in turn.
        const char* tokens;
        const char* log;
    } cases[] = {
        {"x-1", "21:x 22:-1 ", ""},
        {"12abc", "22:12 21:abc ", ""},
        {"1.25 -0.5", "23:1.25 23:-0.5 ", ""},
        {"3. ",
         "0: ", "Error: floating point literal needs to have numbers following the decimal: 3.\n"},
        {".5", "22:5 ", "Error: Unrecognized character in token stream: .\n"},
        {"\"boom.wav\"", "25:boom.wav ", ""},
        {"\"Tank_1\"", "24:Tank_1 ", ""},
        {"\"abcdefghi.wav\"", "0: 21:wav 0: ",
         "Error: string needs a closing quote: abcdefghi\n"
         "Error: string needs a closing quote: \n"},
        {"\"a.b.c\"", "0: 21:c 0: ",
         "Error: string needs a closing quote: a.b\n"
         "Error: string needs a closing quote: \n"},
        {"\"boom.wave\"",
         "0: ", "Error: VMZ id type must be between 1 and 3 characters in length: boom.wave\n"},
        {"\"boom.\"",
         "0: ", "Error: VMZ id type must be between 1 and 3 characters in length: boom.\n"},
        {"\".wav\" x", "0: 21:wav 0: 21:x ",
         "Error: string needs a closing quote: \n"
         "Error: string needs a closing quote: \n"},
        {"\"two words\"", "0: 21:words 0: ",
         "Error: string needs a closing quote: two\n"
         "Error: string needs a closing quote: \n"},
        {"\"boom.w v\"", "0: 21:v 0: ",
         "Error: string needs a closing quote: boom.w\n"
         "Error: string needs a closing quote: \n"},
        {"_x", "21:x ", "Error: Unrecognized character in token stream: _\n"},
        {"a\xC8"
         "b",
         "21:a 21:b ", "Error: Unrecognized character in token stream: \xC8\n"},
        {"abcdefghijklmnopqrstuvwxyz0123", "21:abcdefghijklmnopqrstuvwxyz0 ",
         "Error: string is too long: abcdefghijklmnopqrstuvwxyz0...\n"},
        {"a // comment without newline", "21:a ", ""},
        {"a / b\nc", "21:a 21:c ", ""},
        {"State state trans transition then", "21:State 7:state 10:trans 10:transition 9:then ",
         ""},
        {"prototype behavior action conditional include fsm if int timer path id sound",
         "1:prototype 2:behavior 3:action 4:conditional 5:include 6:fsm 8:if 11:int 12:timer "
         "13:path 14:id 15:sound ",
         ""},
        {"and or not main call", "16:and 17:or 18:not 19:main 20:call ", ""},
        {"(),<>{}=", "26:( 26:) 26:, 26:< 26:> 26:{ 26:} 27:= ", ""},
        {"- 5", "22:-5 ", ""},
        {"-x5", "22:-5 ", "Error: Unrecognized character in token stream: x\n"},
        {"-", "", "Error: minus sign not followed by a number at the end of the file\n"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string log;
        EXPECT_EQ(tokenize(c.text, &log), c.tokens);
        EXPECT_EQ(log, c.log);
    }
}

TEST(ScriptLexer, CountsLines)
{
    const struct
    {
        const char* text;
        int lastLine;
    } cases[] = {
        {"a\nb\n\nc", 4}, {"a\r\nb\r\n", 3},        {"\"ab\ncd", 2},
        {"-\n\n7", 3},    {"// one\n// two\nx", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        int lastLine = 0;
        tokenize(c.text, nullptr, &lastLine);
        EXPECT_EQ(lastLine, c.lastLine);
    }
}

TEST(ScriptLexer, StaysAtTheEndOfInput)
{
    clearLog();
    setSourceFile(openText("x"));
    nextToken();
    EXPECT_EQ(currentToken().kind, TK_END);
    nextToken();
    nextToken();
    EXPECT_EQ(currentToken().kind, TK_END);
}

TEST(ScriptLexer, FollowsAndLeavesIncludeFiles)
{
    CTempFolder folder;
    writeFile("inner.h", "b\nc");
    clearLog();
    setSourceFile(openText("\"inner.h\"\n\nnext rest")); // the include's file name is current
    ASSERT_TRUE(pushInclude("inner.h"));
    std::string tokens;
    std::vector<int> lines;
    while (currentToken().kind != TK_END)
    {
        tokens += std::string(currentToken().text) + " ";
        lines.push_back(lineNumber());
        nextToken();
    }
    EXPECT_EQ(tokens, "b c next rest ");
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 3}));
    EXPECT_FALSE(pushInclude("missing.h"));
    // The log was last cleared before the include was entered, so this also proves that the
    // successful include logged nothing.
    EXPECT_EQ(logText(), "Error: file missing.h could not be opened!\n");
}

} // namespace
