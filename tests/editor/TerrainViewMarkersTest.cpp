// What the 3D view draws over the mission's objects, from the stated camera over the sample
// mission: the origin markers, the spawn-point boxes and the brush itself, each compared with the
// same frame drawn without it; and the picking of a point under the pointer.
#include "core/CList.h"
#include "display/CCameraView.h"
#include "display/CameraGlobals.h"
#include "editor/CEditorView.h"
#include "editor/TerrainUtilities.h"
#include "editor/tools/CTerrainBrush.h"
#include "tests/editor/ScriptedEditorRun.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr int FRAMES = 620;
const CVector3 TOWER{2224.0f, 5.0f, 1632.0f}; // the sample's hut
const CVector3 SPAWN{2240.0f, 8.0f, 1640.0f};

struct Frame
{
    std::vector<Rgb> pixels; // 640 x 480
    int brushX = 0, brushY = 0;
    int towerX = 0, towerY = 0;
    std::vector<std::pair<int, int>> origins; // of the drawn objects, on the screen
    int spawnX = 0, spawnY = 0;

    const Rgb& at(int x, int y) const { return pixels[size_t(y * 640 + x)]; }
};

void toScreen(const CVector3& p, int& x, int& y)
{
    float screen[4];
    gCameraView->worldToScreen(screen, p);
    x = int(screen[0]);
    y = int(screen[1]);
}

struct TerrainViewMarkersTest : ScriptedEditorRun
{
    std::vector<Frame> frames;

    void SetUp() override
    {
        ScriptedEditorRun::SetUp();
        platform.userInterface().setScreenshotWriter(
            [this](const std::string&)
            {
                const CSurface& surface = *platform.graphics().shownSurface();
                Frame frame;
                for (int y = 0; y < 480; ++y)
                {
                    for (int x = 0; x < 640; ++x)
                    {
                        frame.pixels.push_back(pixelAt(surface, x, y));
                    }
                }
                toScreen(gTerrainView->currentBrush()->position(), frame.brushX, frame.brushY);
                toScreen(TOWER, frame.towerX, frame.towerY);
                CList<CObjectHeader>& objects = gTerrainView->world()->drawList;
                for (CObjectHeader* o = objects.first(); o != nullptr; o = objects.next())
                {
                    int x = 0, y = 0;
                    toScreen(o->transform.row(3), x, y);
                    frame.origins.push_back({x, y});
                }
                toScreen(SPAWN, frame.spawnX, frame.spawnY);
                frames.push_back(frame);
                return true;
            });
    }

    // The pixels within the square of the given half size around (x, y) that differ.
    static int changedAround(const Frame& a, const Frame& b, int x, int y, int half)
    {
        int changed = 0;
        for (int v = std::max(y - half, 0); v <= std::min(y + half, 479); ++v)
        {
            for (int u = std::max(x - half, 0); u <= std::min(x + half, 639); ++u)
            {
                const Rgb& p = a.at(u, v);
                const Rgb& q = b.at(u, v);
                changed += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
            }
        }
        return changed;
    }
};

bool onScreen(int x, int y) { return x >= 20 && x < 620 && y >= 20 && y < 460; }

} // namespace

// "Obect Origins" marks every object's origin; the Select brush shows the marks without it. At
// this distance a mark is a few pixels (one inside the hut's walls is hidden), and every pixel
// that changes lies at an origin.
TEST_F(TerrainViewMarkersTest, OriginMarkersShowWithTheMenuItemOrTheSelectBrush)
{
    runScript(statedCameraScript(), FRAMES);
    runScript(statedCameraScript("command 40192\n"), FRAMES);
    runScript(statedCameraScript("command 40073\n"), FRAMES);
    ASSERT_EQ(frames.size(), 3u);
    const Frame& plain = frames[0];
    ASSERT_TRUE(onScreen(plain.brushX, plain.brushY));
    for (const Frame* marked : {&frames[1], &frames[2]})
    {
        EXPECT_GE(changedAround(plain, *marked, plain.brushX, plain.brushY, 3), 2);
        std::set<size_t> markedOrigins;
        int changed = 0;
        int strays = 0; // changed pixels far from every origin
        for (int y = 0; y < 480; ++y)
        {
            for (int x = 0; x < 640; ++x)
            {
                const Rgb& p = plain.at(x, y);
                const Rgb& q = marked->at(x, y);
                if (p.r == q.r && p.g == q.g && p.b == q.b)
                {
                    continue;
                }
                ++changed;
                bool near = false;
                for (size_t i = 0; i < plain.origins.size(); ++i)
                {
                    const auto [ox, oy] = plain.origins[i];
                    if (std::abs(ox - x) <= 3 && std::abs(oy - y) <= 3)
                    {
                        markedOrigins.insert(i);
                        near = true;
                    }
                }
                strays += near ? 0 : 1;
            }
        }
        EXPECT_GE(markedOrigins.size(), 3u);
        EXPECT_GT(changed, 0);
        EXPECT_EQ(strays, 0);
    }
}

