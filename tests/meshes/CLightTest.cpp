/*
 * Tests the lights by the colour they give at chosen points, surfaces and meshes, with each
 * expected value worked out by hand. A light takes its place and facing from an owner node, and
 * the strength of point and spot lights falls with the square of the distance. Two globals are
 * shared by the tests: gLightPass, raised before each new round of point or spot light, and
 * gGameClock, whose step the fade tests set and put back to 0. Colours come as float triples, or
 * as packed words with alpha in the top byte, then red, green and blue.
 */
#include "meshes/CLight.h"

#include "core/CGameClock.h"
#include "core/CHierarchyNode.h"
#include "meshes/CIndexedMesh.h"
#include "meshes/CMesh.h"
#include "meshes/CQuickMesh.h"
#include "meshes/MeshFrame.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

constexpr float PI = 3.14159265f;

// An owner node standing at a point, facing along +z, released with the test.
struct Owner
{
    CRef<CHierarchyNode> node;

    explicit Owner(const CVector3& at = {})
        : node(CRef<CHierarchyNode>::adopt(new CHierarchyNode("owner")))
    {
        // Row 3 of the matrix is the position; row 2 is the facing, which the downward spot light
        // test replaces.
        node->transform.setRow(3, at);
    }
};

// The game clock at a time in seconds, counted in frames of 0.01 s.
void setGameTime(double seconds)
{
    gGameClock.fixedStep = 0.01;
    // Rounded, not cut: a quotient such as 1.25 / 0.01 may land just under 125, and cutting it
    // would lose a frame.
    gGameClock.frameCount = static_cast<uint32_t>(std::lround(seconds / 0.01));
}

// Fills in the position alone; the other fields keep their defaults.
EffectLightRecord recordAt(const CVector3& p)
{
    EffectLightRecord record;
    record.position[0] = p.x;
    record.position[1] = p.y;
    record.position[2] = p.z;
    return record;
}

// A factor is half the channel's share of 255, divided by the squared range: 0.5 / 10². Multiplied
// by (range² - distance²) it gives 0.5 at the light and 0 at the range.
TEST(CLight, NewLightsAreWhiteWithHalfTheirColourAtTheLight)
{
    Owner owner;
    CRef<CPointLight> point =
        CRef<CPointLight>::adopt(new CPointLight("p", 2, owner.node.get(), 10));
    CRef<CSpotLight> spot =
        CRef<CSpotLight>::adopt(new CSpotLight("s", 3, owner.node.get(), 10, 50, 30));
    for (const float factor : {point->factorRed, point->factorGreen, spot->factorBlue})
    {
        EXPECT_FLOAT_EQ(factor, 0.5f / 100.0f);
    }
    EXPECT_EQ(point->red, 255.0f);
    EXPECT_TRUE(spot->enabled);
    // The inner cone uses half of the first angle, 50 / 2 = 25 degrees; the outer one lies at
    // 37.5, one and a half times that.
    EXPECT_FLOAT_EQ(spot->cosInner, std::cos(25.0f * PI / 180.0f));
    EXPECT_FLOAT_EQ(spot->cosOuter, std::cos(37.5f * PI / 180.0f));
    EXPECT_FLOAT_EQ(spot->sinHalfAngle1, std::sin(25.0f * PI / 180.0f));
}

// A fade runs in slices of 0.05 s, each taking rate x 0.05 off what is left of a channel: rate 8
// leaves 0.6, rate 10 leaves 0.5 and rate 12 leaves 0.4. A late update catches up, so 0.25 s gives
// five slices at once.
TEST(CLight, FadesInSlicesUntilDark)
{
    Owner owner;
    CRef<CPointLight> lamp =
        CRef<CPointLight>::adopt(new CPointLight("lamp", 3, owner.node.get(), 10));
    setGameTime(1.0);
    // A start time of 0 has already passed, so the fade counts from the present time, 1.0.
    lamp->startFade(0.0f, 8.0f, 10.0f, 12.0f);
    setGameTime(1.25);
    lamp->updateFade();
    EXPECT_NEAR(lamp->red, 255.0f * std::pow(0.6f, 5.0f), 0.01f);
    EXPECT_NEAR(lamp->green, 255.0f * std::pow(0.5f, 5.0f), 0.01f);
    EXPECT_NEAR(lamp->blue, 255.0f * std::pow(0.4f, 5.0f), 0.01f);
    EXPECT_TRUE(lamp->enabled);
    setGameTime(1.5);
    lamp->updateFade();
    EXPECT_NEAR(lamp->red, 255.0f * std::pow(0.6f, 10.0f), 0.01f); // 1.54: below 2
    EXPECT_FALSE(lamp->enabled);
    // The factors must follow the faded colour, since they are what the lighting multiplies by.
    EXPECT_NEAR(lamp->factorRed, lamp->red * 0.5f / (100.0f * 255.0f), 1e-9f);
    // The clock outlives the test, so its fixed step is cleared for the tests that follow.
    gGameClock.fixedStep = 0.0;
}

