/*
 * Checks that a car's body shows its own paint texture, that repainting swaps it, and that hits
 * scratch it. The fixture publishes a display manager through gDisplayManager, and painted()
 * writes a small vehicle whose body mesh uses red.tga and loads it, so the manager must be in
 * place before the first car. Tests then compare three views of the paint: the index kept on the
 * car, the index in the body's material, and the manager's texture record. The scratch tests go
 * one step further and count changed pixels.
 */
#include "DrivenCarFiles.h"
#include "display/CDisplayManager.h"
#include "meshes/CMesh.h"
#include "terrain/SegmentHit.h"
#include "tests/display/DisplayTestSupport.h"
#include "weapons/CLightBullet.h"

#include <gtest/gtest.h>

namespace
{
// Paint shows through where the damage image overlays it: alpha at most 128.
uint32_t red(int, int) { return 0x80FF0000u; }
uint32_t blue(int, int) { return 0x800000FFu; }
// Opaque, and the one image here with green in it: red and blue both have a zero green byte, so a
// non-zero one marks a scratched pixel.
uint32_t white(int, int) { return 0xFFFFFFFFu; }

// Cars whose body shows "red.tga" and whose chassis names a stock paint, drawn through a display
// manager that also knows "blue.tga" and the damage image.
class CarPaint : public DrivenCar
{
  protected:
    void SetUp() override
    {
        // The base fixture goes first, since the manager is built on the platform's graphics.
        DrivenCar::SetUp();
        manager = std::make_unique<CDisplayManager>(platform.graphics());
        gDisplayManager = manager.get();
    }
    void TearDown() override
    {
        // The manager itself lives until the fixture is destroyed, so only the global is cleared
        // here.
        gDisplayManager = nullptr;
        DrivenCar::TearDown();
    }
    CRef<CCar> painted(const char* stock, const char* paint = nullptr)
    {
        const std::string mesh = "painted" + std::to_string(meshes++) + ".six";
        std::string vehicle = "Vehicle_Object\nVehicle_Data {\n Chassis = paint.cdf\n";
        // Without a paint the key is left out altogether, so the car keeps its stock paint.
        if (paint != nullptr)
        {
            vehicle += std::string(" Paint = ") + paint + "\n";
        }
        // The names chain the files together: the vdf names the cdf, which names the mesh and the
        // stock paint. The mesh shows red.tga whatever stock is, so a stock of "absent.tga"
        // matches nothing on the body. Each call rewrites paint.vdf, so the car has to be loaded
        // before the next call.
        files({{"paint.vdf", vehicle + "}\n"},
               {"paint.cdf", "Entity_Data {\n  Geometry_Files {\n    Files = 1\n    \"" + mesh +
                                 "\" 0\n  }\n}\nChassis_Data {\n Stock_Paint = " + stock +
                                 "\n Wheels {\n  wheel.six none\n }\n}\n"},
               {mesh, drivencar::drivingCarMesh(false, "red.tga")},
               {"wheel.six", drivencar::drivingWheelMesh()},
               {"red.tga", makeTga(64, 64, TgaOptions(), red)},
               {"blue.tga", makeTga(64, 64, TgaOptions(), blue)},
               {"paintdmg.tga", makeTga(8, 8, TgaOptions(), white)}});
        return load<CCar>("paint.vdf");
    }
    // Reads the first face only and expects a BDY node with a mesh; at(0) throws if that mesh has
    // no faces.
    static int32_t bodyTexture(CCar& car)
    {
        CHierarchyNode* body = car.findNode("BDY", true);
        return body->getCurrentMesh()->faces.at(0).material->textures[MATERIAL_BASE_SLOT];
    }
    int32_t indexOf(const char* name) const { return manager->findTexture(name, 0, 0); }

