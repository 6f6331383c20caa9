/*
 * Keeps a table of surface entries and converts it to and from two text forms: a keyword block
 * inside a mission, and a separate file with a fixed line layout. The block is read token by token
 * through a CMissionCursor, which checks each number against its field's range, while the file is
 * split into lines and read by line position. Writer and reader of each form must change together,
 * since labels, label lengths and line offsets are repeated on both sides. Both forms hold at most
 * 255 entries, one fewer than the table has slots.
 */
#include "editor/CSurfaceQualityEditor.h"

#include "core/AsciiCase.h"
#include "core/CNamedObject.h"
#include "core/CRecord.h"
#include "core/DecimalFloat.h"
#include "core/PathPrefix.h"
#include "editor/CMissionCursor.h"
#include "platform/CPlatform.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{

constexpr const char* SURFACES_FILE = "Surfaces.tsq";

// strcasecmp(keyword, name) == 0 in the C locale: the keyword ends at its first zero byte.
bool isKeyword(std::string_view keyword, const char* name)
{
    size_t at = 0;
    // The name needs no length test: a keyword character that passed the zero test cannot equal
    // the name's terminator, so the loop stops there at the latest. "index" matches "Index", while
    // "Index2" stops at the "2" and fails the final test.
    for (; at < keyword.size() && keyword[at] != '\0' &&
           asciiLowerCase(keyword[at]) == asciiLowerCase(*name);
         ++at, ++name)
    {
    }
    return (at == keyword.size() || keyword[at] == '\0') && *name == '\0';
}

// strtof(value, nullptr), through the quick reader where it answers.
float floatOf(const std::string& value)
{
    float number = 0.0f;
    const char* stop = nullptr;
    return readShortDecimal(value.data(), value.data() + value.size(), number, stop)
               ? number
               : std::strtof(value.c_str(), nullptr);
}

