// The object brush and "Place Object" as a user works them: the script loads an object in object
// mode, F8 stands it under the cursor, then the Select brush picks, copies, turns and deletes.
#include "editor/tools/CObjectBrush.h"

#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorMain.h"
#include "editor/map2d/MapView2D.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"
#include "tests/support/CTempFolder.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

struct Snapshot
{
    size_t objects = 0;
    bool carrying = false;
    CVector3 carriedAt;
    CVector3 carriedForward;
    std::string label;
    CVector3 firstAt; // the first object's position
    int32_t team = 0;
    float cash = 0.0f;
    float ground = 0.0f;
    std::string status;
    CVector3 firstForward;
    float firstGround = 0.0f; // the ground under the first object
    bool dialogOpen = false;  // "Place Object" shows
    std::string shownY;       // its Y field
    std::string shownYaw;
    float firstYaw = 0.0f; // the first object's stored edit angle, radians
};

std::string repeat(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        text += line;
    }
    return text;
}

const std::string SETTLE = repeat("frame\n", 60);

struct CObjectBrushTest : testing::Test
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CHeadlessUserInterface& ui = platform.userInterface();
    CTempFolder folder;
    std::string startDirectory = std::filesystem::current_path().string();
    std::vector<Snapshot> shots;

    void SetUp() override
    {
        platform.processes().setRunsPrograms(false);
        std::filesystem::copy(GS_DATA_DIR, folder / "data",
                              std::filesystem::copy_options::recursive);
        ui.setScreenshotWriter(
            [this](const std::string&)
            {
                Snapshot shot;
                CPtrList<CObjectHeader>& objects = gTerrainView->world()->objectList;
                for (CObjectHeader* o = objects.first(); o != nullptr; o = objects.next())
                {
                    ++shot.objects;
                    if (o->isKindOf(CEntity::TAG) && shot.label.empty())
                    {
                        const CEntity* entity = static_cast<CEntity*>(o);
                        shot.label = entity->getMissionName();
                        shot.firstAt = o->transform.row(3);
                        shot.team = entity->team;
                        shot.cash = entity->cash;
                        shot.firstForward = o->transform.row(2);
                        shot.firstGround = gTerrainView->terrain()->groundAt(
                            shot.firstAt.x, 1.0e16f, shot.firstAt.z, nullptr, nullptr, true);
                        float pitch = 0.0f, roll = 0.0f;
                        entity->getOrientationAngles(shot.firstYaw, pitch, roll);
                    }
                }
                shot.carrying = gSelectedObject != nullptr;
                if (gSelectedObject != nullptr)
                {
                    shot.carriedAt = gSelectedObject->transform.row(3);
                    shot.carriedForward = gSelectedObject->transform.row(2);
                    shot.ground = gTerrainView->terrain()->groundAt(
                        shot.carriedAt.x, 1.0e16f, shot.carriedAt.z, nullptr, nullptr, true);
                }
                shot.status = ui.statusTexts().empty() ? "" : ui.statusTexts().back();
                shot.dialogOpen = ui.chrome().dialogs.count(131) == 1;
                EXPECT_EQ(gModelessDialogOpen, shot.dialogOpen ? 1 : 0);
                if (const DialogField* y = ui.dialogField(131, 1237))
                {
                    shot.shownY = y->text;
                    shot.shownYaw = ui.dialogField(131, 1239)->text;
                }
                shots.push_back(shot);
                return true;
            });
    }
    void TearDown() override { std::filesystem::current_path(startDirectory); }

    void run(const std::string& script)
    {
        std::string error;
        ASSERT_TRUE(loadHeadlessScript(script, ui, error)) << error;
        gGameClock.fixedStep = 0.05; // the camera settles the same way each run
        runEditor({folder / "groundsmith", 0});
        gGameClock.fixedStep = 0.0;
        EXPECT_TRUE(ui.scriptProblems().empty());
    }

    // Object mode loads the hut; back in 3D, F8 stands it under the cursor and opens its "Place
    // Object" dialog, where the given lines type and press; then the Select brush is chosen.
    std::string placeHut(const std::string& dialogLines)
    {
        return "frame\nkey F7\nframe\ncommand 40037\nfile " + (folder / "data/objects/hut.stf") +
               "\nframe\nkey F7\nframe\nkey F8\nframe\n" + dialogLines +
               "\nframe\ncommand 40073\n" + SETTLE;
    }
};

// Once the camera has settled the hut's origin shows at about the centre, under the brush.
const std::string CLICK = "move 320 240\nldown 320 240\nframe\nlup 320 240\nframe\n";

} // namespace

