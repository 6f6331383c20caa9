/*
 * Follows an entity from its object file to its death: building it from text and geometry,
 * refusing bad input, writing and reading mission text and saves, and keeping its place in global
 * lists. The loading tests write small files, go through the object loader or hand text straight
 * to the constructor, then inspect fields, node tree and message boxes. Several tests set globals
 * such as the entity list, mission list or viewed object and must clear them again, since later
 * tests in the same process would see them. Reference counts matter because the entity list holds
 * a reference of its own.
 */
#include "core/CEntity.h"

#include "EntityTestSupport.h"
#include "ObjectTestSupport.h"
#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/CRecordCursor.h"
#include "core/MissionTokens.h"
#include "core/WorldGlobals.h"
#include "meshes/CLight.h"
#include "meshes/CMeshFile.h"
#include "objects/CLightFlare.h"
#include "objects/CSpawnPointList.h"
#include "terrain/CTerrain.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{
CTestEntityBuilder gTankBuilder("Tank_Object");
// The 1 asks for geometry of the entity's own: it is neither taken from the registry nor added to
// it.
CTestEntityBuilder gPrivateBuilder("Private_Object", 1);

const char* const TANK_FILE = "Tank_Object\n"
                              "Entity_Data {\n"
                              "  Geometry_Files {\n"
                              "    Files = 1\n"
                              "    \"tank.six\" 0\n"
                              "  }\n"
                              "  Rigid\n"
                              "  Destruction_Type 3\n"
                              "  Damages {\n"
                              "    Points = 250\n"
                              "  }\n"
                              "}\n";

class CEntityLoad : public CEntityFiles
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up first and taken down last. In between the globals point at
        // members of this fixture, so they must be cleared before it is destroyed.
        CEntityFiles::SetUp();
        gTerrain = &terrain;
        gSpawnPointList = &spawns;
    }
    void TearDown() override
    {
        gTerrain = nullptr;
        gSpawnPointList = nullptr;
        CEntityFiles::TearDown();
    }

    // Gives null both when loading fails and when the object is not an entity, so one ASSERT
    // covers both. The caller owns a reference and must release the entity.
    CEntity* load(const char* path)
    {
        CObjectHeader* object = loadObject(path);
        return object != nullptr && object->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(object)
                                                                   : nullptr;
    }

    CTerrain terrain;
    CSpawnPointList spawns;
};
} // namespace

TEST_F(CEntityLoad, BuildsItsNodeTreeFromTheGeometryFile)
{
    files({{"tank.stf", TANK_FILE}, {"tank.six", tankMeshFile()}});
    CEntity* tank = load("tank.stf");
    ASSERT_NE(tank, nullptr);
    EXPECT_TRUE(tank->isAlive());
    EXPECT_EQ(tank->hitPoints, 250);
    EXPECT_EQ(tank->rigid, 1);
    EXPECT_EQ(tank->destructionType, 3);
    EXPECT_STREQ(tank->getMissionName(), "Untitled");
    EXPECT_EQ(tank->refCount(), 2); // the creator's and the entity list's
    EXPECT_EQ(gWorldObjects->count, 1);

    // The tree comes from frm-H_LOD1: the hull with its turret, and the light frame.
    CHierarchyNode* light = tank->findNode("H_LGTC1", false);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->parent, tank);
    EXPECT_TRUE(light->firstChild->isKindOf(CLightFlare::TAG));
    // The lamp in the geometry also puts one light into the terrain, with its colour scaled to
    // 255: 0.5 * 255 = 127.5.
    ASSERT_EQ(terrain.staticLights.size(), 1u);
    EXPECT_EQ(terrain.staticLights[0].light->red, 127.5f); // the lamp's material, diffuse red 0.5
    EXPECT_EQ(terrain.staticLights[0].light->green, 255.0f);
    CHierarchyNode* hull = tank->findNode("hull", false);
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(hull->firstChild, nullptr);
    EXPECT_STREQ(hull->firstChild->name(), "turret");
    EXPECT_EQ(hull->getBaseMesh()->positions.size(), 8u);

    // The wreck goes into the killed set of the matching node; the collision frame is kept.
    ASSERT_TRUE(tank->geometry);
    const MeshFrame* wreck = tank->geometry->findFrame("wreck", 0, false);
    // The slot points at the geometry's own mesh, not at a copy, so the node relies on the
    // geometry staying alive.
    EXPECT_EQ(hull->meshSlots[KILLED_MESH_SET], wreck->mesh.get());
    EXPECT_EQ(tank->collisionFrame, tank->geometry->findFrame("frm-H_COLL", 0, false));
    EXPECT_GT(tank->localRadius, 2.0f);
    tank->release();
}

