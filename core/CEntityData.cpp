#include "core/CEntity.h"
#include "core/CNameRegistry.h"
#include "core/CRecord.h"
#include "core/KeywordTable.h"
#include "meshes/CMeshFile.h"
#include "sound/CSurfaceSoundTable.h"

#include <cstring>
#include <string>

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

// Geometry_Files { <word> = <number> "<mesh file>" <word> }
bool CEntity::readGeometry(CRecordCursor& cursor)
{
    gEntityKeywords.nextKeyword(cursor);
    char word[WORD_SIZE] = {};
    float ignored = 0.0f;
    recScanf2(cursor, "%255s = %f", word, &ignored);
    std::string meshName;
    KeywordTable::readString(cursor, meshName);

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
    KeywordTable::readString(cursor, meshName);
    gEntityKeywords.nextKeyword(cursor);
    return true;
}

bool CEntity::readBlock(CRecordCursor& cursor, bool searchMode)
{
    if (searchMode)
    {
        int code = gEntityKeywords.nextKeyword(cursor);
        while (code != ENTITY_DATA && code != END_OF_TEXT)
        {
            code = gEntityKeywords.nextKeyword(cursor);
        }
        if (code == END_OF_TEXT)
        {
            return true; // a file without entity data has nothing to add
        }
        gEntityKeywords.nextKeyword(cursor);
    }
    // A tree built here holds its spheres already: the other keys leave its geometry alone.
    bool built = false;
    for (int code = gEntityKeywords.nextKeyword(cursor); code != END_OF_TEXT && code != CLOSE_BLOCK;
         code = gEntityKeywords.nextKeyword(cursor))
    {
        char word[WORD_SIZE] = {};
        switch (code)
        {
        case GEOMETRY_FILES:
            if (!readGeometry(cursor))
            {
                return false;
            }
            built = true;
            break;
        case DAMAGES:
            gEntityKeywords.nextKeyword(cursor);
            recScanf2(cursor, "%255s = %i", word, &hitPoints);
            break;
        case RIGID:
            rigid = 1;
            break;
        case DESTRUCTION_TYPE:
            recScanf(cursor, "%d", &destructionType);
            break;
        case SURFACE_AUDIO_TYPE:
            if (recScanf(cursor, "%255s;", word) == 1)
            {
                char* semicolon = std::strchr(word, ';');
                if (semicolon != nullptr)
                {
                    *semicolon = '\0';
                }
                surfaceSound = gEntitySoundTable.findType(word);
            }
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
        return false;
    }
    CRecordCursor cursor(record, size);
    const bool ok = readBlock(cursor, true);
    releaseRecord(chassisName);
    return ok;
}

bool CEntity::readEntityData(CRecordCursor cursor)
{
    const int first = gEntityKeywords.nextKeyword(cursor);
    if (first == ENTITY_DATA)
    {
        return readBlock(cursor, false);
    }
    if (first != VEHICLE_DATA)
    {
        return true;
    }
    gEntityKeywords.nextKeyword(cursor);
    for (int code = gEntityKeywords.nextKeyword(cursor); code != END_OF_TEXT && code != CLOSE_BLOCK;
         code = gEntityKeywords.nextKeyword(cursor))
    {
        if (code != CHASSIS)
        {
            continue;
        }
        char chassis[WORD_SIZE] = {};
        if (recScanf(cursor, " = %255s", chassis) != 1 || !loadChassisFile(chassis))
        {
            setAlive(false);
            return false;
        }
    }
    return true;
}
