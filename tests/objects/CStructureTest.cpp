/*
 * Builds structures from small object and mesh files written by the tests and follows them from
 * loading through activation, damage and death to saving. The fixture writes the files and loads
 * the structure. What a death leaves behind depends on the mesh: with a death frame the structure
 * stays in the world, without one it leaves it, and chunk meshes fly off through gUpdateList.
 * Tests that expect chunks therefore set up that list before the structure dies.
 */
#include "objects/CStructure.h"

#include "ObjectTestFiles.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "objects/CScoreBoard.h"
#include "physics/CBoxVolumes.h"
#include "physics/CShapeVolumes.h"
#include "vehicles/CChunk.h"

#include <gtest/gtest.h>

namespace
{
// body under the level-of-detail frame, its dead and its falling twin, and two collision
// frames: a pole and a box.
std::string buildingMesh()
{
    // The first number of an entry is the index of its parent in this list: rubble hangs under
    // entry 2, the death frame, and both collision meshes under entry 4. An entry put in between
    // shifts these numbers.
    return meshWithFrames({
        {"frm-H_LOD1"},
        {"body", 0, 2.0f},
        {"frm-H_DEAD"},
        {"rubble", 2, 1.0f},
        {"frm-H_COLL"},
        {"H_POL1", 4, 0.0f, 3.0f},
        {"H_BOX1", 4, 0.5f},
    });
}

std::string plainMesh() { return meshWithFrames({{"frm-H_LOD1"}, {"body", 0, 2.0f}}); }

class StructureFiles : public CObjectFiles
{
  protected:
    // The structure of the block over the plain hut or, with `building`, over the building
    // with death and collision frames.
    CRef<CStructure>
    structure(const std::string& block, const char* name = "hut.stf", bool building = false)
    {
        // Both meshes are written whichever is used. A second call with the same name replaces the
        // object file, which the test of rebuilding from new bytes needs.
        const char* mesh = building ? "building.six" : "hut.six";
        files({{name, objectFile("Structure_Object", mesh, block)},
               {"hut.six", plainMesh()},
               {"building.six", buildingMesh()}});
        return load<CStructure>(name);
    }
};
} // namespace

TEST_F(StructureFiles, ReadsEveryKeywordOfItsBlock)
{
    CRef<CStructure> s = structure("Structure_Data {\n"
                                   "  Destructible\n"
                                   "  Hit_Points = 250\n"
                                   "  Driveable = 0\n"
                                   "  BSP_Collision\n"
                                   "  Breakaway\n"
                                   "  No_Lightmaps\n"
                                   "  AI_Ignore\n"
                                   "  Explodes\n"
                                   "  Window\n"
                                   "  Breakaway_Sound \"glass.wav\"\n"
                                   "  Death_Sound \"boom.wav\"\n"
                                   "}\n");
    ASSERT_TRUE(s);
    // Two keywords clear a flag that is 1 by default: Destructible clears invulnerable, and
    // No_Lightmaps clears useLightmaps. Hit_Points sets the current and the maximum value
    // together.
    EXPECT_EQ(s->invulnerable, 0);
    EXPECT_EQ(s->hitPoints, 250);
    EXPECT_EQ(s->maxHitPoints, 250);
    // A flag keyword counts by its presence: "= 0" after Driveable is passed over.
    const uint8_t flags[] = {s->driveable, s->bspCollision, s->breakaway,
                             s->aiIgnore,  s->explodes,     s->window};
    for (uint8_t flag : flags)
    {
        EXPECT_EQ(flag, 1);
    }
    EXPECT_EQ(s->useLightmaps, 0);
    EXPECT_STREQ(s->breakawaySound, "glass.wav");
    EXPECT_EQ(s->defaultStructure, 0);
}