TEST(CLight, FadeWaitsForItsStart)
{
    Owner owner;
    CRef<CPointLight> lamp =
        CRef<CPointLight>::adopt(new CPointLight("lamp", 3, owner.node.get(), 10));
    setGameTime(1.0);
    // The start is a point in game time, not a delay: at 2.0 the fade begins, though only one
    // second has gone by.
    lamp->startFade(2.0f, 8.0f, 8.0f, 8.0f);
    // Changed by hand to show that the start of the fade brings back 255, the value red had when
    // startFade was called.
    lamp->red = 10.0f;
    setGameTime(2.0);
    lamp->updateFade();
    EXPECT_EQ(lamp->red, 255.0f);
    EXPECT_DOUBLE_EQ(lamp->fadeTime, 2.0); // the fade now starts here
    setGameTime(2.05);
    lamp->updateFade();
    EXPECT_NEAR(lamp->red, 255.0f * 0.6f, 0.01f);
    gGameClock.fixedStep = 0.0;
}

// The range is the distance between the light's frame and its child "ldistance": from (1,1,1) to
// (4,5,1) is (3,4,0), length 5. Both positions are thus read in the same space, not the child's as
// an offset from its parent. Material colours of 0 to 1 are scaled by 255.
TEST(CPointLight, FromAFrameWithItsReach)
{
    CRef<CMaterial> material = CRef<CMaterial>::adopt(new CMaterial);
    material->red = 1.0f;
    material->green = 0.5f;
    material->blue = 0.0f;
    MeshFrame frames[2];
    frames[0].mesh = CRef<CMesh>::adopt(new CMesh);
    frames[0].mesh->faces.resize(1);
    frames[0].mesh->faces[0].material = material;
    frames[0].transform.setRow(3, {1, 1, 1});
    frames[0].firstChild = &frames[1];
    std::snprintf(frames[1].name, sizeof(frames[1].name), "ldistance");
    frames[1].transform.setRow(3, {4, 5, 1});
    Owner owner;
    CRef<CPointLight> light = CRef<CPointLight>::adopt(
        CPointLight::constructFromFrame("H_LGTC1", 2, owner.node.get(), &frames[0], 7));
    EXPECT_FLOAT_EQ(light->range, 5.0f);
    EXPECT_EQ(light->red, 255.0f);
    EXPECT_EQ(light->green, 127.5f);
    EXPECT_EQ(light->blue, 0.0f);
    EXPECT_EQ(light->beamTexture, 7);
}

// With factor 0.005 and squared range 100, a point 5 units away gets 0.005 x (100 - 25) = 0.375.
// Packed, that is 0.375 x 255 = 95.6, cut to 95 or 0x5F. The normal plays no part: (0,5,0) is lit
// in full although its normal points away from the light.
TEST(CPointLight, AddsByDistanceOncePerPass)
{
    Owner owner({0, 0, 0});
    CRef<CPointLight> light =
        CRef<CPointLight>::adopt(new CPointLight("p", 2, owner.node.get(), 10));
    const struct
    {
        CVector3 at;
        float triple;    // added to each channel of a triple
        uint32_t packed; // an opaque black colour after addLightAt
    } cases[] = {
        {{0, 0, 0}, 0.5f, 0xFF7F7F7Fu},
        {{10, 0, 0}, 0.0f, 0xFF000000u},
        {{6, 0, 8}, 0.0f, 0xFF000000u},
        {{0, 5, 0}, 0.375f, 0xFF5F5F5Fu},
    };
    for (const auto& c : cases)
    {
        // lightObject works once for each pass number, so without a new one the light would stay
        // silent from the second case on.
        ++gLightPass;
        CVector3 triple;
        light->lightObject(recordAt(c.at), triple);
        EXPECT_FLOAT_EQ(triple.x, c.triple);
        light->lightObject(recordAt(c.at), triple); // the same pass: nothing more
        EXPECT_FLOAT_EQ(triple.y, c.triple);
        ++gLightPass;
        uint32_t colour = 0xFF000000u;
        light->addLightAt(c.at, {0, 1, 0}, colour);
        EXPECT_EQ(colour, c.packed);
    }
    light->enabled = false;
    // A disabled light must leave lastPass alone as well as the colour, as if it had not been
    // asked.
    const int32_t before = light->lastPass;
    ++gLightPass;
    CVector3 triple;
    light->lightObject(recordAt({0, 0, 0}), triple);
    EXPECT_EQ(triple.x, 0.0f);
    EXPECT_EQ(light->lastPass, before);
}

