/*
 * Checks reading text and raw bytes from a record held in memory, where the end is known by size
 * and not by a closing zero. The read functions share one cursor and move it forward, so the tests
 * check its position as well as the values. Scans work on one line at a time and leave the line
 * feed for the next call, while the line readers take it with them. Two tests compare a shortcut
 * with the longer way to the same result.
 */
#include "core/CRecordCursor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The record's bytes exactly, with nothing after them, so a read past the end is caught.
struct CBytes
{
    explicit CBytes(const std::string& text) : bytes(text.begin(), text.end()) {}
    // The cursor points into this object's bytes, so the object must outlive it.
    CRecordCursor cursor() const { return CRecordCursor(bytes.data(), bytes.size()); }
    std::vector<uint8_t> bytes;
};

} // namespace

TEST(CRecordCursor, ScanfReadsOneLineAndLeavesTheCursorOnItsLineFeed)
{
    const CBytes record("  12 word\n next 7\n");
    CRecordCursor cursor = record.cursor();
    int value = 0;
    // The scan takes the whole first line although the format uses just the number: "word" is
    // dropped, and the next scan starts by skipping the line feed.
    EXPECT_EQ(recScanf(cursor, "%d", &value), 1);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(*cursor.position, '\n');
    char word[16];
    EXPECT_EQ(recScanf(cursor, "%15s %d", word, &value), 2);
    EXPECT_STREQ(word, "next");
    EXPECT_EQ(value, 7);
    // What is left is a line feed, which is skipped like a blank, so the scan reaches the end with
    // no text and returns -1.
    EXPECT_EQ(recScanf(cursor, "%d", &value), -1);
    EXPECT_TRUE(cursor.atEnd());
}

TEST(CRecordCursor, ScanfSkipsBlanksControlAndHighBytesButItsTwinsKeepBlanks)
{
    const CBytes high("\xff\x80\t 34\n");
    CRecordCursor cursor = high.cursor();
    int value = 0;
    EXPECT_EQ(recScanf(cursor, "%d", &value), 1);
    EXPECT_EQ(value, 34);

    const CBytes blank("\r\n x\n");
    cursor = blank.cursor();
    char c = 0;
    // The carriage return and line feed are skipped, but the blank after them counts as text, so
    // %c receives it and not the x.
    EXPECT_EQ(recScanf2(cursor, "%c", &c), 1);
    EXPECT_EQ(c, ' ');
}

TEST(CRecordCursor, ScanfStopsAtTheRecordsEndAndCutsOverlongLines)
{
    // No zero byte follows: the end of the record alone stops the scan.
    const CBytes unterminated("42");
    CRecordCursor cursor = unterminated.cursor();
    int value = 0;
    EXPECT_EQ(recScanf(cursor, "%d", &value), 1);
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(cursor.atEnd());

    const CBytes longLine(std::string(2000, 'a') + "\n5\n");
    cursor = longLine.cursor();
    // The buffer and the width leave room for all 2000 letters, so the cut at 1023 comes from the
    // scan itself. The rest of the long line is passed over, and the next scan finds the 5.
    std::vector<char> text(2001);
    EXPECT_EQ(recScanf(cursor, "%2000s", text.data()), 1);
    EXPECT_EQ(std::string(text.data()), std::string(1023, 'a'));
    EXPECT_EQ(recScanf(cursor, "%d", &value), 1);
    EXPECT_EQ(value, 5);
}

