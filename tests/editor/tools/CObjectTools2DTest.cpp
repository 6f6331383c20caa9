/*
 * Drives the place, move and properties tools of the map view one frame at a time and checks the
 * object's transform, its name and the boxes and dialogs the headless platform records. The move
 * and properties tests put an object into the shared list through place(), hand that list to a
 * tool and then call step() for each frame. Cursor positions are map pixels, which at zoom 2 are
 * half the world x and z, so world (64, 64) is under pixel (32, 32).
 */
#include "editor/tools/CObjectTools2D.h"

#include "core/CEntity.h"
#include "core/CList.h"
#include "editor/EditorGlobals.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"
#include "tests/objects/ObjectTestFiles.h"

#include <gtest/gtest.h>

namespace
{

// A post whose mesh has the string node "NULL_1" and a crate without one, on flat ground at 10.
class ObjectTools2DTest : public CObjectFiles
{
  protected:
    void SetUp() override
    {
        CObjectFiles::SetUp();
        files({{"post.stf", objectFile("Structure_Object", "post.six", "")},
               {"post.six", meshWithFrames({{"NULL_1"}, {"slab", -1, 1.0f}})},
               {"crate.stf", objectFile("Structure_Object", "crate.six", "")},
               {"crate.six", meshWithFrames({{"slab", -1, 1.0f}})}});
        terrain->reset();
    }
    void TearDown() override
    {
        while (CObjectHeader* object = objects.first())
        {
            // Acts on the entry first() has just made current. Removal leaves the object alive, so
            // a release() has to follow.
            objects.removeCurrent();
            object->release();
        }
        terrain->release();
        CObjectFiles::TearDown();
    }

    CObjectHeader* place(const char* file, const CVector3& at)
    {
        CObjectHeader* object = loadObject(file);
        // An ASSERT_ macro can't be used here because the function returns a value; callers assert
        // on the returned pointer instead.
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
        {
            object->setPosition(at);
            objects.append(object);
        }
        return object;
    }

    // One frame of the tool with the cursor on map pixel (x, y) at zoom 2, scroll 0.
    static void step(CTool2D& tool, int x, int y, int left, int right)
    {
        tool.setInput(x, y, left, right);
        tool.apply();
    }

    CTerrain* terrain = new CTerrain();
    CPtrList<CObjectHeader> objects;
};

} // namespace

TEST_F(ObjectTools2DTest, ADroppedObjectOfStringNodesLandsOnTheGridOnTheGround)
{
    const struct
    {
        const char* file;
        CVector3 to;       // the world point let go at
        CVector3 expected; // where the object ends
    } cases[] = {
        {"post.stf", {100.0f, 0.0f, 74.0f}, {96.0f, 10.0f, 64.0f}},
        {"post.stf", {120.0f, 0.0f, 120.0f}, {128.0f, 10.0f, 128.0f}},
        {"crate.stf", {100.0f, 0.0f, 74.0f}, {100.0f, 33.0f, 74.0f}}, // keeps its height
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CObjectHeader* object = place(c.file, {400.0f, 33.0f, 400.0f});
        ASSERT_NE(object, nullptr);
        // A new tool for each case, so no held object carries over.
        CMoveObjectTool tool(terrain, 2, nullptr, &objects);
        step(tool, 203, 198, 1, 0); // within 10 pixels of the object's map point (200, 200)
        ASSERT_EQ(tool.heldObject(), object);
        // The object goes to the cursor itself, without the 3 and 2 pixels by which the pick
        // missed its centre: the crate ends at exactly (100, 74), from pixel (50, 37).
        step(tool, int(c.to.x) / 2, int(c.to.z) / 2, 1, 0);
        step(tool, int(c.to.x) / 2, int(c.to.z) / 2, 0, 0);
        EXPECT_EQ(tool.heldObject(), nullptr);
        const CVector3 at = object->transform.row(3);
        // The post's results fit rounding to the nearest multiple of 32: 100 / 32 = 3.125 gives
        // 96, 74 / 32 = 2.3 gives 64 and 120 / 32 = 3.75 gives 128.
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
        EXPECT_EQ(at.z, c.expected.z);
        // Called only to make the entry current for the removal. The next case starts at the same
        // point and must find no other object there.
        objects.first();
        objects.removeCurrent();
        object->release();
    }
}

