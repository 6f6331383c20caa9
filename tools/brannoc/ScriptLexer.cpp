/*
 * Turns the characters of a script and its nested includes into one stream of tokens, one current
 * token at a time. nextToken drives a state machine: it feeds characters from getSourceChar to the
 * code of the current state until that answers -1, with the finished token left in gLexer. The
 * reading position and the token live in that one object, so one script is read at a time.
 * setSourceFile has to come first, as it resets the object and reads the first token. pushInclude
 * stacks the including file and popInclude returns to it, without the parser seeing the end of an
 * include.
 */
#include "tools/brannoc/ScriptLexer.h"

#include "tools/brannoc/CompilerLog.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct Keyword
{
    char name[16];
    int32_t id;
};

// Searched in this order, case-sensitively, against the whole identifier.
const Keyword gKeywords[] = {
    {"prototype", KW_PROTOTYPE},
    {"behavior", KW_BEHAVIOR},
    {"action", KW_ACTION},
    {"conditional", KW_CONDITIONAL},
    {"include", KW_INCLUDE},
    {"fsm", KW_FSM},
    {"state", KW_STATE},
    {"if", KW_IF},
    {"then", KW_THEN},
    {"transition", KW_TRANSITION},
    {"trans", KW_TRANSITION},
    {"int", KW_INT},
    {"timer", KW_TIMER},
    {"path", KW_PATH},
    {"id", KW_ID},
    {"sound", KW_SOUND},
    {"and", KW_AND},
    {"or", KW_OR},
    {"not", KW_NOT},
    {"main", KW_MAIN},
    {"call", KW_CALL},
};

// One input file with its one-character push-back.
struct SourceInput
{
    FILE* file = nullptr;
    // May be EOF itself, so hasPushed and not this value tells whether a character waits.
    int pushed = EOF;
    bool hasPushed = false;
};

// An including file, positioned just after its include statement.
struct IncludeEntry
{
    // Saved whole, so a character pushed back in the including file is still there after the
    // include.
    SourceInput input;
    int line = 1;
};

struct LexerState
{
    SourceInput input;
    int lastChar = EOF;
    Token token;
    // Characters in token.text, at most MAX_TOKEN_LENGTH; the one after them is a NUL.
    int length = 0;
    bool tooLong = false;
    int line = 1;
    IncludeEntry includes[MAX_INCLUDE_DEPTH];
    int depth = 0;
    bool ended = false; // the main file has reached its end: every token is TK_END
};

LexerState gLexer;

enum ScanState
{
    SCAN_START,
    SCAN_IDENTIFIER,
    SCAN_INTEGER,
    SCAN_DOT,
    SCAN_FRACTION,
    SCAN_MINUS,
    SCAN_STRING,
    SCAN_RESOURCE_ID,
    SCAN_COMMENT,
};

bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool isNameChar(int c) { return isLetter(c) || isDigit(c) || c == '_'; }

bool isWhiteSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strchr also finds the terminating NUL, so a NUL character must be ruled out first.
bool isPunctuation(int c) { return c != 0 && std::strchr("(),<>{}", c) != nullptr; }

void resetToken()
{
    gLexer.token = Token{};
    gLexer.length = 0;
    gLexer.tooLong = false;
}

void appendTokenChar(int c)
{
    // Characters past the 27th are dropped with one message per token, and the token goes on with
    // its first 27. Two names that differ only after that become the same name.
    if (gLexer.length >= MAX_TOKEN_LENGTH)
    {
        if (!gLexer.tooLong)
        {
            logMessage("Error: string is too long: %s...\n", gLexer.token.text);
            gLexer.tooLong = true;
        }
        return;
    }
    gLexer.token.text[gLexer.length++] = static_cast<char>(c);
    gLexer.token.text[gLexer.length] = '\0';
}

// Reads like a text-mode stream: CR LF arrives as one newline.
int getSourceChar()
{
    SourceInput& input = gLexer.input;
    int c = EOF;
    if (input.hasPushed)
    {
        c = input.pushed;
        input.hasPushed = false;
    }
    else if (input.file != nullptr)
    {
        c = std::getc(input.file);
        // A CR not followed by LF is kept as a character, which counts as white space but not as a
        // line end. The character after it goes back to the stream, so CR CR LF still gives a CR
        // and one newline.
        if (c == '\r')
        {
            const int following = std::getc(input.file);
            if (following == '\n')
            {
                c = '\n';
            }
            else if (following != EOF)
            {
                std::ungetc(following, input.file);
            }
        }
    }
    // Remembered for ungetSourceChar, which can give back just the character read last.
    gLexer.lastChar = c;
    return c;
}

// Ends a name or number at a character that belongs to the next token. A newline given back is
// counted when it is read again, so the line is not counted twice.
void ungetSourceChar()
{
    gLexer.input.pushed = gLexer.lastChar;
    gLexer.input.hasPushed = true;
}

bool lookupKeyword()
{
    for (const Keyword& keyword : gKeywords)
    {
        if (std::strcmp(keyword.name, gLexer.token.text) == 0)
        {
            gLexer.token.kind = keyword.id;
            return true;
        }
    }
    return false;
}