    std::unique_ptr<CDisplayManager> manager;
    int meshes = 0; // each car gets a mesh of its own name: meshes are shared by name
};

TEST_F(CarPaint, TheStockPaintIsTheCarsOwnTexture)
{
    CRef<CCar> car = painted("red.tga");
    ASSERT_TRUE(car);
    // A negative index means no paint, and must not reach texture() below.
    ASSERT_GE(car->paintTexture, 0);
    EXPECT_EQ(bodyTexture(*car), car->paintTexture);
    EXPECT_EQ(manager->texture(car->paintTexture)->owner, reinterpret_cast<uintptr_t>(car.get()));
}

TEST_F(CarPaint, APaintKeyRepaintsTheBodyAndTheNameFollows)
{
    CRef<CCar> car = painted("red.tga", "blue.tga");
    ASSERT_TRUE(car);
    EXPECT_STREQ(car->stockPaint, "blue.tga");
    const int32_t paint = car->paintTexture;
    ASSERT_GE(paint, 0);
    EXPECT_EQ(bodyTexture(*car), paint);
    EXPECT_EQ(manager->texture(paint)->owner, reinterpret_cast<uintptr_t>(car.get()));
    EXPECT_EQ(indexOf("red.tga"), 0); // shared again
    EXPECT_EQ(manager->texture(0)->owner, 0u);
}

TEST_F(CarPaint, AMissingPaintFileChangesNothing)
{
    CRef<CCar> car = painted("red.tga");
    ASSERT_TRUE(car);
    const int32_t before = car->paintTexture;
    EXPECT_FALSE(car->applyPaintJob("gone.tga"));
    EXPECT_STREQ(car->stockPaint, "red.tga");
    EXPECT_EQ(car->paintTexture, before);
    EXPECT_EQ(bodyTexture(*car), before);
}

TEST_F(CarPaint, AStockPaintThatIsNoTextureIsReportedAndRetexturesNothing)
{
    CRef<CCar> car = painted("absent.tga");
    ASSERT_TRUE(car);
    EXPECT_EQ(car->paintTexture, -1);
    // Drops whatever loading reported, so the single box counted below comes from applyPaintJob.
    platform.userInterface().clearMessageBoxes();
    const int32_t body = bodyTexture(*car);
    // Succeeds although the body keeps its texture: the new paint is still recorded in
    // paintTexture.
    EXPECT_TRUE(car->applyPaintJob("blue.tga"));
    ASSERT_EQ(platform.userInterface().messageBoxes().size(), 1u);
    EXPECT_EQ(platform.userInterface().messageBoxes()[0].text,
              "The stock paintjob absent.tga listed in\nthe CDF file for paint.vdf is not correct");
    EXPECT_EQ(bodyTexture(*car), body);
    EXPECT_EQ(manager->texture(car->paintTexture)->name, std::string("blue.tga"));
    platform.userInterface().clearMessageBoxes();
}

TEST_F(CarPaint, TheSaveRecordCarriesThePaintJob)
{
    CRef<CCar> from = painted("red.tga", "blue.tga");
    // Loaded without a Paint key, so blue.tga can reach this car only through the record.
    CRef<CCar> to = painted("red.tga");
    ASSERT_TRUE(from && to);
    ASSERT_TRUE(roundTrip(*from, *to));
    EXPECT_STREQ(to->stockPaint, "blue.tga");
    EXPECT_EQ(bodyTexture(*to), to->paintTexture);
    EXPECT_EQ(manager->texture(to->paintTexture)->name, std::string("blue.tga"));
}

TEST_F(CarPaint, AHitOnTheBodyScratchesThePaintAndAMissDoesNot)
{
    CRef<CCar> car = painted("red.tga");
    ASSERT_TRUE(car);
    CHierarchyNode* body = car->findNode("BDY", true);
    // The miss has to come first: pixels is still null here, and the hit below fills it.
    car->applyPaintDamage(CVector3(0.0f, 10.0f, 0.0f), CVector3(0.0f, 1.0f, 0.0f), body);
    CTexture* paint = manager->texture(car->paintTexture);
    EXPECT_EQ(paint->pixels, nullptr); // a miss reads nothing
    car->applyPaintDamage(CVector3(0.3f, 1.4f, 0.5f), CVector3(0.0f, 1.0f, 0.0f), body);
    ASSERT_NE(paint->pixels, nullptr);
    int scratched = 0;
    for (int i = 0; i < paint->width * paint->height; ++i)
    {
        scratched += paint->pixels[4 * i + 1] != 0 ? 1 : 0; // green shows where white overlays red
    }
    // A mark cut off at the texture's edge would count fewer.
    EXPECT_EQ(scratched, 64); // the whole 8 x 8 damage image, well inside the texture
}

// A bullet that strikes the car's textured body scars the paint at the hit's texture coordinate;
// one that names no mesh scars nothing.
TEST_F(CarPaint, ABulletHitScarsThePaintWhereItStruck)
{
    for (const bool onMesh : {false, true})
    {
        SCOPED_TRACE(onMesh);
        CRef<CCar> car = painted("red.tga");
        ASSERT_TRUE(car);
        CRef<CProjectile> bullet =
            CRef<CProjectile>::adopt(new CLightBullet(nullptr, 200.0f, 1.5f, 12.0f, false));
        bullet->velocity = {0.0f, -200.0f, 0.0f}; // head on: no glance
        SegmentHit hit;
        hit.object = car.get();
        hit.node = car->findNode("BDY", true);
        // The mesh is the only difference between the two rounds; node, point and coordinates stay
        // the same.
        hit.mesh = onMesh ? hit.node->getCurrentMesh() : nullptr;
        hit.normal = {0.0f, 1.0f, 0.0f};
        hit.point = {0.3f, 1.4f, 0.5f};
        // On the 64 x 64 texture, u gives 0.25 * 64 = 16 and v gives 0.5 * 64 = 32. That is the
        // mark's low corner, not its centre, so it covers x 16 to 23 and y 32 to 39.
        hit.u = 0.25f;
        hit.v = 0.5f;
        bullet->onHit(hit);
        CTexture* paint = manager->texture(car->paintTexture);
        if (!onMesh)
        {
            EXPECT_EQ(paint->pixels, nullptr);
            continue;
        }
        ASSERT_NE(paint->pixels, nullptr);
        int scratched = 0;
        for (int y = 0; y < paint->height; ++y)
        {
            for (int x = 0; x < paint->width; ++x)
            {
                const bool white = paint->pixels[4 * (y * paint->width + x) + 1] != 0;
                scratched += white ? 1 : 0;
                EXPECT_TRUE(!white || (x >= 16 && x < 24 && y >= 32 && y < 40)) << x << " " << y;
            }
        }
        // With no white outside the 8 x 8 window, 64 means that the window is completely filled.
        EXPECT_EQ(scratched, 64);
    }
}
} // namespace