// strtol(text, nullptr, 10) as an int32_t, through the quick reader where it answers.
int32_t integerOf(const char* text, const char* end)
{
    int32_t number = 0;
    const char* stop = nullptr;
    return readShortInteger(text, end, false, number, stop)
               ? number
               : static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

constexpr FieldRange ANY_INTEGER_NOT_NEGATIVE{0, INT32_MAX};

// Clamps while the number is still a long, before narrowing: -3 gives 0 and 300 gives 255.
int32_t limitedCount(long value)
{
    return static_cast<int32_t>(std::clamp<long>(value, 0, CSurfaceQualityEditor::MAX_ENTRIES));
}

// "r,g,b", each the low 8 bits of its number; a missing comma leaves the rest 0.
void readColour(const char* text, uint8_t colour[3])
{
    colour[0] = colour[1] = colour[2] = 0;
    const char* const end = text + std::strlen(text);
    // The end pointer is taken before the loop because text becomes null after the last comma.
    // "300,7" gives 44, 7, 0: 300 keeps its low 8 bits, and the missing third number leaves the
    // zero set above.
    for (int i = 0; i < 3 && text != nullptr; ++i)
    {
        colour[i] = static_cast<uint8_t>(integerOf(text, end));
        text = std::strchr(text, ',');
        text = text != nullptr ? text + 1 : nullptr;
    }
}

// The next keyword of the block, its trailing ':' dropped, "//" comments passed over.
bool nextKeyword(CMissionCursor& in, std::string_view& keyword)
{
    while (in.readToken(keyword))
    {
        // A comment is recognised only at the start of a token; the rest of its line is then
        // dropped, so words inside it are never taken for keywords.
        if (keyword.starts_with("//"))
        {
            in.skipLine();
            continue;
        }
        // "Index:" becomes "Index", so both spellings match. A token that is just ":" stays whole,
        // which keeps the keyword from becoming empty.
        if (keyword.size() > 1 && keyword.back() == ':')
        {
            keyword.remove_suffix(1);
        }
        return true;
    }
    return false;
}

// Also writes the entry's opening brace, which the last line of writeEntryText closes. An empty
// name is written as "" so that a value still follows the keyword. Both formats take the same
// three arguments, so they must be changed as a pair.
void writeName(FILE* file, const char* name)
{
    // A name with white space is quoted so that it reads back as one value.
    const bool quote = std::strpbrk(name, " \t") != nullptr || name[0] == '\0';
    std::fprintf(file, quote ? "\t%s:\t\"%s\"\n\t%s\n" : "\t%s:\t%s\n\t%s\n", "Name", name, "{");
}

// The labels must stay the keywords readEntryText looks for. Their order is free there, but the
// name has to come first, because readBlock uses it to open the entry.
void writeEntryText(FILE* file, const SurfaceEntry& entry)
{
    writeName(file, entry.name);
    std::fprintf(file, "\t\t%s:\t%d\n", "Index", entry.index);
    std::fprintf(file, "\t\t%s:\t%d,%d,%d\n", "Color", entry.colour[0], entry.colour[1],
                 entry.colour[2]);
    std::fprintf(file, "\t\t%s:\t%6.6f\n", "Friction", static_cast<double>(entry.friction));
    std::fprintf(file, "\t\t%s:\t%6.6f\n", "Rolling_Resistance",
                 static_cast<double>(entry.rollingResistance));
    std::fprintf(file, "\t\t%s:\t%6.6f\n", "Roughness", static_cast<double>(entry.roughness));
    std::fprintf(file, "\t\t%s:\t%d\n", "Visual_Quality", entry.visualQuality);
    std::fprintf(file, "\t\t%s:\t%d\n", "Damage", entry.damage);
    std::fprintf(file, "\t%s\n\n", "}");
}

// A value just read, checked against the range of its field: the number, or false after the
// cursor's refusal.
bool checkedInteger(CMissionCursor& in,
                    const char* field,
                    const std::string& value,
                    FieldRange range,
                    int32_t& number)
{
    const long wide = std::strtol(value.c_str(), nullptr, 10);
    // The check sees the number before it is narrowed. Where long has 64 bits, 4294967297 is
    // tested as itself and not as the 1 the cast would make of it. The last argument steps back
    // from the cursor by the value's length, to point a refusal at the value.
    if (!in.check(double(wide), field, range, value, in.position() - value.size()))
    {
        return false;
    }
    number = static_cast<int32_t>(wide);
    return true;
}

// The target is written only after the check passes, so a refused value leaves the field as it
// was.
bool checkedFloat(CMissionCursor& in, const char* field, const std::string& value, float& number)
{
    const float read = floatOf(value);
    if (!in.check(read, field, COORDINATE, value, in.position() - value.size()))
    {
        return false;
    }
    number = read;
    return true;
}

// "r,g,b": each number an integer, of which the colour keeps the low 8 bits.
bool checkedColour(CMissionCursor& in, const std::string& value, uint8_t colour[3])
{
    const char* text = value.c_str();
    // All the numbers are checked before readColour stores the first, so a refusal in the third
    // leaves the whole colour untouched. As in readColour, a missing comma ends the loop early and
    // anything after a third number is ignored.
    for (int i = 0; i < 3 && text != nullptr; ++i)
    {
        const long number = std::strtol(text, nullptr, 10);
        if (!in.check(double(number), "Color", ANY_INTEGER, value, in.position() - value.size()))
        {
            return false;
        }
        text = std::strchr(text, ',');
        text = text != nullptr ? text + 1 : nullptr;
    }
    readColour(value.c_str(), colour);
    return true;
}

// entry -> value-line* "}"; false after a value its field cannot hold.
bool readEntryText(CMissionCursor& in, SurfaceEntry& entry)
{
    std::string_view keyword;
    bool read = true;
    // Consumes the entry's own "}", so the next "}" that readBlock meets is the block's. Unknown
    // words, the opening "{" among them, match no branch and are passed over. Text that ends here
    // still returns true; readBlock then finds no further keyword and returns false.
    while (read && nextKeyword(in, keyword) && keyword != "}")
    {
        std::string value;
        if (isKeyword(keyword, "Index") && in.readValue(value))
        {
            read = checkedInteger(in, "Index", value, ANY_INTEGER, entry.index);
        }
        else if (isKeyword(keyword, "Color") && in.readValue(value))
        {
            read = checkedColour(in, value, entry.colour);
        }
        else if (isKeyword(keyword, "Friction") && in.readValue(value))
        {
            read = checkedFloat(in, "Friction", value, entry.friction);
        }
        else if (isKeyword(keyword, "Rolling_Resistance") && in.readValue(value))
        {
            read = checkedFloat(in, "Rolling_Resistance", value, entry.rollingResistance);
        }
        else if (isKeyword(keyword, "Roughness") && in.readValue(value))
        {
            read = checkedFloat(in, "Roughness", value, entry.roughness);
        }
        else if (isKeyword(keyword, "Visual_Quality") && in.readValue(value))
        {
            read = checkedInteger(in, "Visual_Quality", value, ANY_INTEGER, entry.visualQuality);
        }
        else if (isKeyword(keyword, "Damage") && in.readValue(value))
        {
            read = checkedInteger(in, "Damage", value, ANY_INTEGER, entry.damage);
        }
    }
    return read;
}

// The number after the label at the line's start; 0 for a shorter line.
const char* after(const std::string& line, size_t labelLength)
{
    // A line shorter than its label yields an empty string, which the number parsers turn into 0.
    // The label's text is not compared, only its length is skipped.
    return line.size() >= labelLength ? line.c_str() + labelLength : "";
}

// body -> ( "NumEntries" value | "Name" value entry | other )* "}"
// Without a table the values are read and dropped. The count ("NumEntries", at most 255) must
// be the number of entries the block holds; without one it is that number.
bool readBlock(CMissionCursor& in, CSurfaceQualityEditor::Table* table)
{
    std::string_view keyword;
    int32_t next = 0;
    int32_t declared = -1;
    std::string declaredText;
    size_t declaredAt = 0;
    SurfaceEntry dropped;
    while (nextKeyword(in, keyword))
    {
        std::string value;
        if (keyword == "}")
        {
            // A declared value of -1 means that no "NumEntries" was read, and the comparison is
            // skipped. The message quotes the count as the text gave it, and declaredAt keeps its
            // place, as the cursor has moved on by now.
            if (declared >= 0 && declared != next)
            {
                return in.refuse("NumEntries " + declaredText + " is not the " +
                                     std::to_string(next) + " surfaces the block holds",
                                 declaredAt);
            }
            if (table != nullptr)
            {
                // The count is set only at the closing brace, so a block that is refused or cut
                // short leaves the old count in place.
                table->count = next;
            }
            return true;
        }
        if (isKeyword(keyword, "NumEntries") && in.readValue(value))
        {
            declaredAt = in.position() - value.size();
            if (!checkedInteger(in, "NumEntries", value, ANY_INTEGER_NOT_NEGATIVE, declared))
            {
                return false;
            }
            // Limited in the same way as next, so an oversized block still agrees with itself: 300
            // declared and 300 read both end as 255.
            declared = limitedCount(declared);
            declaredText = value;
        }
        else if (isKeyword(keyword, "Name") && in.readValue(value))
        {
            // Without a table each entry overwrites the same scratch entry, so the text is parsed
            // and checked as usual but not kept.
            SurfaceEntry& entry = table != nullptr ? table->entries[size_t(next)] : dropped;
            copyText(entry.name, value.c_str());
            if (!readEntryText(in, entry))
            {
                return false;
            }
            // Stops at 255, which is still a valid index because the array has 256 slots. Entries
            // after the 255th all land in that last slot, which the count leaves out.
            next = std::min(next + 1, CSurfaceQualityEditor::MAX_ENTRIES);
        }
    }
    return false;
}

} // namespace