// A zero byte ends the line as it ends the text: the scan stops there and so does the cursor.
TEST(CRecordCursor, ScanfStopsAtAZeroByte)
{
    // The lengths given to std::string keep the zero byte, where a bare literal would end. In the
    // first case the cursor stops on the zero at offset 5; in the second it does not move at all,
    // so repeating the scan would never get past it.
    const struct
    {
        std::string text;
        int read;
        size_t after; // the cursor's offset after the scan
    } cases[] = {
        {std::string("12 34\0 56\n", 10), 2, 5},
        {std::string("\0 56\n", 5), -1, 0},
        {std::string(" 7\n\0", 4), 1, 2},
        {"", -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const CBytes record(c.text);
        CRecordCursor cursor = record.cursor();
        int values[3] = {};
        EXPECT_EQ(recScanf(cursor, "%d %d %d", &values[0], &values[1], &values[2]), c.read);
        EXPECT_EQ(static_cast<size_t>(cursor.position - record.bytes.data()), c.after);
    }
    // A default cursor has no record behind it and must behave like an empty one.
    CRecordCursor empty;
    int value = 0;
    EXPECT_EQ(recScanf(empty, "%d", &value), -1);
}

// Skipping a line leaves the cursor where a scan that reads nothing leaves it.
TEST(CRecordCursor, SkipLineStopsWhereAScanOfTheLineStops)
{
    const std::string texts[] = {
        "",
        "abc\nnext",
        " \t\x80\x01"
        "abc def\r\nnext",
        "\n\n  \nabc\n",
        "abc",
        "   ",
        std::string("ab\0cd\nef", 8),
        std::string("\0abc", 4),
        std::string(3000, 'x') + "\nnext",
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 20)));
        const CBytes bytes(text);
        CRecordCursor scanned = bytes.cursor();
        CRecordCursor skipped = bytes.cursor();
        // The star makes sscanf store nothing, so no argument is passed; the call serves to move
        // the cursor.
        recScanf(scanned, "%*[^\n]\n");
        recSkipLine(skipped);
        EXPECT_EQ(skipped.position - bytes.bytes.data(), scanned.position - bytes.bytes.data());
    }
}

// A word format gives what sscanf gives, byte for byte and in the count: the format with a
// blank before it, the same to sscanf, goes the whole way through sscanf.
TEST(CRecordCursor, ScanfOfAWordMatchesSscanf)
{
    const std::string texts[] = {
        "word\nnext",
        "  \t\v\f\rword rest",
        "",
        " \t ",
        "\x85\xa0word\xff tail\n",
        "a",
        std::string(300, 'w') + " x",
        std::string(1100, 'w'),
        "one;two\tthree",
        "\x01\x02word",
        "\r\v\fword",
        "ab\vcd",
        "ab\fcd\rnext",
        "ab\x1f\x7f\x80"
        "cd",
        std::string("ab\0cd", 5),
    };
    // The widths fall below, at and above the lengths of the texts. %1s and %3s cut "word", %255s
    // cuts the run of 300 letters, and %1023s meets the longest line a scan takes.
    const std::pair<const char*, const char*> formats[] = {
        {"%255s", " %255s"}, {"%32s", " %32s"},     {"%1s", " %1s"},
        {"%3s", " %3s"},     {"%1023s", " %1023s"},
    };
    for (const std::string& text : texts)
    {
        for (const auto& [format, plain] : formats)
        {
            SCOPED_TRACE(testing::PrintToString(text.substr(0, 20)) + " " + format);
            const CBytes bytes(text);
            CRecordCursor fast = bytes.cursor();
            CRecordCursor slow = bytes.cursor();
            char word[1100];
            char expected[1100];
            // Both buffers start with the same filler, so comparing them whole also catches bytes
            // written behind the terminator, or written when nothing was read.
            std::memset(word, '?', sizeof word);
            std::memset(expected, '?', sizeof expected);
            EXPECT_EQ(recScanf(fast, format, word), recScanf(slow, plain, expected));
            EXPECT_EQ(std::memcmp(word, expected, sizeof word), 0);
            EXPECT_EQ(fast.position, slow.position);
        }
    }
}

TEST(CRecordCursor, GetcSignExtendsAndStaysAtTheEnd)
{
    // The literal is split because A is a hex digit and would otherwise join the escape before it.
    const CBytes record("\xff"
                        "A");
    CRecordCursor cursor = record.cursor();
    // A byte of 0xff comes back as -1, while the end gives 0, the same as a zero byte would.
    // Callers must ask atEnd and not test the returned value.
    EXPECT_EQ(recGetc(cursor), -1);
    EXPECT_EQ(recGetc(cursor), 'A');
    EXPECT_EQ(recGetc(cursor), 0);
    EXPECT_EQ(recGetc(cursor), 0);
    EXPECT_TRUE(cursor.atEnd());
}

