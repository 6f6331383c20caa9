/*
 * Reads surface-quality text files into linked lists of entries and turns texture or mesh names
 * into entries by a two-letter code. load pushes each block it finds in front of the list, so a
 * later entry hides an earlier one with the same code. Both public lookups boil a name down to a
 * 16-bit code and hand it to findById, which falls back to the table's own default entry. The
 * tables share gSlickSurface, which load resets on each call, so the order in which files are read
 * decides what it points to.
 */
#include "terrain/CSurfaceQualityTable.h"

#include "core/CRecord.h"
#include "core/KeywordTable.h"
#include "core/PathPrefix.h"
#include "platform/CPlatform.h"
#include "sound/CSurfaceSoundTable.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

std::unique_ptr<CSurfaceQualityTable> gSurfaceQualityMeshes;
std::unique_ptr<CSurfaceQualityTable> gSurfaceQualityTerrain;
const SurfaceQuality* gSlickSurface = nullptr;

namespace
{

enum SurfaceCode : int32_t
{
    END_OF_TEXT = 0,
    CLOSE = 1,
    OPEN = 2,
    ENTRY = 3,
    NAME = 4,
    ID = 5,
    FRICTION = 6,
    ROLLING_RESISTANCE = 7,
    ROUGHNESS = 8,
    VISUAL_QUALITY = 9,
    DAMAGE = 10,
    PARTICLE = 11,
    SCROUNGE = 12,
    SURFACE_AUDIO_TYPE = 13,
};

const KeywordEntry SURFACE_KEYWORDS[] = {
    {"}", CLOSE},
    {"{", OPEN},
    {"Surface_Quality_Info", ENTRY},
    {"Name", NAME},
    {"Id", ID},
    {"Friction", FRICTION},
    {"Rolling_Resistance", ROLLING_RESISTANCE},
    {"Roughness", ROUGHNESS},
    {"Visual_Quality", VISUAL_QUALITY},
    {"Damage", DAMAGE},
    {"Particle", PARTICLE},
    {"Scrounge", SCROUNGE},
    {"Surface_Audio_Type", SURFACE_AUDIO_TYPE},
    {nullptr, END_OF_TEXT},
};

const KeywordTable gSurfaceQualityInfo(SURFACE_KEYWORDS);

// Longest value readRaw keeps. Characters beyond it are still consumed, so the tail of an overlong
// value is not scanned for keywords.
constexpr size_t MAX_RAW_VALUE = 127;

struct ParticleName
{
    const char* name;
    int32_t kind;
};

// particleKind lowers the value before comparing, so the names here must be in lower case to
// match.
const ParticleName PARTICLES[] = {
    {"dust_light", 2}, {"dust_dark", 3}, {"dirt_light", 31}, {"dirt_dark", 30},
    {"tire_smoke", 4}, {"leaves", 35},   {"grass", 34},      {"snow", 32},
};

// Space counts as text, while tab, line ends and bytes from 128 up do not. A value can therefore
// hold spaces but stops at a tab.
bool isRawText(uint8_t c) { return c >= 32 && c < 128; }

// The raw value right behind a keyword: leading control bytes skipped, then characters up to
// the next control byte, which is consumed.
std::string readRaw(CRecordCursor& cursor)
{
    // Line ends are skipped here as well, so a keyword with nothing behind it on its line takes
    // its value from the next line that has text.
    while (!cursor.atEnd() && !isRawText(*cursor.position))
    {
        ++cursor.position;
    }
    std::string value;
    while (!cursor.atEnd() && isRawText(*cursor.position))
    {
        if (value.size() < MAX_RAW_VALUE)
        {
            value += char(*cursor.position);
        }
        ++cursor.position;
    }
    if (!cursor.atEnd())
    {
        ++cursor.position;
    }
    return value;
}

int32_t particleKind(std::string value)
{
    for (char& c : value)
    {
        // The cast matters: tolower is undefined for a negative char other than EOF, which a byte
        // above 127 would be where char is signed.
        c = char(std::tolower(uint8_t(c)));
    }
    for (const ParticleName& particle : PARTICLES)
    {
        // The whole string must match; a value with anything extra around the name yields -1, the
        // same as no particle.
        if (value == particle.name)
        {
            return particle.kind;
        }
    }
    return -1;
}

// A float value from the rest of the line; the field keeps its value when none can be read.
void readFloat(CRecordCursor& cursor, float& field)
{
    float value = 0.0f;
    // Scanning into a local keeps the default, such as friction 1.0, when no number can be read.
    if (recScanf(cursor, "%f;", &value) == 1)
    {
        field = value;
    }
}

std::string readWord(CRecordCursor& cursor)
{
    char word[128] = {};
    if (recScanf(cursor, "%127s", word) != 1)
    {
        return {};
    }
    return word;
}

} // namespace