void closeInput(SourceInput& input)
{
    if (input.file != nullptr)
    {
        std::fclose(input.file);
    }
    input = SourceInput{};
}

// End of the current file: answers the next scan state, SCAN_START to go on scanning the
// including file after its include statement, or -1 with TK_END at the end of the main file.
int popInclude()
{
    closeInput(gLexer.input);
    // Drops what an unfinished token has collected, such as a lone minus sign.
    resetToken();
    if (gLexer.depth == 0)
    {
        gLexer.token.kind = TK_END;
        gLexer.ended = true;
        return -1;
    }
    // The entry's file now belongs to input again; lowering depth keeps closeSourceFiles from
    // closing it twice.
    const IncludeEntry& entry = gLexer.includes[--gLexer.depth];
    gLexer.input = entry.input;
    gLexer.line = entry.line;
    return SCAN_START;
}

void logUnrecognized(int c)
{
    logMessage("Error: Unrecognized character in token stream: %c\n", c);
}

// Scans from the start state; answers the next state, or -1 when the token is complete.
int scanStart(int c)
{
    if (c == '\n')
    {
        countLine();
        return SCAN_START;
    }
    if (isWhiteSpace(c))
    {
        return SCAN_START;
    }
    if (isLetter(c))
    {
        appendTokenChar(c);
        return SCAN_IDENTIFIER;
    }
    if (isPunctuation(c))
    {
        appendTokenChar(c);
        gLexer.token.kind = TK_PUNCT;
        return -1;
    }
    if (c == '-')
    {
        appendTokenChar(c);
        return SCAN_MINUS;
    }
    if (isDigit(c))
    {
        appendTokenChar(c);
        return SCAN_INTEGER;
    }
    switch (c)
    {
    case '"':
        return SCAN_STRING;
    // A single slash is enough: the rest of the line is skipped.
    case '/':
        return SCAN_COMMENT;
    case '=':
        appendTokenChar(c);
        gLexer.token.kind = TK_EQUALS;
        return -1;
    case EOF:
        return popInclude();
    default:
        logUnrecognized(c);
        return SCAN_START;
    }
}

// Answers -1 with the kind still TK_NULL, which no grammar rule of the parser names. The character
// that broke the string has been consumed, so scanning goes on behind it.
int failString()
{
    logMessage("Error: string needs a closing quote: %s\n", gLexer.token.text);
    resetToken();
    return -1;
}

int scanString(int c, int& count)
{
    if (c == '"')
    {
        gLexer.token.kind = TK_STRINGLITERAL;
        return -1;
    }
    if (c == '\n')
    {
        countLine();
        return failString();
    }
    // A point after one to eight name characters turns the string into a resource id, as in
    // "door.wav", and count starts again for the extension. With nine characters, or none, before
    // the point the string is refused.
    if (c == '.' && count >= 1 && count <= 8)
    {
        appendTokenChar(c);
        count = 0;
        return SCAN_RESOURCE_ID;
    }
    if (isNameChar(c))
    {
        appendTokenChar(c);
        ++count;
        return SCAN_STRING;
    }
    return failString();
}

int scanResourceId(int c, int& count)
{
    if (c == '"')
    {
        if (count >= 1 && count <= 3)
        {
            gLexer.token.kind = TK_RESOURCEID;
        }
        else
        {
            logMessage("Error: VMZ id type must be between 1 and 3 characters in length: %s\n",
                       gLexer.token.text);
            resetToken();
        }
        return -1;
    }
    if (c == '\n')
    {
        countLine();
        return failString();
    }
    if (isNameChar(c))
    {
        appendTokenChar(c);
        ++count;
        return SCAN_RESOURCE_ID;
    }
    return failString();
}

// The text 12.5 runs from SCAN_INTEGER through SCAN_DOT to SCAN_FRACTION. The character that ends
// the number is given back, so in 1.2.3 the second point is scanned afterwards as a character of
// its own.
int scanNumber(int state, int c)
{
    if (isDigit(c))
    {
        appendTokenChar(c);
        return state == SCAN_DOT ? SCAN_FRACTION : state;
    }
    if (state == SCAN_INTEGER && c == '.')
    {
        appendTokenChar(c);
        return SCAN_DOT;
    }
    ungetSourceChar();
    if (state == SCAN_DOT)
    {
        logMessage("Error: floating point literal needs to have numbers following the decimal: "
                   "%s\n",
                   gLexer.token.text);
        resetToken();
        return -1;
    }
    gLexer.token.kind = state == SCAN_INTEGER ? TK_INTLITERAL : TK_FLOATLITERAL;
    return -1;
}

// White space and newlines between the sign and its digits are skipped, so "- 5" gives the token
// text "-5"; other characters are logged and then skipped too.
int scanMinus(int c)
{
    if (isDigit(c))
    {
        appendTokenChar(c);
        return SCAN_INTEGER;
    }
    if (c == '\n')
    {
        countLine();
    }
    else if (c == EOF)
    {
        // A lone minus sign at the end of the input: nothing follows to complete it.
        logMessage("Error: minus sign not followed by a number at the end of the file\n");
        return popInclude();
    }
    else if (!isWhiteSpace(c))
    {
        logUnrecognized(c);
    }
    return SCAN_MINUS;
}