TEST_F(ObjectTools2DTest, ThePlaceToolTriesAFileThatDoesNotLoadOnceAndSaysWhy)
{
    CPlaceObjectTool tool(nullptr, 2, nullptr, "nowhere.stf", "");
    for (int frame = 0; frame < 5; ++frame)
    {
        // The left button is down in frames 1 and 3, so neither a further frame nor a second press
        // may add another box.
        step(tool, 32, 32, frame % 2, 0);
    }
    EXPECT_EQ(boxTexts(), std::vector<std::string>{": I can't find the object file nowhere.stf"});
}

TEST_F(ObjectTools2DTest, EachRightClickTurnsTheObjectByPoint523AboutItsUpAxis)
{
    CObjectHeader* object = place("crate.stf", {64.0f, 10.0f, 64.0f});
    ASSERT_NE(object, nullptr);
    CMoveObjectTool tool(terrain, 2, nullptr, &objects);
    for (int i = 0; i < 4; ++i)
    {
        // Right is 1 in two frames running with no release between them, and the tool still treats
        // them as two clicks.
        step(tool, 32, 32, 0, 1); // pick
        step(tool, 32, 32, 0, 1); // turn and let go
        step(tool, 32, 32, 0, 0);
    }
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    static_cast<CEntity*>(object)->getOrientationAngles(yaw, pitch, roll);
    EXPECT_FLOAT_EQ(yaw, 4 * 0.523f);
    // Four turns make 2.092 radians, about 120 degrees, so forward is near (0.87, 0, -0.50). The
    // sign of x pins the direction of the turn, from +z towards +x.
    const CVector3 forward = object->transform.row(2);
    EXPECT_NEAR(forward.x, std::sin(2.092f), 1e-4f);
    EXPECT_NEAR(forward.z, std::cos(2.092f), 1e-4f);
    // The turn must leave the position row untouched, hence the exact comparison.
    EXPECT_EQ(object->transform.row(3), (CVector3{64.0f, 10.0f, 64.0f}));
}

TEST_F(ObjectTools2DTest, ThePropertiesDialogStoresTheLabelOnOkAndNothingOnCancel)
{
    auto* crate = static_cast<CEntity*>(place("crate.stf", {64.0f, 10.0f, 64.0f}));
    ASSERT_NE(crate, nullptr);
    CEditObjectPropertiesTool tool(terrain, 2, &objects);
    ScriptedDialog answer;
    answer.ok = false;
    answer.texts = {{1007, "Ignored"}};
    // Answers are used in the order they are queued: the cancel first, then the OK.
    platform.userInterface().queueDialog(answer);
    answer.ok = true;
    answer.texts = {{1007, "Crate7"}, {1269, "4"}};
    platform.userInterface().queueDialog(answer);
    step(tool, 90, 90, 1, 0); // away from the crate: nothing opens
    EXPECT_TRUE(platform.userInterface().dialogs().empty());
    step(tool, 32, 32, 1, 0);
    EXPECT_STREQ(crate->getMissionName(), "Untitled");
    // The second dialog opens although the left button was not let go after the first.
    step(tool, 32, 32, 1, 0);
    EXPECT_STREQ(crate->getMissionName(), "Crate7");
    EXPECT_EQ(crate->team, 0); // a structure is no actor: its team stays
    ASSERT_EQ(platform.userInterface().dialogs().size(), 2u); // the cancelled one and the other
    const RecordedDialog& shown = platform.userInterface().dialogs()[1];
    EXPECT_EQ(shown.templateId, 157);
    EXPECT_TRUE(shown.ok);
}