int CSurfaceQualityEditor::addEntry(const SurfaceEntry& entry)
{
    // The last slot stays unused: with a count of 254 the entry goes into slot 254 and the count
    // becomes 255, and from then on entries are turned away.
    if (table.count + 1 >= static_cast<int32_t>(table.entries.size()))
    {
        return 0;
    }
    table.entries[size_t(table.count++)] = entry;
    return 1;
}

// NumEntries is written from the same count that bounds the loop, which is what readBlock compares
// when the block is read back.
void CSurfaceQualityEditor::writeText(FILE* file) const
{
    std::fprintf(file, "%s\n%s\n", "Surfaces", "{");
    std::fprintf(file, "\t%s:\t%d\n\n", "NumEntries", table.count);
    for (int32_t i = 0; i < table.count; ++i)
    {
        writeEntryText(file, table.entries[size_t(i)]);
    }
    std::fprintf(file, "%s\n", "}");
}

bool CSurfaceQualityEditor::readTextStream(CMissionCursor& in) { return readBlock(in, &table); }

// Range and count checks still run without a table, so a block that readTextStream would refuse is
// refused here too.
bool CSurfaceQualityEditor::passTextStream(CMissionCursor& in) { return readBlock(in, nullptr); }

namespace
{

// The entries of a surfaces file's text and the count its header gives; false when a header
// line is wrong. A file that ends inside an entry gives the entries before it.
bool parseSurfacesText(const std::string& text, std::vector<SurfaceEntry>& entries, int32_t& count)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size())
    {
        // A last line without a newline is still taken, because the failed search is cut to the
        // text's size. A text that does end in a newline gains no empty line after it.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        lines.push_back(line);
        at = end + 1;
    }
    if (lines.size() < 2 || lines[0].compare(0, 15, "#SurfaceQuality") != 0 ||
        lines[1].compare(0, 11, "NumEntries=") != 0)
    {
        return false;
    }
    count = limitedCount(std::strtol(after(lines[1], 11), nullptr, 10));
    // The lines surfacesText writes for one entry: index, name, "{", six labelled values, "}" and
    // a blank.
    constexpr size_t ENTRY_LINES = 11;
    for (int32_t i = 0; i < count; ++i)
    {
        const size_t first = 3 + size_t(i) * ENTRY_LINES;
        // Damage, at offset 8, is the last line needed, so a final entry without its "}" and blank
        // line still counts. An entry starting at 14 needs at least 23 lines.
        if (first + 8 >= lines.size())
        {
            break; // the file ends inside the entry
        }
        SurfaceEntry entry;
        entry.index = static_cast<int32_t>(std::strtol(lines[first].c_str(), nullptr, 10));
        copyText(entry.name, lines[first + 1].c_str());
        // The numbers passed to after() are the lengths of the labels surfacesText writes: "RGB="
        // is 4 and "Rolling Resistance=" is 19. Changing a label there means changing its length
        // here.
        readColour(after(lines[first + 3], 4), entry.colour);
        entry.friction = std::strtof(after(lines[first + 4], 9), nullptr);
        entry.rollingResistance = std::strtof(after(lines[first + 5], 19), nullptr);
        entry.roughness = std::strtof(after(lines[first + 6], 10), nullptr);
        entry.visualQuality =
            static_cast<int32_t>(std::strtol(after(lines[first + 7], 15), nullptr, 10));
        entry.damage = static_cast<int32_t>(std::strtol(after(lines[first + 8], 7), nullptr, 10));
        entries.push_back(entry);
    }
    return true;
}