// Structures built again from the same file are built as the first was; new bytes of the same
// length give the new values, whatever the one before was given.
TEST_F(StructureFiles, IsBuiltAgainFromTheSameBytesAsTheFirstTime)
{
    // All three blocks have the same length, so the size of the file cannot tell them apart; the
    // third goes back to the first one's bytes, after other values have been loaded in between.
    const struct
    {
        const char* block;
        int32_t hitPoints;
        const char* sound;
    } versions[] = {
        {"Structure_Data {\n  Hit_Points = 250\n  Breakaway_Sound \"glass.wav\"\n}\n", 250,
         "glass.wav"},
        {"Structure_Data {\n  Hit_Points = 150\n  Breakaway_Sound \"grass.wav\"\n}\n", 150,
         "grass.wav"},
        {"Structure_Data {\n  Hit_Points = 250\n  Breakaway_Sound \"glass.wav\"\n}\n", 250,
         "glass.wav"},
    };
    for (const auto& version : versions)
    {
        SCOPED_TRACE(version.block);
        CRef<CStructure> first = structure(version.block);
        ASSERT_TRUE(first);
        // Spoils the first structure, so that a second one sharing its fields, or copied from them
        // as they are now, would show the damage.
        first->hitPoints = 1;
        first->breakawaySound[0] = 'x';
        CRef<CStructure> again = load<CStructure>("hut.stf");
        ASSERT_TRUE(again);
        for (const CRef<CStructure>& s : {first, again})
        {
            // The loop covers the spoiled structure too, so it compares the maximum, which was
            // left alone, and the sound name from its second letter on.
            EXPECT_EQ(s->maxHitPoints, version.hitPoints);
            EXPECT_STREQ(s->breakawaySound + 1, version.sound + 1);
        }
        EXPECT_EQ(again->hitPoints, version.hitPoints);
        EXPECT_STREQ(again->breakawaySound, version.sound);
    }
}

TEST_F(StructureFiles, KeepsItsDefaultsWithoutABlockOrAReadableValue)
{
    // The three ways to give no value: no block at all, a word in place of the number, and the
    // keyword alone. Each leaves the defaults, hit points of 100 included.
    const char* blocks[] = {"", "Structure_Data {\n  Hit_Points = many\n}\n",
                            "Structure_Data {\n  Hit_Points\n}\n"};
    for (const char* block : blocks)
    {
        SCOPED_TRACE(block);
        CRef<CStructure> s = structure(block);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->hitPoints, 100);
        EXPECT_EQ(s->maxHitPoints, 100);
        EXPECT_EQ(s->invulnerable, 1);
        EXPECT_EQ(s->useLightmaps, 1);
        EXPECT_STREQ(s->breakawaySound, "bcactusx.wav");
    }
}

// Hit points that the field cannot hold refuse the file, every time it is loaded: the loader
// names the place and gives no structure. The scan's readings of other numbers stand.
TEST_F(StructureFiles, RefusesHitPointsThatTheFieldCannotHold)
{
    const std::string range = " is out of range: the field holds numbers from -2147483648 to "
                              "2147483647";
    const struct
    {
        // A fraction is cut, so 12.9 reads as 12, and negative values are accepted. 2147483647 is
        // the largest value that fits. 4294967296 is 2 to the power of 32, which would become 0 if
        // it were merely cut to 32 bits.
        const char* value;
        const char* refused; // the text named, or null when the value reads
        int hitPoints;
    } cases[] = {
        {"nan", "nan", 0},     {"-INF", "-INF", 0}, {"4294967296", "4294967296", 0},
        {"12.9", nullptr, 12}, {"-5", nullptr, -5}, {"2147483647", nullptr, 2147483647},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // The second round shows that a refused file is refused again, not served from what the
        // first attempt left.
        for (int load = 0; load < 2; ++load)
        {
            // Without this the texts of earlier loads would still be there, and the comparison
            // below expects exactly one.
            platform.userInterface().clearMessageBoxes();
            CRef<CStructure> s =
                structure(std::string("Structure_Data {\n  Hit_Points = ") + c.value + "\n}\n");
            if (c.refused == nullptr)
            {
                ASSERT_TRUE(s);
                EXPECT_EQ(s->hitPoints, c.hitPoints);
                EXPECT_TRUE(boxTexts().empty());
                continue;
            }
            EXPECT_FALSE(s);
            // The 9 is the line of Hit_Points in the whole file. The keyword is on the second line
            // of its block, so the number rests on objectFile() writing seven lines before the
            // block and changes with that helper.
            EXPECT_EQ(boxTexts(), std::vector<std::string>{
                                      "Loader problem: Missing or damaged file \"hut.stf\"?\n\n"
                                      "hut.stf:9: Hit_Points " +
                                      std::string(c.refused) + range});
        }
    }
}

TEST_F(StructureFiles, CutsALongBreakawaySoundNameToItsField)
{
    CRef<CStructure> s =
        structure("Structure_Data {\n  Breakaway_Sound \"" + std::string(40, 'a') + "\"\n}\n");
    ASSERT_TRUE(s);
    // Of the 40 letters 31 are kept, which leaves room for the closing null.
    EXPECT_EQ(std::string(s->breakawaySound), std::string(31, 'a'));
}