// The tree built from a geometry block holds the spheres a fresh computation gives, whatever
// the block holds after it or around it.
TEST_F(CEntityLoad, HoldsTheSphereOfItsTreeAsComputedAfresh)
{
    // The geometry block comes before other values, after one, or twice with different files. The
    // sphere left by loading must match a new computation in each arrangement.
    const char* const files[] = {
        TANK_FILE,
        "Tank_Object\nEntity_Data {\n  Rigid\n  Geometry_Files {\n    Files = 1\n"
        "    \"tank.six\" 0\n  }\n}\n",
        "Tank_Object\nEntity_Data {\n  Geometry_Files {\n    Files = 1\n    \"ring.six\" 0\n  }\n"
        "  Geometry_Files {\n    Files = 1\n    \"tank.six\" 0\n  }\n  Destruction_Type 2\n}\n",
    };
    for (const char* file : files)
    {
        SCOPED_TRACE(file);
        // The local array hides the fixture's method of the same name, so this-> is needed.
        this->files(
            {{"tank.stf", file}, {"tank.six", tankMeshFile()}, {"ring.six", tankMeshFile()}});
        CEntity* tank = load("tank.stf");
        ASSERT_NE(tank, nullptr);
        const CVector3 centre = tank->localCentre;
        const CVector3 world = tank->worldCentre;
        const float radius = tank->localRadius;
        EXPECT_GT(radius, 2.0f);
        tank->computeBoundingSphere();
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would differ here.
        EXPECT_EQ(std::memcmp(&centre, &tank->localCentre, sizeof centre), 0);
        EXPECT_EQ(std::memcmp(&world, &tank->worldCentre, sizeof world), 0);
        EXPECT_EQ(std::memcmp(&radius, &tank->localRadius, sizeof radius), 0);
        tank->release();
    }
}

TEST_F(CEntityLoad, SharesRegisteredGeometryUnlessPrivate)
{
    // Swaps the first word: "Tank_Object" has 11 characters, and the rest of the file is kept.
    const std::string privateFile = std::string("Private_Object") + (TANK_FILE + 11);
    files({{"tank.stf", TANK_FILE}, {"own.stf", privateFile}, {"tank.six", tankMeshFile()}});
    CEntity* a = load("tank.stf");
    CEntity* b = load("tank.stf");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->geometry.get(), b->geometry.get());
    EXPECT_EQ(a->geometry->refCount(), 3); // the registry's and the two entities'
    EXPECT_EQ(registry.count(), 1u);

    CEntity* own = load("own.stf");
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->geometry.get(), a->geometry.get());
    // The one reference is the entity's: private geometry is not registered, so the registry still
    // counts one.
    EXPECT_EQ(own->geometry->refCount(), 1);
    EXPECT_EQ(registry.count(), 1u);
    a->release();
    b->release();
    own->release();
}

TEST_F(CEntityLoad, BuildsFromTheRootFrameWithoutALevelOfDetailFrame)
{
    std::vector<TestMeshObject> objects(3);
    // The numbers are indices into this list: parent, next sibling and first child, with -1 for
    // none. ROOT has body as its first child, and body is followed by frm-H_COLL.
    objects[0] = frameObject("ROOT", -1, -1, 1);
    objects[1] = frameObject("body", 0, 2, -1);
    objects[2] = frameObject("frm-H_COLL", 0, -1, -1);
    files({{"crate.stf", "Tank_Object\nEntity_Data { Geometry_Files { Files = 1\n crate.sbx 0 } }"},
           {"crate.sbx", CMeshFileWriter(false).write({TestMaterial()}, objects)}});
    CEntity* crate = load("crate.stf");
    ASSERT_NE(crate, nullptr);
    EXPECT_STREQ(crate->firstChild->name(), "body");
    EXPECT_STREQ(crate->firstChild->nextSibling->name(), "frm-H_COLL");
    // In a tree built from ROOT, frm-H_COLL becomes an ordinary node and is not taken as the
    // collision frame.
    EXPECT_EQ(crate->collisionFrame, nullptr);
    crate->release();
}