// Each channel gains 127: red 250 + 127 stops at 255 and must not carry into alpha, green becomes
// 159 (0x9F) and blue 127 (0x7F). Alpha comes out as 0xFF even though it went in as 0.
TEST(CPointLight, PackedChannelsCapEachOnItsOwn)
{
    Owner owner;
    CRef<CPointLight> light =
        CRef<CPointLight>::adopt(new CPointLight("p", 2, owner.node.get(), 10));
    ++gLightPass;
    uint32_t colour = 0x00FA2000u; // red 250, green 32, blue 0
    light->addLightAt({0, 0, 0}, {0, 1, 0}, colour);
    EXPECT_EQ(colour, 0xFFFF9F7Fu);
}

// Between the two cosines the strength runs linearly in the cosine, not in the angle, so their
// mean gives one half.
TEST(CSpotLight, ConeFallsOffBetweenItsCosines)
{
    Owner owner({0, 0, 0}); // facing +z
    CRef<CSpotLight> spot =
        CRef<CSpotLight>::adopt(new CSpotLight("s", 3, owner.node.get(), 100, 40, 40));
    const float inner = spot->cosInner;
    const float outer = spot->cosOuter;
    const float mid = (inner + outer) / 2.0f;
    const struct
    {
        float cosine;
        // The outer cases stand 0.001 off the limits, so that rounding cannot put them on the
        // wrong side.
        float strength; // of the light's full strength at that distance
    } cases[] = {{1.0f, 1.0f}, {inner + 0.001f, 1.0f}, {mid, 0.5f}, {outer - 0.001f, 0.0f}};
    for (const auto& c : cases)
    {
        const float sine = std::sqrt(1.0f - c.cosine * c.cosine);
        // The axis is +z, so a point's z divided by its distance of 10 is the very cosine under
        // test.
        const CVector3 at(10.0f * sine, 0.0f, 10.0f * c.cosine); // 10 units from the light
        ++gLightPass;
        CVector3 triple;
        spot->lightObject(recordAt(at), triple);
        EXPECT_NEAR(triple.x, c.strength * spot->factorRed * (10000.0f - 100.0f), 1e-3f)
            << c.cosine;
    }
}

// The point lies on the axis, 10 units below a light of range 20, so the normal alone decides. A
// normal at a right angle to the light counts as unlit, like one facing away.
TEST(CSpotLight, LightsSurfacesFacingItsAxisAndTheLight)
{
    Owner owner({0, 10, 0});
    owner.node->transform.setRow(2, {0, -1, 0}); // aimed down
    CRef<CSpotLight> spot =
        CRef<CSpotLight>::adopt(new CSpotLight("s", 3, owner.node.get(), 20, 60, 60));
    const struct
    {
        CVector3 normal;
        bool lit;
    } cases[] = {{{0, 1, 0}, true}, {{0, -1, 0}, false}, {{1, 0, 0}, false}};
    for (const auto& c : cases)
    {
        ++gLightPass;
        uint32_t colour = 0;
        spot->addLightAt({0, 0, 0}, c.normal, colour);
        EXPECT_EQ((colour & 0x00FFFFFFu) != 0, c.lit) << c.normal.x << ", " << c.normal.y;
    }
}

// A normal along the direction gets ambient plus diffuse. One against it gets nothing from
// addLightAt, not even ambient, though alpha is still set. lightObject has no normal to go by and
// gives the full sum.
TEST(CDirectionalLight, AmbientPlusSquaredDiffuse)
{
    CRef<CDirectionalLight> sun = CRef<CDirectionalLight>::adopt(new CDirectionalLight);
    sun->direction = {0, 0.9999999f, 0};
    sun->setAmbient(0.25f);
    sun->setDiffuse(0.5f);
    uint32_t colour = 0;
    sun->addLightAt({}, {0, -1, 0}, colour);
    EXPECT_EQ(colour, 0xFF000000u);
    colour = 0;
    sun->addLightAt({}, {0, 1, 0}, colour);
    EXPECT_EQ(colour, 0xFFBFBFBFu); // int(255 x 0.75)
    CVector3 triple;
    sun->lightObject(EffectLightRecord(), triple);
    EXPECT_FLOAT_EQ(triple.z, 0.75f);
}