TEST_F(StructureFiles, KnowsTheDefaultStructureByItsFileNameInAnyCase)
{
    CRef<CStructure> s = structure("", "AAEPTWR1.STF");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->defaultStructure, 1);
}

TEST_F(StructureFiles, IsWrittenUnderTheObjectHeaderOfAMission)
{
    CRef<CStructure> s = structure("");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->isHeaderType("Object_Header"));
    EXPECT_FALSE(s->isHeaderType("User_Header"));
}

TEST_F(StructureFiles, BuildsItsCollisionVolumesWhenActivated)
{
    // Without collision frames the structure gets a single oriented box. With them each frame's
    // mesh gives one volume in mesh order, the pole a segment and the box an oriented box.
    // BSP_Collision overrides the frames and gives one fixed box. Breakaway leaves the shapes as
    // they are and only marks them.
    const struct
    {
        const char* block;
        bool collisionFrames;
        std::vector<int> types; // of the root's children
    } cases[] = {
        {"", false, {COrientedBoxVolume::TYPE}},
        {"Structure_Data {\n BSP_Collision\n}\n", true, {CFixedBoxVolume::TYPE}},
        {"", true, {CSegmentVolume::TYPE, COrientedBoxVolume::TYPE}},
        {"Structure_Data {\n Breakaway\n}\n",
         true,
         {CSegmentVolume::TYPE, COrientedBoxVolume::TYPE}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block);
        CRef<CStructure> s = structure(c.block, "hut.stf", c.collisionFrames);
        ASSERT_TRUE(s);
        // The collision tree is looked at only after activation, which is what builds it.
        s->activate();
        ASSERT_TRUE(s->collisionTree);
        std::vector<int> types;
        for (const auto& child : s->collisionTree->children)
        {
            types.push_back(child->getType());
            EXPECT_EQ(child->breakawayFlag, s->breakaway != 0);
        }
        EXPECT_EQ(types, c.types);
        // The root carries the mark as well as its children.
        EXPECT_EQ(s->collisionTree->breakawayFlag, s->breakaway != 0);
        EXPECT_TRUE(s->isActivated());
    }
}

TEST_F(StructureFiles, DiesIntoItsDeadMeshesAndStaysInTheWorld)
{
    CRef<CStructure> s = structure("Structure_Data {\n Destructible\n}\n", "hut.stf", true);
    ASSERT_TRUE(s);
    const CMesh* rubble = s->geometry->findFrame("rubble")->mesh.get();
    s->die();
    EXPECT_TRUE(s->isKilled());
    // Killed and alive are separate: isKilled() tells that the structure was destroyed, isAlive()
    // that it is still part of the world. Here both hold, and the world's count stays at 1.
    EXPECT_TRUE(s->isAlive());
    EXPECT_EQ(gWorldObjects->count, 1);
    ASSERT_NE(s->firstChild, nullptr);
    // The node now draws the mesh from under the death frame.
    EXPECT_EQ(s->firstChild->meshSlots[0], rubble);
}

TEST_F(StructureFiles, CollapsesOutOfTheWorldWithoutDeathFrames)
{
    CRef<CStructure> s = structure("Structure_Data {\n Destructible\n}\n");
    ASSERT_TRUE(s);
    s->die();
    EXPECT_TRUE(s->isKilled());
    // This mesh has no death frame, so nothing is left to show and the structure leaves the world.
    // The reference in s keeps the object readable after that.
    EXPECT_FALSE(s->isAlive());
    EXPECT_EQ(gWorldObjects->count, 0);
}

TEST_F(StructureFiles, IsDestroyedOnlyWhenDestructibleAndNotBreakaway)
{
    // Without a block the structure is invulnerable, so destroy() does nothing. Breakaway also
    // blocks it, even next to Destructible; such a structure goes by a collision instead, as the
    // breakaway test further down shows.
    const struct
    {
        const char* block;
        bool killed;
    } cases[] = {
        {"", false},
        {"Structure_Data {\n Destructible\n Breakaway\n}\n", false},
        {"Structure_Data {\n Destructible\n}\n", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block);
        CRef<CStructure> s = structure(c.block, "hut.stf", true);
        ASSERT_TRUE(s);
        s->destroy(CStructure::DESTROY_SHOW_DEAD);
        EXPECT_EQ(s->isKilled(), c.killed);
    }
}