TEST_F(CEntityLoad, ReadsOnlyTheBlocksItKnows)
{
    // 10 is what hitPoints holds when no damage block has been read. An unknown block or commented
    // text is passed over and the entity lives; a geometry or chassis file that is missing, or
    // named with a path, leaves it dead. In the second case the "}" after 250 ends the entity
    // block, so Rigid is not read, and the check for rigid 0 holds there too.
    const struct
    {
        const char* text;
        int hitPoints;
        bool alive;
    } cases[] = {
        {"Tank_Object\nStructure_Data { Damages { Points = 5\n } }", 10, true},
        // A "}" closing the damage block ends the whole entity block.
        {"Tank_Object\nEntity_Data { Damages {\n P = 250\n } Rigid }", 250, true},
        {"Tank_Object\nEntity_Data { // Damages {\n P = 250\n }", 10, true},
        {"Tank_Object\nEntity_Data { Geometry_Files { Files = 1\n missing.six 0 } }", 10, false},
        // Geometry is named by plain record names only.
        {"Tank_Object\nEntity_Data { Geometry_Files { Files = 1\n ../tank.six 0 } }", 10, false},
        {"Tank_Object\nVehicle_Data { Chassis = chassis.txt\n }", 77, true},
        {"Tank_Object\nVehicle_Data { Chassis = nothing.txt\n }", 10, false},
        {"Tank_Object\nVehicle_Data { Chassis = sub/chassis.txt\n }", 10, false},
    };
    files({{"chassis.txt", "// no header\nEntity_Data { Damages { P = 77\n } }"},
           {"tank.six", tankMeshFile()}});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text));
        // The constructor expects the cursor behind the object word, so that word is skipped here.
        recScanf(cursor, "%*s");
        CEntity* entity = new CEntity("thing.stf", &cursor, 0);
        EXPECT_EQ(entity->hitPoints, c.hitPoints);
        EXPECT_EQ(entity->isAlive(), c.alive);
        EXPECT_EQ(entity->rigid, 0);
        entity->release();
    }
}

// A number of the entity data that its field cannot hold refuses the object file, or the chassis
// file that holds it: the loader names the place and gives no entity, and the entity leaves the
// entity list. The geometry block holds one file, so another count is refused too.
TEST_F(CEntityLoad, RefusesNumbersThatTheirFieldsCannotHold)
{
    const std::string integers = " is out of range: the field holds numbers from -2147483648 to "
                                 "2147483647";
    const struct
    {
        std::string was; // the tank file's text, and what replaces it
        std::string now;
        std::string refusal;
    } cases[] = {
        {"Files = 1", "Files = 1000000",
         "tank.stf:4: Files 1000000 is not the 1 file the block holds"},
        {"Files = 1", "Files = -1", "tank.stf:4: Files -1 is not the 1 file the block holds"},
        {"Files = 1", "Files = nan",
         "tank.stf:4: Files nan is out of range: the field holds numbers from -3.40282e+38 to "
         "3.40282e+38"},
        {"Points = 250", "Points = 99999999999", "tank.stf:10: Points 99999999999" + integers},
        {"Destruction_Type 3", "Destruction_Type inf",
         "tank.stf:8: Destruction_Type inf" + integers},
        {TANK_FILE, "Tank_Object\nVehicle_Data {\n  Chassis = chassis.txt\n}\n",
         "chassis.txt:3: P nan" + integers},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.now);
        std::string text = TANK_FILE;
        text.replace(text.find(c.was), c.was.size(), c.now);
        files({{"tank.stf", text},
               {"tank.six", tankMeshFile()},
               {"chassis.txt", "Entity_Data {\n  Damages {\n P = nan\n }\n}\n"}});
        for (int load = 0; load < 2; ++load) // the same bytes are refused again
        {
            // Boxes are cleared on each pass, so the comparison below demands exactly one message
            // from this load.
            platform.userInterface().clearMessageBoxes();
            EXPECT_EQ(this->load("tank.stf"), nullptr);
            EXPECT_EQ(boxTexts(),
                      std::vector<std::string>{
                          "Loader problem: Missing or damaged file \"tank.stf\"?\n\n" + c.refusal});
            // An entity is listed from its construction on, so a refused one has to be taken out
            // again.
            EXPECT_EQ(gWorldObjects->count, 0);
        }
    }
}