// The index and the name both take the current count, so an empty table gets index 0 and
// "SURFACE0", and a table of three gets "SURFACE3". In a full table addEntry drops it.
void addDefaultEntry(CSurfaceQualityEditor& editor)
{
    SurfaceEntry entry;
    entry.index = editor.table.count;
    std::snprintf(entry.name, sizeof entry.name, "%s%d", "SURFACE", editor.table.count);
    editor.addEntry(entry);
}

} // namespace

// Parses into a separate list first, so a wrong header changes nothing. The entries are then added
// after those already in the table, unlike loadFile, which fills the slots from the start. Those
// that no longer fit are dropped and the result is still true.
bool CSurfaceQualityEditor::readSurfacesText(const std::string& text)
{
    std::vector<SurfaceEntry> entries;
    int32_t count = 0;
    if (!parseSurfacesText(text, entries, count))
    {
        return false;
    }
    for (const SurfaceEntry& entry : entries)
    {
        addEntry(entry);
    }
    return true;
}

std::string CSurfaceQualityEditor::surfacesText() const
{
    std::string text;
    // Long enough for each piece: names have at most 31 characters, and even the largest float
    // prints 39 digits before its point. snprintf would cut a longer piece short, so new fields
    // must stay within it.
    char line[128];
    const auto add = [&](const char* format, auto... values)
    {
        std::snprintf(line, sizeof line, format, values...);
        text += line;
    };
    add("%s\n", "#SurfaceQuality");
    add("%s%d\n\n", "NumEntries=", table.count);
    for (int32_t i = 0; i < table.count; ++i)
    {
        const SurfaceEntry& entry = table.entries[size_t(i)];
        add("%d\n", entry.index);
        add("%s\n{\n", entry.name);
        add("%s%d,%d,%d\n", "RGB=", entry.colour[0], entry.colour[1], entry.colour[2]);
        // Four decimals here against six in the mission block: 0.123456 is saved as 0.1235 in this
        // file, so the two forms can give slightly different values for the same surface.
        add("%s%4.4f\n", "Friction=", static_cast<double>(entry.friction));
        add("%s%4.4f\n", "Rolling Resistance=", static_cast<double>(entry.rollingResistance));
        add("%s%4.4f\n", "Roughness=", static_cast<double>(entry.roughness));
        add("%s%d\n", "Visual Quality=", entry.visualQuality);
        add("%s%d\n}\n\n", "Damage=", entry.damage);
    }
    return text;
}