TEST_F(StructureFiles, AWindowShattersOnABreakawayHit)
{
    CRef<CStructure> s = structure("Structure_Data {\n Window\n}\n", "hut.stf", true);
    ASSERT_TRUE(s);
    // The block has only Window, without Breakaway or Destructible, and a hit is still enough to
    // kill it. The hit vector is kept in killingHitVector.
    s->onCollision(CVector3(), CVector3(0.0f, 0.0f, -3.0f), 1000.0f);
    EXPECT_TRUE(s->isKilled());
    EXPECT_EQ(s->killingHitVector.z, -3.0f);
}

namespace
{
// The chunks the world's update list holds; the list gives its references back when done.
class CUpdateListHolder
{
  public:
    CUpdateListHolder() { gUpdateList = &list; }
    ~CUpdateListHolder()
    {
        // Starts from the front each time, since the item just looked at has left the list. It is
        // removed before its release, so the list never holds a freed object.
        for (CObjectHeader* item = list.first(); item != nullptr; item = list.first())
        {
            list.remove(item);
            item->release();
        }
        gUpdateList = nullptr;
    }
    // The pointers carry no references of their own; they stay good only while the list holds the
    // chunks. The walk uses the list's own cursor, so two walks must not be nested.
    std::vector<CChunk*> chunks()
    {
        std::vector<CChunk*> found;
        for (CObjectHeader* item = list.first(); item != nullptr; item = list.next())
        {
            // The cast relies on chunks being the only objects that these tests bring into the
            // list.
            found.push_back(static_cast<CChunk*>(item));
        }
        return found;
    }
    CList<CObjectHeader> list;
};
} // namespace

TEST_F(StructureFiles, ThrowsItsChunksOutwardsWhenItDies)
{
    CUpdateListHolder updates;
    // Plank and brick hang under entry 3, the chunk frame, and become one chunk each. The death
    // frame has no mesh under it, yet the structure still counts as alive at the end.
    files({{"shed.stf",
            objectFile("Structure_Object", "shed.six", "Structure_Data {\n Destructible\n}\n")},
           {"shed.six", meshWithFrames({{"frm-H_LOD1"},
                                        {"body", 0, 2.0f},
                                        {"frm-H_DEAD"},
                                        {"frm-H_CHUNK"},
                                        {"plank", 3, 0.5f, 2.0f},
                                        {"brick", 3, 0.5f, 0.0f}})}});
    CRef<CStructure> s = load<CStructure>("shed.stf");
    ASSERT_TRUE(s);
    s->die();
    const std::vector<CChunk*> chunks = updates.chunks();
    // Stops here if the number is wrong, because both entries are indexed below.
    ASSERT_EQ(chunks.size(), 2u);
    for (const CChunk* chunk : chunks)
    {
        EXPECT_FLOAT_EQ(chunk->lifetime, 10.0f);
        EXPECT_TRUE(chunk->flying);
        EXPECT_GE(chunk->velocity.x, -4.0f);
        EXPECT_LT(chunk->velocity.x, 4.0f);
        EXPECT_NE(chunk->emitter, nullptr); // smoke behind it
    }
    // The plank sits 2.0 above the structure's origin: 5.0 upwards plus up to 7.5 at random;
    // the brick at the origin flies by the random part alone.
    const CChunk* plank =
        chunks[0]->transform.m[3][1] > chunks[1]->transform.m[3][1] ? chunks[0] : chunks[1];
    // The two are told apart by height, so the test does not depend on the order in which chunks
    // enter the list.
    const CChunk* brick = plank == chunks[0] ? chunks[1] : chunks[0];
    EXPECT_GE(plank->velocity.y, 5.0f);
    EXPECT_LT(plank->velocity.y, 12.5f);
    EXPECT_GE(brick->velocity.y, 0.0f);
    EXPECT_LT(brick->velocity.y, 7.5f);
    EXPECT_TRUE(s->isAlive()); // it stays in the world with its dead meshes
}