// Entities built again from the same text are built as the first was, each with a tree of its
// own; new bytes of the same length, in the object text or in its chassis file, give the new
// values, and a geometry file gone since makes the entity die as a first build does.
TEST_F(CEntityLoad, AnEntityBuiltAgainFromTheSameTextIsBuiltAsTheFirst)
{
    // Calls the constructor directly, so a dead entity can be inspected too. adopt takes over the
    // creator's reference, which is why no release follows.
    const auto build = [](const std::string& text, uint32_t flag)
    {
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        recScanf(cursor, "%*s");
        return CRef<CEntity>::adopt(new CEntity("thing.stf", &cursor, flag));
    };
    const std::string tank = TANK_FILE;
    std::string lighter = tank;
    // 250 becomes 150 and the length stays the same, so the two texts can be told apart by content
    // but not by size.
    lighter.replace(lighter.find("250"), 3, "150");
    files({{"tank.six", tankMeshFile()},
           {"chassis.txt", "Entity_Data { Rigid Damages {\n P = 77\n } }"}});
    const CRef<CEntity> first = build(tank, 0);
    const CRef<CEntity> again = build(tank, 0);
    for (const CRef<CEntity>& entity : {first, again})
    {
        EXPECT_TRUE(entity->isAlive());
        EXPECT_EQ(entity->hitPoints, 250);
        EXPECT_EQ(entity->rigid, 1);
        EXPECT_EQ(entity->destructionType, 3);
        ASSERT_NE(entity->findNode("turret", false), nullptr);
    }
    EXPECT_NE(first->findNode("turret", false), again->findNode("turret", false));
    EXPECT_EQ(first->geometry.get(), again->geometry.get());
    EXPECT_EQ(build(lighter, 0)->hitPoints, 150);

    const std::string vehicle = "Tank_Object\nVehicle_Data { Chassis = chassis.txt\n }";
    EXPECT_EQ(build(vehicle, 0)->hitPoints, 77);
    // The file system is shut down before chassis.txt is replaced. 66 is as long as 77, so though
    // Rigid stays, the new value must come from the new bytes.
    shutdownFileSystem();
    files({{"chassis.txt", "Entity_Data { Rigid Damages {\n P = 66\n } }"}});
    const CRef<CEntity> rebuilt = build(vehicle, 0);
    EXPECT_EQ(rebuilt->hitPoints, 66);
    EXPECT_EQ(rebuilt->rigid, 1);

    // Its own copy of the geometry must be read: with the file gone, the entity dies.
    std::filesystem::remove(folder / "tank.six");
    shutdownFileSystem();
    files({});
    // Flag 1 demands geometry of its own, which cannot be read any more, although the entities
    // above still hold a loaded copy. Reading stops there, so Rigid and Points, which come later
    // in the text, keep their defaults 0 and 10.
    const CRef<CEntity> own = build(tank, 1);
    EXPECT_FALSE(own->isAlive());
    EXPECT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(own->hitPoints, 10);
    EXPECT_EQ(own->rigid, 0);
}