TEST(CRecordCursor, GetsReturnsLinesInPiecesAndAnEmptyStringAtTheEnd)
{
    const struct
    {
        // With a limit of 4, "abcdef" comes as "abcd" and then "ef" with its line feed; the
        // carriage return is dropped and does not count toward the limit.
        std::string text;
        int n;
        std::vector<std::string> lines;
    } cases[] = {
        {"abcdef\r\nxy", 4, {"abcd", "ef\n", "xy", "", ""}},
        {"one\ntwo\n", 80, {"one\n", "two\n", ""}},
        {"ab\n", 2, {"ab", "\n", ""}},
        // Carriage returns anywhere, lines at and around the limit, a zero inside a line.
        {"ab\r\ncd\r\n", 80, {"ab\n", "cd\n", ""}},
        {"a\rb\r\n\r\n", 80, {"ab\n", "\n", ""}},
        {"abc\r\n", 3, {"abc", "\n", ""}},
        {"abc\r\n", 4, {"abc\n", ""}},
        {"abcd\n", 4, {"abcd", "\n", ""}},
        {std::string("ab\0cd\nef", 9), 80, {"ab", "cd\n", "ef", ""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const CBytes record(c.text);
        CRecordCursor cursor = record.cursor();
        // A zero byte ends a piece but is passed over, unlike in a scan, so "ab" is followed by
        // "cd" and its line feed.
        for (const std::string& expected : c.lines)
        {
            // The limit counts characters without the terminator, so the buffer needs one more.
            std::vector<char> buffer(static_cast<size_t>(c.n) + 1, 'z');
            EXPECT_EQ(std::string(recGets(buffer.data(), c.n, cursor)), expected);
        }
    }
}

TEST(CRecordCursor, ReadCopiesOnlyWholeElementsTheRecordHolds)
{
    const CBytes record("0123456789");
    CRecordCursor cursor = record.cursor();
    char out[21] = {};
    // Ten bytes hold two whole elements of 4. The two bytes left over are neither copied nor
    // skipped, and the reads of single bytes below start from them.
    EXPECT_EQ(recRead(out, 4, 5, cursor), 2u);
    EXPECT_STREQ(out, "01234567");
    EXPECT_EQ(cursor.remaining(), 2u);
    // A negative count reads nothing; taken as unsigned it would ask for nearly everything.
    EXPECT_EQ(recRead(out, 1, -3, cursor), 0u);
    EXPECT_EQ(recRead(out, 1, 9, cursor), 2u);
    EXPECT_TRUE(cursor.atEnd());
}

TEST(CRecordCursor, PlainLineIsTakenInPlaceAndAnyOtherLeftForGets)
{
    const struct
    {
        // The limit includes the line feed: "abc" with its line feed fits in 4, "abcd" does not. A
        // carriage return is accepted directly before the line feed but not inside the line.
        std::string text;
        size_t n;
        const char* line; // null: not a plain line, the cursor stays
    } cases[] = {
        {"one\ntwo\n", 80, "one"},     {"ab\r\ncd", 80, "ab"},
        {"abc\n", 4, "abc"},           {"abcd\n", 4, nullptr},
        {"a\rb\n", 80, nullptr},       {std::string("a\0b\n", 4), 80, nullptr},
        {"no line feed", 80, nullptr}, {"", 80, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const CBytes record(c.text);
        CRecordCursor cursor = record.cursor();
        std::string_view line;
        ASSERT_EQ(recPlainLine(cursor, c.n, line), c.line != nullptr);
        if (c.line == nullptr)
        {
            EXPECT_EQ(cursor.position, record.cursor().position);
            continue;
        }
        // The view leaves out the line ending, although the cursor has moved past it.
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(*(cursor.position - 1), '\n');
    }
}
