#include "core/CEntity.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/CRecord.h"
#include "core/CheckedScan.h"
#include "core/KeywordTable.h"
#include "core/ParsedTexts.h"
#include "meshes/CMeshFile.h"
#include "sound/CSurfaceSoundTable.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
enum EntityKeyword
{
    END_OF_TEXT = 0,
    CLOSE_BLOCK = 1,
    OPEN_BLOCK = 2,
    ENTITY_DATA = 107,
    GEOMETRY_FILES = 108,
    DAMAGES = 117,
    RIGID = 118,
    DESTRUCTION_TYPE = 119,
    SURFACE_AUDIO_TYPE = 120,
    VEHICLE_DATA = 169,
    CHASSIS = 170,
};

const KeywordEntry ENTITY_KEYWORDS[] = {
    {"}", CLOSE_BLOCK},
    {"{", OPEN_BLOCK},
    {"Entity_Data", ENTITY_DATA},
    {"Geometry_Files", GEOMETRY_FILES},
    {"Animations_Cicles", 109},
    {"Hard_Point", 110},
    {"hp1", 111},
    {"hp2", 112},
    {"hp3", 113},
    {"hp4", 114},
    {"hp5", 115},
    {"hp6", 116},
    {"Damages", DAMAGES},
    {"Rigid", RIGID},
    {"Destruction_Type", DESTRUCTION_TYPE},
    {"Surface_Audio_Type", SURFACE_AUDIO_TYPE},
    {"LightAutoCanon", 121},
    {"MissileLauncher", 122},
    {"Vehicle_Data", VEHICLE_DATA},
    {"Chassis", CHASSIS},
    {nullptr, END_OF_TEXT},
};

KeywordTable gEntityKeywords(ENTITY_KEYWORDS);

constexpr int WORD_SIZE = 256; // words read from data files, terminator included

// Geometry and chassis files are records found by the file system: plain names, no paths.
bool isPlainRecordName(const char* name)
{
    return name[0] != '\0' && std::strpbrk(name, "/\\:") == nullptr &&
           std::strcmp(name, "..") != 0 && std::strcmp(name, ".") != 0;
}

// One thing an entity text asks for, in text order.
struct EntityStep
{
    // GEOMETRY_FILES, DAMAGES, RIGID, DESTRUCTION_TYPE, SURFACE_AUDIO_TYPE or CHASSIS
    int32_t code = 0;
    bool read = true; // a value was read (DAMAGES, DESTRUCTION_TYPE, CHASSIS)
    int32_t value = 0;
    std::string text; // the mesh file, surface type or chassis file
};

} // namespace

// An entity text's steps: those of its entity data block (found: the block was there; a chassis
// file's block is searched for), or the chassis files of a vehicle data block. Parsing is apart
// from doing, so that the same text is parsed once and its steps done for every entity.
struct EntityBlock
{
    bool found = false;
    bool vehicle = false; // steps are CHASSIS steps of a Vehicle_Data block
    std::vector<EntityStep> steps;
};

namespace
{

// Geometry_Files { <word> = <count> "<mesh file>" <word> }: the block holds one file, so any
// other count is refused; the count is not used.
void parseGeometry(CRecordCursor& cursor, std::vector<EntityStep>& steps)
{
    gEntityKeywords.nextKeyword(cursor);
    char word[WORD_SIZE] = {};
    float count = 0.0f;
    if (recScanf2Checked(cursor, nullptr, "%255s = %f", word, &count) == 2 && count != 1.0f)
    {
        char reason[WORD_SIZE + 64];
        std::snprintf(reason, sizeof reason, "%s %.9g is not the 1 file the block holds", word,
                      double(count));
        refuseValue(cursor.position, reason);
    }
    EntityStep step;
    step.code = GEOMETRY_FILES;
    KeywordTable::readString(cursor, step.text);
    std::string last;
    KeywordTable::readString(cursor, last);
    gEntityKeywords.nextKeyword(cursor);
    steps.push_back(std::move(step));
}

// [searched: ... ] Entity_Data "{" { keyword [value] } "}"
EntityBlock parseBlock(CRecordCursor cursor, bool searchMode)
{
    EntityBlock block;
    if (searchMode)
    {
        int code = gEntityKeywords.nextKeyword(cursor);
        while (code != ENTITY_DATA && code != END_OF_TEXT)
        {
            code = gEntityKeywords.nextKeyword(cursor);
        }
        if (code == END_OF_TEXT)
        {
            return block; // a file without entity data has nothing to add
        }
        gEntityKeywords.nextKeyword(cursor);
    }
    block.found = true;
    for (int code = gEntityKeywords.nextKeyword(cursor); code != END_OF_TEXT && code != CLOSE_BLOCK;
         code = gEntityKeywords.nextKeyword(cursor))
    {
        char word[WORD_SIZE] = {};
        EntityStep step;
        step.code = code;
        switch (code)
        {
        case GEOMETRY_FILES:
            parseGeometry(cursor, block.steps);
            break;
        case DAMAGES:
            gEntityKeywords.nextKeyword(cursor);
            step.read = recScanf2Checked(cursor, nullptr, "%255s = %i", word, &step.value) == 2;
            block.steps.push_back(std::move(step));
            break;
        case RIGID:
            block.steps.push_back(std::move(step));
            break;
        case DESTRUCTION_TYPE:
            step.read = recScanfChecked(cursor, "Destruction_Type", "%d", &step.value) == 1;
            block.steps.push_back(std::move(step));
            break;
        case SURFACE_AUDIO_TYPE:
            if (recScanf(cursor, "%255s;", word) == 1)
            {
                char* semicolon = std::strchr(word, ';');
                if (semicolon != nullptr)
                {
                    *semicolon = '\0';
                }
                step.text = word;
                block.steps.push_back(std::move(step));
            }
            break;
        default:
            break;
        }
    }
    return block;
}

// Entity_Data block | Vehicle_Data "{" { Chassis "=" <chassis file> | keyword } "}"
EntityBlock parseEntityData(CRecordCursor cursor)
{
    const int first = gEntityKeywords.nextKeyword(cursor);
    if (first == ENTITY_DATA)
    {
        return parseBlock(cursor, false);
    }
    EntityBlock block;
    if (first != VEHICLE_DATA)
    {
        return block;
    }
    block.vehicle = true;
    gEntityKeywords.nextKeyword(cursor);
    for (int code = gEntityKeywords.nextKeyword(cursor); code != END_OF_TEXT && code != CLOSE_BLOCK;
         code = gEntityKeywords.nextKeyword(cursor))
    {
        if (code != CHASSIS)
        {
            continue;
        }
        char chassis[WORD_SIZE] = {};
        EntityStep step;
        step.code = CHASSIS;
        step.read = recScanf(cursor, " = %255s", chassis) == 1;
        step.text = chassis;
        const bool read = step.read;
        block.steps.push_back(std::move(step));
        if (!read)
        {
            break; // the entity dies here: nothing after it is done
        }
    }
    return block;
}

ParsedTexts<EntityBlock> gEntityTexts;  // object files' texts
ParsedTexts<EntityBlock> gChassisTexts; // chassis files
EntityBlock parseChassisFile(CRecordCursor cursor) { return parseBlock(cursor, true); }
} // namespace