TEST(CEntity, WritesItsMissionText)
{
    CEntity* entity = new CEntity("tree.stf", nullptr, 0);
    entity->team = 2;
    // The qualified call runs the base version instead of the override and gives the header part
    // that precedes the entity's own lines.
    const std::string head = writtenText([&](FILE* f) { entity->CObjectHeader::writeText(f); });
    EXPECT_EQ(writtenText([&](FILE* f) { entity->writeText(f); }),
              head + "\tDriver: None\n\tDriver_ID: None\n\tName: Untitled\n\tTeam: 2\n");
    // Before these are set neither line is written. Each then adds its own line with six decimals,
    // after the team.
    entity->cash = 1500.0f;
    entity->driverCash = 20.5f;
    entity->setMissionName("Gate keeper");
    EXPECT_EQ(writtenText([&](FILE* f) { entity->writeText(f); }),
              head + "\tDriver: None\n\tDriver_ID: None\n\tName: Gate keeper\n\tTeam: 2\n"
                     "\tCash: 1500.000000\n\tDriver_Cash: 20.500000\n");
    entity->release();
}

TEST(CEntity, CapsTheMissionNameAt255Characters)
{
    CEntity* entity = new CEntity("tree.stf", nullptr, 0);
    const std::string longName(300, 'n');
    entity->setMissionName(longName.c_str());
    EXPECT_EQ(std::string(entity->getMissionName()), longName.substr(0, 255));
    entity->release();
}

TEST(CEntity, SavesAndLoadsEveryField)
{
    CEntity* saved = new CEntity("tank.stf", nullptr, 0);
    saved->aiMeshNode = 17;
    saved->reservedInteger = 4;
    saved->team = 3;
    saved->previousTeam = 1;
    saved->stateFlags = CEntity::KILLED | CEntity::ACTIVATED | 0x4;
    saved->options = CEntity::OPTION_MOBILE;
    saved->rigidBodyOrigin = {0.25f, -1.5f, 2.0f};
    saved->hitPoints = 33;
    saved->transform.setRow(3, {100.0f, 5.0f, -20.0f});

    FILE* stream = std::tmpfile();
    ASSERT_TRUE(saved->save(stream));
    // The same stream is written and then read, so it must be rewound in between. The loading
    // entity starts under another name, which shows that the record replaces it.
    std::rewind(stream);
    CEntity* loaded = new CEntity("other.stf", nullptr, 0);
    ASSERT_TRUE(loaded->load(stream));
    std::fclose(stream);
    EXPECT_EQ(loaded->aiMeshNode, 17);
    EXPECT_EQ(loaded->reservedInteger, 4);
    EXPECT_EQ(loaded->team, 3);
    EXPECT_EQ(loaded->previousTeam, 1);
    EXPECT_EQ(loaded->stateFlags, CEntity::KILLED | 0x4); // loading clears the activated flag
    EXPECT_EQ(loaded->options, CEntity::OPTION_MOBILE);
    EXPECT_EQ(loaded->rigidBodyOrigin, saved->rigidBodyOrigin);
    EXPECT_EQ(loaded->hitPoints, 33);
    EXPECT_EQ(loaded->transform, saved->transform);
    EXPECT_STREQ(loaded->name(), "tank.stf");

    // The record ends after three numbers, and load must report that rather than accept a partly
    // filled entity.
    FILE* truncated = streamOf("17\n4\n3\n");
    EXPECT_FALSE(loaded->load(truncated));
    std::fclose(truncated);
    saved->release();
    loaded->release();
}

TEST(CEntity, LeavesTheEntityListWhenItDies)
{
    gWorldObjects = new CEntityList();
    // With gWorldObjects set, an entity enters the list when built, newest first, and the list
    // takes a second reference to it.
    CEntity* a = new CEntity("a.stf", nullptr, 0);
    CEntity* b = new CEntity("b.stf", nullptr, 0);
    EXPECT_EQ(gWorldObjects->count, 2);
    EXPECT_EQ(gWorldObjects->first->entity, b);
    EXPECT_EQ(a->refCount(), 2);

    // Dying takes the entity off the list and drops the list's reference, so 2 becomes 1 and b is
    // left as the sole entry, both first and last.
    a->destroy(0);
    EXPECT_FALSE(a->isAlive());
    EXPECT_EQ(a->stateFlags & CEntity::KILLED, CEntity::KILLED);
    EXPECT_EQ(gWorldObjects->count, 1);
    EXPECT_EQ(gWorldObjects->first, gWorldObjects->last);
    EXPECT_EQ(a->refCount(), 1);
    a->die(); // no longer listed: only the flags
    EXPECT_EQ(gWorldObjects->count, 1);

    // A dead entity is never credited, and a credited one that dies is dropped.
    b->setKillCredit(a);
    EXPECT_EQ(b->getKillCredit(), nullptr);
    CEntity* c = new CEntity("c.stf", nullptr, 0);
    b->setKillCredit(c);
    EXPECT_EQ(b->getKillCredit(), c);
    c->die();
    EXPECT_EQ(b->getKillCredit(), nullptr);
    // The creator's reference is the last one: neither the list nor the kill credit holds c any
    // longer.
    EXPECT_EQ(c->refCount(), 1);

    EXPECT_TRUE(b->checkDestroyed());
    EXPECT_FALSE(b->checkDestroyed());
    a->release();
    b->release();
    c->release();
    // The global is cleared as well, so that entities built by later tests do not register with a
    // list that is gone.
    gWorldObjects->release();
    gWorldObjects = nullptr;
}