CSurfaceQualityTable::CSurfaceQualityTable(int32_t offset) : codeOffset(offset)
{
    // This entry stays at the tail, because load only pushes in front, and so head is never null.
    // Entries are held by unique_ptr so that the raw pointers in the list stay valid when the
    // vector grows.
    m_entries.push_back(std::make_unique<SurfaceQuality>());
    head = defaultEntry = slickEntry = m_entries.back().get();
}

void CSurfaceQualityTable::load(const char* fileName)
{
    // Cleared before the file is opened, so a missing file leaves it null even if an earlier load
    // had set it.
    gSlickSurface = nullptr;
    const std::string recordName = applyPathPrefix(fileName);
    CRecord record(recordName);
    if (!record)
    {
        char message[320];
        std::snprintf(message, sizeof message, "Unable to Find the Surface Quality File %s",
                      fileName);
        showMessageBox(message, "", MessageButtons::OK, MessageIcon::NONE);
        return;
    }
    const char* previousLocale = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the string setlocale returns may be overwritten by the next call to it. The
    // "C" locale set below makes the point the decimal separator while numbers are read; the
    // setting is process-wide, so every path after it has to reach the restore.
    const std::string savedLocale = previousLocale != nullptr ? previousLocale : "C";
    std::setlocale(LC_NUMERIC, "C");
    CRecordCursor cursor = record.cursor();
    SurfaceQuality* last = nullptr;
    for (int32_t code = gSurfaceQualityInfo.nextKeyword(cursor); code != END_OF_TEXT;
         code = gSurfaceQualityInfo.nextKeyword(cursor))
    {
        if (code != ENTRY)
        {
            continue;
        }
        m_entries.push_back(std::make_unique<SurfaceQuality>());
        SurfaceQuality* entry = m_entries.back().get();
        entry->next = head;
        head = entry;
        last = entry;
        gSurfaceQualityInfo.nextKeyword(cursor); // the opening brace, whatever it is
        // Shares code with the outer loop, so text that ends inside a block is seen by the check
        // after this loop. The entry is already in the list by then and keeps what was read.
        for (code = gSurfaceQualityInfo.nextKeyword(cursor); code != CLOSE && code != END_OF_TEXT;
             code = gSurfaceQualityInfo.nextKeyword(cursor))
        {
            switch (code)
            {
            case NAME:
                std::snprintf(entry->name, sizeof entry->name, "%s", readRaw(cursor).c_str());
                break;
            case ID:
            {
                std::string word = readWord(cursor);
                for (char& c : word)
                {
                    c = char(std::toupper(uint8_t(c)));
                }
                // Makes both letters readable even for a missing or one-letter id; the padding is
                // zero. "OL" packs to 0x4F | 0x4C << 8 = 0x4C4F, and letters after the second are
                // ignored.
                word.resize(std::max<size_t>(word.size(), 2), '\0');
                entry->id = uint16_t(uint8_t(word[0]) | uint8_t(word[1]) << 8);
                // With several such entries the last one read wins, which agrees with findById
                // meeting the newest first.
                if (word[0] == 'O' && word[1] == 'L')
                {
                    slickEntry = entry;
                    gSlickSurface = entry;
                }
                break;
            }
            case FRICTION:
                readFloat(cursor, entry->friction);
                break;
            case ROLLING_RESISTANCE:
                readFloat(cursor, entry->rollingResistance);
                break;
            case ROUGHNESS:
                readFloat(cursor, entry->roughness);
                break;
            case VISUAL_QUALITY:
            {
                int value = 0;
                if (recScanf(cursor, "%i;", &value) == 1)
                {
                    entry->visualQuality = value;
                }
                break;
            }
            case DAMAGE:
                readFloat(cursor, entry->damage);
                break;
            case PARTICLE:
                entry->particle = particleKind(readRaw(cursor));
                break;
            case SCROUNGE:
                // The word is read and dropped so that the keyword scan goes on behind it.
                readWord(cursor);
                break;
            case SURFACE_AUDIO_TYPE:
                entry->surfaceSound = gSurfaceSoundTable.findType(readWord(cursor).c_str());
                break;
            default:
                break;
            }
        }
        if (code == END_OF_TEXT)
        {
            break;
        }
    }
    std::setlocale(LC_NUMERIC, savedLocale.c_str());
    // Without an "OL" entry the last entry of this file stands in; a file with no entries leaves
    // null. slickEntry does not follow this fallback and keeps its earlier value.
    if (gSlickSurface == nullptr)
    {
        gSlickSurface = last;
    }
}