TEST_F(StructureFiles, BreaksAwayAsOneTumblingPiece)
{
    CUpdateListHolder updates;
    CRef<CStructure> s = structure("Structure_Data {\n Breakaway\n}\n");
    ASSERT_TRUE(s);
    // The hit points towards negative z with a strength of 2.0, and the piece flies towards
    // positive z.
    s->onCollision(CVector3(), CVector3(0.0f, 0.0f, -1.0f), 2.0f);
    EXPECT_TRUE(s->isKilled());
    EXPECT_FALSE(s->isAlive());
    const std::vector<CChunk*> chunks = updates.chunks();
    ASSERT_EQ(chunks.size(), 1u);
    // A piece that breaks away lasts 3 seconds and trails no smoke, unlike the chunks of a dying
    // structure with their 10 seconds and an emitter.
    EXPECT_FLOAT_EQ(chunks[0]->lifetime, 3.0f);
    EXPECT_EQ(chunks[0]->emitter, nullptr);
    // Up 5 to 10, pushed on by the hit: 0.8 x 2.0 of the impulse against it.
    EXPECT_GE(chunks[0]->velocity.y, 5.0f);
    EXPECT_LT(chunks[0]->velocity.y, 10.0f);
    EXPECT_GE(chunks[0]->velocity.z, 1.6f - 1.0f);
    EXPECT_LT(chunks[0]->velocity.z, 1.6f + 1.0f);
    // It turns about a point 60% up the hut's box of height 4.0.
    EXPECT_FLOAT_EQ(chunks[0]->transform.m[3][1], s->transform.m[3][1] + 2.4f);
    ASSERT_NE(chunks[0]->firstChild, nullptr);
}

TEST_F(StructureFiles, RoundTripsItsSavedState)
{
    CRef<CStructure> s = structure("Structure_Data {\n Driveable\n}\n");
    // Built without the keyword, so a driveable of 1 afterwards can only have come from the save.
    CRef<CStructure> copy = structure("");
    ASSERT_TRUE(s && copy);
    // These values are exact in binary, so the checks can ask for equality after the trip through
    // the file.
    s->lastImpactPoint = CVector3(1.5f, -2.0f, 3.25f);
    s->team = 4;
    ASSERT_TRUE(roundTrip(*s, *copy));
    EXPECT_EQ(copy->driveable, 1);
    EXPECT_EQ(copy->lastImpactPoint.x, 1.5f);
    EXPECT_EQ(copy->lastImpactPoint.y, -2.0f);
    EXPECT_EQ(copy->lastImpactPoint.z, 3.25f);
    EXPECT_EQ(copy->team, 4);
    EXPECT_FALSE(copy->isKilled());
}

TEST_F(StructureFiles, RefusesASaveOfAnotherKind)
{
    CRef<CStructure> s = structure("");
    ASSERT_TRUE(s);
    // load() reports the wrong kind by returning false and leaves the stream for the caller to
    // close.
    FILE* file = streamOf("8\n1\n");
    EXPECT_FALSE(s->load(file));
    std::fclose(file);
}

// A structure saved dead is shown dead again; its kill is not scored a second time.
TEST_F(StructureFiles, ComesBackDeadFromASaveWithoutScoringAgain)
{
    CScoreBoard board;
    board.gameMode = MODE_KILLS;
    CPlayerScore player;
    board.addRecord(player);
    board.local = &player;
    gScoreBoard = &board;

    CRef<CStructure> s = structure("Structure_Data {\n Destructible\n}\n", "hut.stf", true);
    // The copy's own file does not make it destructible, so its death must come from the saved
    // state.
    CRef<CStructure> copy = structure("", "hut.stf", true);
    ASSERT_TRUE(s && copy);
    gViewedObject = s.get();
    // die() is called directly, with no damage before it, so the hit points are brought to 0 by
    // hand.
    s->hitPoints = 0;
    s->die();
    EXPECT_EQ(player.third, 1u); // the viewed object's death
    // The copy becomes the viewed object, so scoring its death would raise the counter to 2.
    // Without this line the check after the load could not notice a second count.
    gViewedObject = copy.get();
    ASSERT_TRUE(roundTrip(*s, *copy));
    EXPECT_TRUE(copy->isKilled());
    EXPECT_EQ(player.third, 1u);
    const CMesh* rubble = copy->geometry->findFrame("rubble")->mesh.get();
    // Being killed is not enough: loading must also have switched the copy to its dead mesh.
    EXPECT_EQ(copy->firstChild->meshSlots[0], rubble);
    // Both globals point at locals of this test and must not outlast them.
    gViewedObject = nullptr;
    gScoreBoard = nullptr;
}