TEST(CEntity, SavesReferencesAsPositionsInTheMissionList)
{
    CPtrList<CObjectHeader> mission;
    gMissionObjects = &mission;
    CEntity* a = new CEntity("a.stf", nullptr, 0);
    CEntity* b = new CEntity("b.stf", nullptr, 0);
    CEntity* outsider = new CEntity("c.stf", nullptr, 0);
    CObjectHeader* scenery = new CObjectHeader("rock.stf");
    mission.append(a);
    mission.append(scenery);
    mission.append(b);
    mission.first();
    mission.next(); // the cursor stands on the scenery

    FILE* stream = std::tmpfile();
    // A reference is saved as a position in the mission list: b is 2 and a is 0. The outsider is
    // not in the list and null has no place, so neither reads back as an entity. The nullptr is
    // cast to give the braced list one element type.
    for (CEntity* entity : {b, a, outsider, static_cast<CEntity*>(nullptr)})
    {
        ASSERT_TRUE(saveEntityRef(stream, entity, false));
    }
    // Saving and loading must leave the list's cursor where it was, or a caller walking the same
    // list would lose its place.
    EXPECT_EQ(mission.current(), scenery);
    // Positions written by hand: 1 is the scenery and 9 lies beyond the three entries.
    writeInt(stream, 1);
    writeInt(stream, 9);
    std::rewind(stream);
    EXPECT_EQ(loadEntityRef(stream, false), b);
    EXPECT_EQ(loadEntityRef(stream, false), a);
    EXPECT_EQ(loadEntityRef(stream, false), nullptr);
    EXPECT_EQ(loadEntityIndex(stream, false), -1);
    EXPECT_EQ(loadEntityRef(stream, false), nullptr); // the scenery is no entity
    EXPECT_EQ(loadEntityRef(stream, false), nullptr); // beyond the end
    EXPECT_EQ(loadEntityIndex(stream, false), -1);    // nothing left to read
    EXPECT_EQ(mission.current(), scenery);
    std::fclose(stream);

    mission.removeAll();
    EXPECT_EQ(entityFromIndex(0), nullptr);
    gMissionObjects = nullptr;
    for (CObjectHeader* object : {static_cast<CObjectHeader*>(a), static_cast<CObjectHeader*>(b),
                                  static_cast<CObjectHeader*>(outsider), scenery})
    {
        object->release();
    }
}

TEST(CEntity, ColoursItsLabelByTeam)
{
    CEntity* entity = new CEntity("tank.stf", nullptr, 0);
    // In team play an entity on the viewed object's side gets a colour of its own; without a
    // viewed object the plain team colour returns. Here the entity is itself the viewed one, so
    // the sides match.
    EXPECT_EQ(entity->labelColour(), 0xFF00BF00u);
    entity->team = 1;
    EXPECT_EQ(entity->labelColour(), 0xFFEF0000u);
    CGameConfig config;
    config.teamPlay = true;
    gGameConfig = &config;
    gViewedObject = entity;
    EXPECT_EQ(entity->labelColour(), 0xFF2F2FFFu);
    gViewedObject = nullptr;
    EXPECT_EQ(entity->labelColour(), 0xFFEF0000u);
    // config is a local, so the global must let go of it before the test ends.
    gGameConfig = nullptr;
    entity->release();
}