TEST_F(CObjectBrushTest, AClickPicksTheObjectAndEachFurtherClickLeavesACopyBehind)
{
    run(placeHut("type 131 1259 Hut 1\ntype 131 1269 3\nbutton 131 1\nframe\nscreenshot refused\n"
                 "type 131 1259 Hut1\ntype 131 1007\nbutton 131 1") +
        "screenshot placed\n" + CLICK + "screenshot picked\n" + CLICK + CLICK + CLICK +
        "screenshot copied\nquit\n");
    // A label with a blank is refused at OK (the link file keeps one word): the dialog stays open
    // and nothing is taken, not even the team.
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_TRUE(shots[0].dialogOpen);
    EXPECT_EQ(shots[0].team, 0);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text.rfind("Please enter another Label. ", 0), 0u);
    shots.erase(shots.begin());
    EXPECT_EQ(shots[0].objects, 1u);
    EXPECT_FALSE(shots[0].carrying);
    EXPECT_EQ(shots[0].label, "Hut1");
    EXPECT_EQ(shots[0].team, 3);
    EXPECT_EQ(shots[0].cash, -1.0f); // an empty "Cash Value" is unset
    EXPECT_TRUE(shots[1].carrying);
    EXPECT_EQ(shots[1].objects, 1u);
    EXPECT_EQ(shots[1].status.rfind("Select - ", 0), 0u) << shots[1].status;
    EXPECT_NE(shots[1].status.find("hut.stf"), std::string::npos) << shots[1].status;
    EXPECT_EQ(shots[2].objects, 4u); // three left behind, the fourth carried
    EXPECT_TRUE(shots[2].carrying);
    EXPECT_FLOAT_EQ(shots[2].carriedAt.y, shots[2].ground); // it stands on the ground
}

TEST_F(CObjectBrushTest, RTurnsAQuarterOncePerPressAndDeleteRemovesTheCarriedObject)
{
    const std::string holdR = "hold 0x13\nframe\nframe\nframe\nrelease 0x13\nframe\n";
    run(placeHut("button 131 2") + CLICK + "screenshot picked\n" + holdR + "screenshot once\n" +
        holdR + "screenshot twice\nhold 0xD3\nframe\nrelease 0xD3\nframe\nscreenshot deleted\n" +
        "quit\n");
    ASSERT_EQ(shots.size(), 4u);
    const CVector3 f0 = shots[0].carriedForward;
    const CVector3 f1 = shots[1].carriedForward;
    const CVector3 f2 = shots[2].carriedForward;
    EXPECT_NEAR(f0.x * f1.x + f0.z * f1.z, 0.0f, 1e-4f);  // a quarter turn
    EXPECT_NEAR(f0.x * f2.x + f0.z * f2.z, -1.0f, 1e-4f); // two in all
    EXPECT_EQ(shots[3].objects, 0u);
    EXPECT_FALSE(shots[3].carrying);
}

TEST_F(CObjectBrushTest, PlaceObjectRefusesAHeightAboveSixHundredAndKeepsTheDialogOpen)
{
    run(placeHut("type 131 1237 700\nbutton 131 1\nframe\nscreenshot refused\n"
                 "type 131 1237 12.5\nbutton 131 1") +
        "screenshot placed\nquit\n");
    ASSERT_EQ(shots.size(), 2u);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes().back().text,
              "The minumum value for Y Position is -100.000.  The mamimum is 600.000.  Please "
              "adjust Y Position");
    EXPECT_TRUE(shots[0].dialogOpen);
    EXPECT_EQ(shots[0].shownY, "600.000"); // the field shows the nearest accepted height
    EXPECT_FALSE(shots[1].dialogOpen);
    EXPECT_FLOAT_EQ(shots[1].firstAt.y, 12.5f);
}