// A spawn point ("a_spawn.stf") shows a white box ten units wide around it while "Spawn Points"
// is on, which it is at start.
TEST_F(TerrainViewMarkersTest, SpawnPointsShowAWhiteBoxUntilTheMenuItemTurnsThemOff)
{
    const std::filesystem::path data = folder / "data";
    std::ofstream(data / "objects/a_spawn.stf")
        << "Structure_Object\nEntity_Data {\n\tGeometry_Files {\n\t\tFiles = 1\n"
           "\t\t\"brush.six\" 0\n\t}\n}\nStructure_Data {\n}\n";
    std::ifstream in(data / "sample.msa");
    std::string mission((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t lights = mission.find("Light_Object_Header {");
    ASSERT_NE(lights, std::string::npos);
    mission.insert(lights,
                   "Object_Header {\n\tTransform {\n\t\t1.0; 0.0; 0.0;\n\t\t0.0; 1.0; 0.0;\n"
                   "\t\t0.0; 0.0; 1.0;\n\t\t2240.0; 8.0; 1640.0;\n\t}\n"
                   "\tFile: a_spawn.stf\n\tDriver: None\n\tDriver_ID: None\n"
                   "\tName: Start\n\tTeam: 0\n}\n");
    std::ofstream(data / "sample.msa") << mission;
    runScript(statedCameraScript(), FRAMES);
    runScript(statedCameraScript("command 40196\n"), FRAMES);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    const Frame& shown = frames[0];
    const Frame& hidden = frames[1];
    ASSERT_TRUE(onScreen(shown.spawnX, shown.spawnY));
    int white = 0;
    for (int y = shown.spawnY - 60; y <= shown.spawnY + 60; ++y)
    {
        for (int x = shown.spawnX - 60; x <= shown.spawnX + 60; ++x)
        {
            const Rgb& p = shown.at(x, y);
            const Rgb& q = hidden.at(x, y);
            const bool isWhite = p.r >= 240 && p.g >= 240 && p.b >= 240;
            white += isWhite && (q.r != p.r || q.g != p.g || q.b != p.b) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20); // the box's edges
    EXPECT_EQ(changedAround(shown, hidden, 320, 15, 10), 0);
}

// "Cursor Object" shows the brush's model where the brush stands; off, the ground shows there.
TEST_F(TerrainViewMarkersTest, CursorObjectShowsTheBrushModel)
{
    runScript(statedCameraScript(), FRAMES);
    runScript(statedCameraScript("command 40194\n"), FRAMES);
    ASSERT_EQ(frames.size(), 2u);
    const Frame& shown = frames[0];
    ASSERT_TRUE(onScreen(shown.brushX, shown.brushY));
    EXPECT_GT(changedAround(shown, frames[1], shown.brushX, shown.brushY, 6), 10);
    EXPECT_EQ(changedAround(shown, frames[1], 320, 15, 10), 0);
}

// A point counts while it shows at most 20 pixels from the pointer in x and in y; its squared
// pixel distance is what the pickers compare.
TEST_F(TerrainViewMarkersTest, ThePointerPicksAPointWithinTwentyPixels)
{
    std::vector<std::pair<bool, float>> picks;
    bool behind = true;
    platform.userInterface().setScreenshotWriter(
        [&](const std::string&)
        {
            int x = 0, y = 0;
            toScreen(TOWER, x, y);
            for (const auto& [mouseX, mouseY] : std::vector<std::pair<int, int>>{
                     {x, y}, {x - 20, y - 20}, {x + 20, y + 20}, {x + 21, y}, {x, y - 21}})
            {
                gMouseX = mouseX;
                gMouseY = mouseY;
                float distance = -1.0f;
                const bool picked =
                    pickPointNearCursor(TOWER.x, TOWER.y, TOWER.z, 1.0f, *gCameraView, &distance);
                picks.push_back({picked, distance});
            }
            // The camera's own position mirrored through it: behind the camera.
            const CVector3 eye = gCameraView->cameraTransform.row(3);
            const CVector3 back{2.0f * eye.x - TOWER.x, 2.0f * eye.y - TOWER.y,
                                2.0f * eye.z - TOWER.z};
            float distance = -1.0f;
            behind = pickPointNearCursor(back.x, back.y, back.z, 1.0f, *gCameraView, &distance);
            return true;
        });
    runScript(statedCameraScript(), FRAMES);
    EXPECT_EQ(picks,
              (std::vector<std::pair<bool, float>>{
                  {true, 0.0f}, {true, 800.0f}, {true, 800.0f}, {false, -1.0f}, {false, -1.0f}}));
    EXPECT_FALSE(behind);
}