TEST(CEntity, EstimatesTheVelocityOfTheViewedObject)
{
    // The clock is declared before the platform that uses it, so it is destroyed after it.
    CManualClock clock;
    CHeadlessPlatform platform;
    platform.useClock(clock);
    CPlatformScope scope(platform);
    gGameClock.reset();
    CEntity* entity = new CEntity("car.stf", nullptr, 0);
    entity->options |= CEntity::OPTION_MOBILE;
    entity->activate();
    EXPECT_TRUE(entity->isActivated());
    gViewedObject = entity;

    // Clock and update are given the same half second. Moving 5 units in it gives a velocity of
    // 10, and the rise from 0 to 10 in that time gives an acceleration of 20.
    clock.advance(500);
    gGameClock.tick(true);
    entity->setPosition({5.0f, 0.0f, 0.0f});
    entity->update(0.5f);
    EXPECT_NEAR(entity->estimatedVelocity.x, 10.0f, 1e-3);
    EXPECT_NEAR(entity->estimatedAcceleration.x, 20.0f, 1e-2);
    entity->update(0.0f); // no time has passed: no new sample
    EXPECT_NEAR(entity->estimatedVelocity.x, 10.0f, 1e-3);
    gViewedObject = nullptr;
    entity->release();
}

TEST_F(CEntityLoad, ReadsBackItsMissionTextAsTheMissionReaderDoes)
{
    files({{"tank.stf", TANK_FILE}, {"tank.six", tankMeshFile()}});
    CEntity* placed = load("tank.stf");
    ASSERT_NE(placed, nullptr);
    placed->transform.setEuler(0.75f, 0.0f, 0.0f, {120.5f, 4.0f, -33.25f});
    placed->setMissionName("Tank_Alpha");
    placed->team = 2;
    placed->cash = 300.0f;
    const std::string text = writtenText([&](FILE* f) { placed->writeText(f); });

    // The header block restores placement and file; the value lines follow as "Key: value".
    FILE* in = streamOf(text);
    // readText takes the header block off the stream, so the token loop starts at the Driver line.
    // That loop reads one token for each value, which is why the mission name above is a single
    // word.
    CObjectHeader header(nullptr);
    ASSERT_TRUE(header.readText(in));
    char token[TOKEN_CAPACITY];
    std::vector<std::string> pairs;
    while (readToken(in, token))
    {
        char value[TOKEN_CAPACITY];
        ASSERT_TRUE(readToken(in, value)) << token;
        // The colon is part of the key's token, so joining the two gives "Driver:None".
        // Driver_Cash does not appear because it was not set.
        pairs.push_back(std::string(token) + value);
    }
    std::fclose(in);
    EXPECT_EQ(pairs, (std::vector<std::string>{"Driver:None", "Driver_ID:None", "Name:Tank_Alpha",
                                               "Team:2", "Cash:300.000000"}));

    CEntity* loaded = load(header.name());
    ASSERT_NE(loaded, nullptr);
    // The object file gives the entity its shape and values, while the placement comes from the
    // mission text. The numbers went through decimal text, hence the small tolerance.
    loaded->transform = header.transform;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_NEAR(loaded->transform.m[row][column], placed->transform.m[row][column], 1e-6);
        }
    }
    placed->release();
    loaded->release();
}

TEST(CEntity, KeepsSixteenCharacterNamesTerminated)
{
    CEntity* entity = new CEntity("abcdefghijklmnopqrstu.stf", nullptr, 0);
    // The name is cut to 16 characters and must still end there, while fileName keeps the whole
    // text. An entity built without a name then loads exactly the short one.
    EXPECT_STREQ(entity->name(), "abcdefghijklmnop");
    EXPECT_STREQ(entity->fileName.get(), "abcdefghijklmnopqrstu.stf");
    FILE* stream = std::tmpfile();
    entity->save(stream);
    std::rewind(stream);
    CEntity* loaded = new CEntity(nullptr, nullptr, 0);
    ASSERT_TRUE(loaded->load(stream));
    std::fclose(stream);
    EXPECT_STREQ(loaded->name(), "abcdefghijklmnop");
    entity->release();
    loaded->release();
}