int scanComment(int c)
{
    if (c == '\n')
    {
        countLine();
        return SCAN_START;
    }
    if (c == EOF)
    {
        return popInclude();
    }
    return SCAN_COMMENT;
}

// Compares device and inode rather than names, so the same file reached through a link or another
// path is recognised.
bool isSameFile(const SourceInput& input, const struct stat& info)
{
    struct stat open;
    return input.file != nullptr && fstat(fileno(input.file), &open) == 0 &&
           open.st_dev == info.st_dev && open.st_ino == info.st_ino;
}

// Whether the file is one of those being read. Including it again would repeat it at every level
// up to the depth limit, and for each of its includes: a file with three includes of itself
// would be read 3^10 times.
bool isOpenAlready(FILE* file)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0)
    {
        return false;
    }
    if (isSameFile(gLexer.input, info))
    {
        return true;
    }
    for (int i = 0; i < gLexer.depth; ++i)
    {
        if (isSameFile(gLexer.includes[i].input, info))
        {
            return true;
        }
    }
    return false;
}

} // namespace

FILE* openSourceFile(const char* name, bool& notRegular)
{
    notRegular = false;
    // Opened without waiting, so that a FIFO cannot block before it is looked at.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return nullptr;
    }
    struct stat info;
    notRegular = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
    // Non-blocking mode was needed for the open alone; it is cleared before reads go through the
    // stream.
    const int flags = fcntl(fd, F_GETFL);
    FILE* file = notRegular || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
                     ? nullptr
                     : fdopen(fd, "r");
    if (file == nullptr)
    {
        // fdopen takes the descriptor over only on success; otherwise it must be closed here.
        close(fd);
    }
    return file;
}

void setSourceFile(FILE* file)
{
    // Closes what an earlier run left open before the reset below forgets the handles.
    closeSourceFiles();
    gLexer = LexerState{};
    gLexer.input.file = file;
    nextToken();
}

void nextToken()
{
    resetToken();
    // After the end, further calls keep answering TK_END and read nothing.
    if (gLexer.ended)
    {
        gLexer.token.kind = TK_END;
        return;
    }
    int state = SCAN_START;
    int count = 0; // characters of a string's name, then of its extension
    while (state >= 0)
    {
        const int c = getSourceChar();
        switch (state)
        {
        case SCAN_START:
            state = scanStart(c);
            if (state == SCAN_STRING)
            {
                count = 0;
            }
            break;
        case SCAN_IDENTIFIER:
            if (isNameChar(c))
            {
                appendTokenChar(c);
                break;
            }
            ungetSourceChar();
            if (!lookupKeyword())
            {
                gLexer.token.kind = TK_LABEL;
            }
            state = -1;
            break;
        case SCAN_INTEGER:
        case SCAN_DOT:
        case SCAN_FRACTION:
            state = scanNumber(state, c);
            break;
        case SCAN_MINUS:
            state = scanMinus(c);
            break;
        case SCAN_STRING:
            state = scanString(c, count);
            break;
        case SCAN_RESOURCE_ID:
            state = scanResourceId(c, count);
            break;
        default:
            state = scanComment(c);
            break;
        }
    }
}

const Token& currentToken() { return gLexer.token; }

int lineNumber() { return gLexer.line; }

void setLineNumber(int line) { gLexer.line = line; }

void countLine() { ++gLexer.line; }

bool pushInclude(const char* name)
{
    if (gLexer.depth >= MAX_INCLUDE_DEPTH)
    {
        logMessage("Error: no more than %d nested includes allowed!\n", MAX_INCLUDE_DEPTH);
        return false;
    }
    bool notRegular = false;
    FILE* file = openSourceFile(name, notRegular);
    if (file == nullptr)
    {
        if (notRegular)
        {
            logMessage("Error: file %s is not a regular file!\n", name);
        }
        else
        {
            logMessage("Error: file %s could not be opened!\n", name);
        }
        return false;
    }
    if (isOpenAlready(file))
    {
        // Closed before the message, since logMessage may throw at the error limit and the file
        // would stay open.
        std::fclose(file);
        logMessage("Error: file %s includes itself!\n", name);
        return false;
    }
    IncludeEntry& entry = gLexer.includes[gLexer.depth++];
    entry.input = gLexer.input;
    entry.line = gLexer.line;
    gLexer.input = SourceInput{};
    gLexer.input.file = file;
    gLexer.line = 1;
    // An empty include ends at once: popInclude goes back, and the current token is then the
    // including file's next one.
    nextToken();
    return true;
}

void closeSourceFiles()
{
    closeInput(gLexer.input);
    while (gLexer.depth > 0)
    {
        closeInput(gLexer.includes[--gLexer.depth].input);
    }
    // Makes a later nextToken answer TK_END instead of reading from a closed input.
    gLexer.ended = true;
}