// The dialog's buttons act at once while it stays open, and the 3D view runs on beside it.
TEST_F(CObjectBrushTest, PlaceObjectButtonsMoveAndTurnTheObjectAtOnce)
{
    run(placeHut("type 131 1237 40\nbutton 131 1295\nframe\nscreenshot applied\n"
                 "button 131 1201\nframe\nscreenshot floor\n"
                 "button 131 1202\nframe\nscreenshot quarter\n"
                 "type 131 1239 -45\nbutton 131 42001\nframe\nscreenshot eighth\n"
                 "button 131 1199\nbutton 131 1200\nframe\nscreenshot reset\n"
                 "type 131 1239 200\nbutton 131 42001\nframe\nscreenshot refused") +
        "quit\n");
    ASSERT_EQ(shots.size(), 6u);
    for (const Snapshot& shot : shots)
    {
        EXPECT_TRUE(shot.dialogOpen);
    }
    const CVector3 straight{0.0f, 0.0f, 1.0f};
    EXPECT_FLOAT_EQ(shots[0].firstAt.y, 40.0f); // Apply took the height
    EXPECT_EQ(shots[0].shownYaw, "0.000");
    EXPECT_FLOAT_EQ(shots[1].firstAt.y, shots[1].firstGround); // Set to Floor
    char floor[32];
    std::snprintf(floor, sizeof floor, "%.3f", double(shots[1].firstGround));
    EXPECT_EQ(shots[1].shownY, floor); // the field shows where it went
    const CVector3 quarter = shots[2].firstForward;
    EXPECT_NEAR(quarter.x * straight.x + quarter.z * straight.z, 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(quarter.x), 1.0f, 1e-5f);
    EXPECT_NEAR(shots[2].firstYaw, float(M_PI / 2.0), 1e-5f);
    const CVector3 eighth = shots[3].firstForward; // a quarter, then back an eighth
    EXPECT_NEAR(eighth.x * quarter.x + eighth.z * quarter.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(shots[3].firstYaw, float(M_PI / 4.0), 1e-5f);
    EXPECT_EQ(shots[3].shownYaw, "0.000");             // cleared once applied
    EXPECT_NEAR(shots[4].firstForward.z, 1.0f, 1e-6f); // Reset Rotation
    EXPECT_EQ(shots[4].firstYaw, 0.0f);
    EXPECT_FLOAT_EQ(shots[4].firstAt.y, shots[4].firstGround); // Reset Position: where F8 put it
    EXPECT_NEAR(shots[5].firstForward.z, 1.0f, 1e-6f);         // a yaw of 200 is refused
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, "The minumum value for Yaw is -180.000.  The mamimum is "
                                         "180.000.  Please adjust Yaw");
}

// A right click opens "Place Object" for the carried object, which still follows the brush; the
// brush refuses to pick or delete while it is open; Cancel closes it and lets go of the object.
TEST_F(CObjectBrushTest, PlaceObjectIsModelessAndCancelLetsGoOfTheCarriedObject)
{
    run(placeHut("button 131 2") + CLICK +
        "rdown 320 240\nframe\nrup 320 240\nframe\nscreenshot opened\n"
        "move 639 240\nframe\nframe\nframe\nmove 320 240\nframe\nscreenshot followed\n"
        "hold 0xD3\nframe\nrelease 0xD3\nframe\nbutton 131 2\nframe\nscreenshot cancelled\n"
        "quit\n");
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_TRUE(shots[0].dialogOpen);
    EXPECT_TRUE(shots[0].carrying);
    EXPECT_TRUE(shots[1].carrying);
    EXPECT_GT(shots[1].carriedAt.x - shots[0].carriedAt.x, 1.0f); // it moved on with the brush
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].caption, "Delete Object");
    EXPECT_EQ(ui.messageBoxes()[0].text,
              "Error:  Please close all dialogs before doing this operation.");
    EXPECT_EQ(shots[2].objects, 1u); // kept
    EXPECT_FALSE(shots[2].dialogOpen);
    EXPECT_FALSE(shots[2].carrying);
}

// The 2D Place Object tool puts a copy of object mode's file where the left button is let go.
TEST_F(CObjectBrushTest, ThePlaceToolPutsCopiesOfTheChosenFileOnTheGroundWhereTheButtonGoesUp)
{
    CVector3 expected;
    std::vector<CVector3> placedAt;
    ui.setScreenshotWriter(
        [&](const std::string&)
        {
            expected = {float((40 + gScrollX2D) * gZoom2D), 0.0f,
                        float((30 + gScrollY2D) * gZoom2D)};
            expected.y = gTerrainView->terrain()->groundAt(expected.x, 1.0e16f, expected.z, nullptr,
                                                           nullptr, true);
            CPtrList<CObjectHeader>& objects = gTerrainView->world()->objectList;
            for (CObjectHeader* o = objects.first(); o != nullptr; o = objects.next())
            {
                placedAt.push_back(o->transform.row(3));
            }
            return true;
        });
    run("frame\nkey F7\nframe\ncommand 40037\nfile " + (folder / "data/objects/hut.stf") +
        "\nframe\nkey F7\nframe\nkey Esc\nframe\ncommand 40120\nframe\nmove 40 30\n"
        "ldown 40 30\nframe\nlup 40 30\nframe\nframe\nldown 40 30\nframe\nlup 40 30\nframe\n"
        "screenshot placed\nquit\n");
    ASSERT_EQ(placedAt.size(), 2u);
    for (const CVector3& at : placedAt)
    {
        EXPECT_EQ(at, expected);
    }
}