bool CSurfaceQualityEditor::saveFile()
{
    const std::string text = surfacesText();
    std::string error;
    // An object with an empty name has no file to write, so nothing is touched and the result is
    // false.
    return name()[0] != '\0' &&
           replaceFile(applyPathPrefix(name()), text.data(), text.size(), error);
}

bool CSurfaceQualityEditor::loadFile()
{
    uint32_t size = 0;
    const uint8_t* data = loadRecord(name(), &size);
    if (data == nullptr)
    {
        showMessageBox(std::string("I can't find the surface quality file ") + name(), "Error",
                       MessageButtons::OK);
        addDefaultEntry(*this);
        return false;
    }
    std::vector<SurfaceEntry> entries;
    int32_t count = 0;
    const bool read =
        parseSurfacesText(std::string(reinterpret_cast<const char*>(data), size), entries, count);
    // The bytes were copied into a string for parsing, so the record can be released before the
    // result is tested, which covers both outcomes with one call.
    releaseRecord(name());
    if (!read)
    {
        return false;
    }
    // The entries go straight into the slots; the count is the entries the file holds.
    std::copy(entries.begin(), entries.end(), table.entries.begin());
    // Taken from the entries found and not from the header: a header of 10 over a file that holds
    // 4 gives 4. The parser's limit of 255 keeps the copy above inside the array.
    table.count = static_cast<int32_t>(entries.size());
    return true;
}

void loadSurfacesFile(CSurfaceQualityEditor& editor)
{
    uint32_t size = 0;
    const uint8_t* data = loadRecord(SURFACES_FILE, &size);
    if (data == nullptr)
    {
        addDefaultEntry(editor);
        return;
    }
    // The text is copied out of the record before the call, and the record is released whether or
    // not the header was accepted.
    editor.readSurfacesText(std::string(reinterpret_cast<const char*>(data), size));
    releaseRecord(SURFACES_FILE);
}