const SurfaceQuality* CSurfaceQualityTable::findById(uint16_t code) const
{
    for (const SurfaceQuality* entry = head; entry != nullptr; entry = entry->next)
    {
        if (entry->id == code)
        {
            return entry;
        }
    }
    return defaultEntry;
}

const SurfaceQuality* CSurfaceQualityTable::findByName(const char* name) const
{
    // A name too short to hold the code gets the default entry.
    if (std::strlen(name) < size_t(codeOffset) + 2)
    {
        return defaultEntry;
    }
    // Bytes above 'Z' lose 32, so 'd' (100) becomes 'D' (68), while digits and capitals pass
    // unchanged. The ids were raised to upper case by load, so both sides compare alike.
    const auto upper = [](char c)
    { return uint8_t(uint8_t(c) > 'Z' ? uint8_t(c) - 32 : uint8_t(c)); };
    // With codeOffset 3, "xyzdr01" gives 'D' | 'R' << 8 = 0x5244.
    const uint16_t code = uint16_t(upper(name[codeOffset]) | upper(name[codeOffset + 1]) << 8);
    return findById(code);
}

const SurfaceQuality* CSurfaceQualityTable::findForRoadTexture(const char* textureName) const
{
    // The first character is tested so that an empty name is not read past its terminator. Empty
    // and one-letter names end up with "AS".
    const char second = textureName[0] != '\0' ? textureName[1] : '\0';
    const char* code = "AS";
    switch (second)
    {
    case 'd':
    case 'D':
        code = "DR";
        break;
    case 'g':
    case 'G':
        code = "GY";
        break;
    case 't':
    case 'T':
        code = "DW";
        break;
    default:
        break;
    }
    return findById(uint16_t(uint8_t(code[0]) | uint8_t(code[1]) << 8));
}

void createSurfaceQualityTables()
{
    // Assigning a new table destroys the old one with its entries, so pointers taken from it end
    // here. The terrain file is read second, which leaves gSlickSurface pointing into the terrain
    // table, or null if that file is missing.
    gSurfaceQualityMeshes = std::make_unique<CSurfaceQualityTable>(3);
    gSurfaceQualityMeshes->load("ldm_sq.def");
    gSurfaceQualityTerrain = std::make_unique<CSurfaceQualityTable>(1);
    gSurfaceQualityTerrain->load("terr_sq.def");
}