void CEntity::useGeometry(CRef<CMeshFile> meshFile)
{
    releaseChildren(); // a tree from an earlier geometry block
    geometry = std::move(meshFile);
    CMeshFile* file = geometry.get();
    MeshFrame* lod = file->findFrame("frm-H_LOD1", 0, false);
    if (lod == nullptr)
    {
        buildFromFrame(file->root(), true);
        return;
    }
    buildFromFrame(lod, true);
    if (MeshFrame* hulk = file->findFrame("frm-H_HULK", 0, false))
    {
        applyFrameMeshes(hulk, KILLED_MESH_SET, false, true);
    }
    collisionFrame = file->findFrame("frm-H_COLL", 0, false);
}

bool CEntity::loadGeometry(const std::string& meshName)
{
    CRef<CMeshFile> file;
    if (isPlainRecordName(meshName.c_str()))
    {
        const bool shared = !(options & OPTION_PRIVATE_GEOMETRY) && gNameRegistry != nullptr;
        file = shared ? CMeshFile::loadShared(*gNameRegistry, meshName) : CMeshFile::load(meshName);
    }
    if (!file)
    {
        setAlive(false);
        return false;
    }
    useGeometry(std::move(file)); // a second geometry block replaces the first
    return true;
}

bool CEntity::applyBlock(const EntityBlock& block)
{
    if (!block.found)
    {
        return true;
    }
    // A tree built here holds its spheres already: the other keys leave its geometry alone.
    bool built = false;
    for (const EntityStep& step : block.steps)
    {
        switch (step.code)
        {
        case GEOMETRY_FILES:
            if (!loadGeometry(step.text))
            {
                return false;
            }
            built = true;
            break;
        case DAMAGES:
            hitPoints = step.read ? step.value : hitPoints;
            break;
        case RIGID:
            rigid = 1;
            break;
        case DESTRUCTION_TYPE:
            destructionType = step.read ? step.value : destructionType;
            break;
        case SURFACE_AUDIO_TYPE:
            surfaceSound = gEntitySoundTable.findType(step.text.c_str());
            break;
        default:
            break;
        }
    }
    if (!built)
    {
        computeBoundingSphere();
    }
    return true;
}

bool CEntity::loadChassisFile(const char* chassisName)
{
    if (!isPlainRecordName(chassisName))
    {
        return false;
    }
    uint32_t size = 0;
    const uint8_t* record = loadRecord(chassisName, &size);
    if (record == nullptr)
    {
        noteFailedPart(chassisName);
        return false;
    }
    std::shared_ptr<const EntityBlock> block;
    {
        const CRecordInReading reading(chassisName, record, size);
        block = gChassisTexts.parseOf(CRecordCursor(record, size), parseChassisFile);
    }
    const bool ok = applyBlock(*block);
    releaseRecord(chassisName);
    return ok;
}

bool CEntity::readEntityData(CRecordCursor cursor)
{
    const std::shared_ptr<const EntityBlock> block = gEntityTexts.parseOf(cursor, parseEntityData);
    if (!block->vehicle)
    {
        return applyBlock(*block);
    }
    for (const EntityStep& chassis : block->steps)
    {
        if (!chassis.read || !loadChassisFile(chassis.text.c_str()))
        {
            setAlive(false);
            return false;
        }
    }
    return true;
}