TEST(CLight, QuickMeshesGetDynamicLightByWeight)
{
    CQuickMesh quick;
    quick.positions = {{0, 0, 0}, {3, 0, 0}};
    quick.normals = {{0, 1, 0}};
    quick.vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}};
    // The sphere is worked out from the positions, so they must be in place first.
    quick.computeBoundingSphere();
    Owner owner({0, 0, 0});
    CRef<CPointLight> light =
        CRef<CPointLight>::adopt(new CPointLight("p", 2, owner.node.get(), 10));
    for (const float weight : {0.0f, 0.5f})
    {
        quick.dynamicLightWeight = weight;
        // Declared inside the loop: the light adds to what is there, so each weight must start
        // from black.
        CVector3 colours[2];
        ++gLightPass;
        light->lightQuickMesh(quick, colours, nullptr);
        EXPECT_FLOAT_EQ(colours[0].x, 0.5f * weight);
        // The vertex at distance 3 gets 0.005 x (100 - 9) = 0.455, times the weight.
        EXPECT_FLOAT_EQ(colours[1].x, 0.005f * 91.0f * weight);
    }
    // Placed far away by its matrix, the mesh is out of reach.
    CMatrix43 far;
    far.setRow(3, {100, 0, 0});
    quick.dynamicLightWeight = 1.0f;
    CVector3 colours[2];
    ++gLightPass;
    light->lightQuickMesh(quick, colours, &far);
    EXPECT_EQ(colours[0].x, 0.0f);
}

} // namespace

namespace
{

TEST(CLight, IndexedMeshVerticesAndCorners)
{
    CRef<CMesh> mesh = CRef<CMesh>::adopt(new CMesh);
    mesh->positions = {{0, 0, 0}, {3, 0, 0}, {0, 0, 3}};
    mesh->normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    mesh->uvs = {{0, 0}, {1, 0}, {0, 1}};
    MeshFace face;
    face.material = CRef<CMaterial>::adopt(new CMaterial);
    for (uint16_t k = 0; k < 3; ++k)
    {
        // Position, normal and uv share one index, so the three corners make three separate
        // vertices.
        face.corners[k] = {k, k, k};
    }
    mesh->faces.push_back(face);
    mesh->computeBoundingSphere();
    CRef<CIndexedMesh> indexed = CRef<CIndexedMesh>::adopt(new CIndexedMesh(*mesh));
    // Stops here on another count, because the colour arrays below have room for just three.
    ASSERT_EQ(indexed->vertices.size(), 3u);

    Owner owner({0, 0, 0});
    CRef<CPointLight> light =
        CRef<CPointLight>::adopt(new CPointLight("p", 2, owner.node.get(), 10));
    CVector3 vertexColours[3];
    ++gLightPass;
    light->lightIndexedMesh(*indexed, CMatrix43(), vertexColours);
    CVector3 cornerColours[3];
    ++gLightPass;
    light->lightMeshCorners(*mesh, CMatrix43(), cornerColours);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(vertexColours[k].x, k == 0 ? 0.5f : 0.005f * 91.0f) << k;
        EXPECT_FLOAT_EQ(cornerColours[k].y, vertexColours[k].y) << k;
    }

    CRef<CDirectionalLight> sun = CRef<CDirectionalLight>::adopt(new CDirectionalLight);
    sun->direction = {0, 0.9999999f, 0};
    sun->setAmbient(0.25f);
    sun->setDiffuse(0.5f);
    CMatrix43 upsideDown;
    // Turns the mesh's upward normals down, away from the sun's direction, which leaves only the
    // ambient 0.25.
    upsideDown.setRow(1, {0, -1, 0});
    sun->lightIndexedMesh(*indexed, upsideDown, vertexColours); // set, not added
    EXPECT_FLOAT_EQ(vertexColours[0].x, 0.25f);
    sun->lightMeshCorners(*mesh, CMatrix43(), cornerColours);
    EXPECT_NEAR(cornerColours[2].z, 0.75f, 1e-6f);
}

TEST(CLight, DiesWithItsOwner)
{
    // A bare pointer instead of Owner, because the test has to give up its reference while the
    // light still lives.
    auto* node = new CHierarchyNode("owner");
    CRef<CPointLight> light = CRef<CPointLight>::adopt(new CPointLight("p", 2, node, 10));
    EXPECT_TRUE(light->isAlive());
    node->die();
    EXPECT_FALSE(light->isAlive());
    node->release();
    EXPECT_FALSE(light->isAlive()); // no longer asks the owner
}

} // namespace
