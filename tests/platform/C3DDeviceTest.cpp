/*
 * Checks the software rasteriser by drawing small scenes and reading single pixels back from 565
 * colour and 16-bit depth surfaces. Most tests build a Scene, which owns the two surfaces and the
 * device over them, change a few render or texture stage states, draw already transformed vertices
 * and compare the pixels. States stay set on the device until they are changed, so table-driven
 * tests take a new Scene for each case. Pixel centres lie at x + 0.5, y + 0.5, and the expected
 * values follow from sampling there. Small textures with one colour per column or level turn a
 * pixel's colour into the texel or level that was chosen.
 */
#include "platform/C3DDevice.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Positions are in pixels. The default rhw of 1 makes interpolation plain linear, and the default
// depth of 0.5 is stored as 32768. Specular and the second texture coordinates are not set here;
// tests that rely on them set them on the finished vertices.
TLVertex vertex(float x,
                float y,
                float z = 0.5f,
                uint32_t diffuse = 0xFFFFFFFF,
                float u = 0.0f,
                float v = 0.0f,
                float rhw = 1.0f)
{
    TLVertex result;
    result.sx = x;
    result.sy = y;
    result.sz = z;
    result.rhw = rhw;
    result.diffuse = diffuse;
    result.tu0 = u;
    result.tv0 = v;
    return result;
}

// One character per pixel: '.' for the clear value, '#' for anything else.
std::string coverage(const CSurface& surface)
{
    std::string text;
    for (int y = 0; y < surface.height(); ++y)
    {
        for (int x = 0; x < surface.width(); ++x)
        {
            // A pixel drawn in black, or in a colour that rounds to 565 zero, looks the same as a
            // cleared one, so coverage needs bright vertices.
            text += surface.pixel(x, y) == 0 ? '.' : '#';
        }
        text += '\n';
    }
    return text;
}

// A colour and a depth surface with a device on them. The device is declared last because members
// are built in order and destroyed in reverse, so the surfaces exist for as long as it does.
struct Scene
{
    CSurface target;
    CSurface depth;
    C3DDevice device;

    Scene(int width, int height)
        : target(width, height, formatRgb565()), depth(width, height, formatZ16()),
          device(target, &depth)
    {
        // Culling is off since the tests draw triangles of both windings.
        device.setRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device.clear(nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f);
        // Colour and alpha come straight from the vertices until a test selects a texture.
        device.setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device.setTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device.setTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device.setTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    // Wraps one draw in its own scene. A failed ASSERT only leaves this method, so the caller goes
    // on and its pixel checks still run.
    void draw(uint32_t type, const std::vector<TLVertex>& vertices)
    {
        ASSERT_EQ(device.beginScene(), D3D_OK);
        ASSERT_EQ(
            device.drawPrimitive(type, vertices.data(), static_cast<uint32_t>(vertices.size())),
            D3D_OK);
        ASSERT_EQ(device.endScene(), D3D_OK);
    }
};

// A texture whose levels are single colours, given as 565 pixels.
void fillLevels(CSurface& texture, const std::vector<uint32_t>& colours)
{
    // Goes one level down per colour, so there may be no more colours than the texture has levels.
    // The step after the last colour is not used for filling.
    CSurface* level = &texture;
    for (uint32_t colour : colours)
    {
        level->fill(nullptr, colour);
        level = level->nextLevel();
    }
}

} // namespace

// On the first triangle's hypotenuse x + y = 4 the centre (3.5, 0.5) lies exactly on the edge and
// stays out, leaving three pixels in the top row. The third triangle has the same line as its left
// edge and takes those centres. Together the two cover 6 + 10 = 16 pixels, the whole target,
// without overlap.
TEST(C3DDevice, CoversPixelCentresByTheTopLeftRule)
{
    const struct
    {
        std::vector<TLVertex> triangle;
        const char* covered;
    } cases[] = {
        // Centres on the hypotenuse (a right edge) stay out.
        {{vertex(0, 0), vertex(4, 0), vertex(0, 4)}, "###.\n##..\n#...\n....\n"},
        // Centres on a left edge and on a top edge are in; the same on right and bottom are out.
        {{vertex(0.5f, 0.5f), vertex(2.5f, 0.5f), vertex(0.5f, 2.5f)}, "##..\n#...\n....\n....\n"},
        {{vertex(4, 0), vertex(4, 4), vertex(0, 4)}, "...#\n..##\n.###\n####\n"},
        // A thin sliver between centres covers nothing.
        {{vertex(1.1f, 0), vertex(1.4f, 0), vertex(1.2f, 4)}, "....\n....\n....\n....\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.covered);
        Scene scene(4, 4);
        scene.draw(D3DPT_TRIANGLELIST, c.triangle);
        EXPECT_EQ(coverage(scene.target), c.covered);
    }
}

TEST(C3DDevice, TrianglesSharingAnEdgeCoverEachPixelOnce)
{
    Scene scene(8, 8);
    // Adding source and target makes double coverage visible: a pixel drawn twice would hold
    // 0x1000 instead of 0x0800, and a gap between triangles would hold 0.
    scene.device.setRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    scene.device.setRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    scene.device.setRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    // Without the depth test no second drawing of a pixel can be hidden by the first.
    scene.device.setRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    const uint32_t one = 0xFF080000; // one step of 565 red
    // The first vertex is the hub, and the last repeats the second to close the ring, giving four
    // triangles. The fractional positions keep the shared edges off the pixel grid.
    const std::vector<TLVertex> fan = {
        vertex(4.2f, 4.3f, 0.5f, one), vertex(0.3f, 0.2f, 0.5f, one),
        vertex(7.6f, 0.9f, 0.5f, one), vertex(6.8f, 7.7f, 0.5f, one),
        vertex(0.7f, 6.1f, 0.5f, one), vertex(0.3f, 0.2f, 0.5f, one)};
    scene.draw(D3DPT_TRIANGLEFAN, fan);
    int covered = 0;
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const uint32_t p = scene.target.pixel(x, y);
            EXPECT_TRUE(p == 0 || p == 0x0800) << x << "," << y << " " << p;
            covered += p != 0 ? 1 : 0;
        }
    }
    // The outline encloses about 43 square pixels; this loose floor only rules out a result that
    // passes by drawing little or nothing.
    EXPECT_GT(covered, 30);
}

// Red is drawn first at depth 0.5, then blue at the case's depth. The new depth is the left side
// of the comparison, so LESS at 0.5 against 0.5 fails and red, 0xF800, stays.
TEST(C3DDevice, TestsDepthPerPixelWithEachCompareFunction)
{
    const struct
    {
        uint32_t func;
        float z;
        uint32_t expected;
    } cases[] = {
        {D3DCMP_LESSEQUAL, 0.5f, 0x001F}, {D3DCMP_LESS, 0.5f, 0xF800},
        {D3DCMP_LESS, 0.25f, 0x001F},     {D3DCMP_GREATER, 0.75f, 0x001F},
        {D3DCMP_EQUAL, 0.5f, 0x001F},     {D3DCMP_NEVER, 0.0f, 0xF800},
        {D3DCMP_ALWAYS, 1.0f, 0x001F},    {D3DCMP_NOTEQUAL, 0.5f, 0xF800},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.func);
        Scene scene(4, 4);
        scene.draw(D3DPT_TRIANGLEFAN,
                   {vertex(0, 0, 0.5f, 0xFFFF0000), vertex(4, 0, 0.5f, 0xFFFF0000),
                    vertex(4, 4, 0.5f, 0xFFFF0000), vertex(0, 4, 0.5f, 0xFFFF0000)});
        // Set between the two draws, so that only the blue one is under the function being tested.
        scene.device.setRenderState(D3DRENDERSTATE_ZFUNC, c.func);
        scene.draw(D3DPT_TRIANGLEFAN,
                   {vertex(0, 0, c.z, 0xFF0000FF), vertex(4, 0, c.z, 0xFF0000FF),
                    vertex(4, 4, c.z, 0xFF0000FF), vertex(0, 4, c.z, 0xFF0000FF)});
        EXPECT_EQ(scene.target.pixel(1, 2), c.expected);
        // Depth is written only where the test passes. A passing 0.25 gives 16383.75 + 0.5, cut to
        // 16384; a failing draw leaves red's 32768.
        EXPECT_EQ(scene.depth.pixel(1, 2),
                  c.expected == 0x001F ? static_cast<uint32_t>(c.z * 65535 + 0.5f) : 32768u);
    }
}

TEST(C3DDevice, BlendsFogsAndTestsAlphaPerPixel)
{
    const struct
    {
        const char* name;
        uint32_t diffuse;
        uint32_t fog; // specular alpha
        uint32_t srcBlend;
        uint32_t destBlend;
        bool alphaTest;
        uint32_t expected;
    } cases[] = {
        // (255, 0, 0) at alpha 128 over blue: red 128, blue 127.
        {"alpha blend", 0x80FF0000, 0xFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, 0x800F},
        {"add", 0xFF00FF00, 0xFF, D3DBLEND_ONE, D3DBLEND_ONE, false, 0x07FF},
        {"multiply", 0xFF808080, 0xFF, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, false, 0x0010},
        {"no blend", 0xFFFFFFFF, 0xFF, 0, 0, false, 0xFFFF},
        {"full fog", 0xFFFFFFFF, 0x00, 0, 0, false, 0x07E0},
        {"half fog", 0xFFFF0000, 0x80, 0, 0, false, 0x83E0},
        {"alpha tested out", 0x00FFFFFF, 0xFF, 0, 0, true, 0x001F},
        {"alpha tested in", 0x01FFFFFF, 0xFF, 0, 0, true, 0xFFFF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene scene(4, 4);
        // Only the colour is cleared to blue; the depth stays at the 1.0 that Scene set, which the
        // depth check at the end counts on.
        scene.device.clear(nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f);
        // A source factor of 0 in the table means that blending is off for that case.
        scene.device.setRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, c.srcBlend != 0);
        scene.device.setRenderState(D3DRENDERSTATE_SRCBLEND, c.srcBlend);
        scene.device.setRenderState(D3DRENDERSTATE_DESTBLEND, c.destBlend);
        scene.device.setRenderState(D3DRENDERSTATE_FOGENABLE, 1);
        scene.device.setRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF00FF00);
        scene.device.setRenderState(D3DRENDERSTATE_ALPHATESTENABLE, c.alphaTest);
        scene.device.setRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        scene.device.setRenderState(D3DRENDERSTATE_ALPHAREF, 1);
        std::vector<TLVertex> quad = {vertex(0, 0, 0.5f, c.diffuse), vertex(4, 0, 0.5f, c.diffuse),
                                      vertex(4, 4, 0.5f, c.diffuse), vertex(0, 4, 0.5f, c.diffuse)};
        for (TLVertex& v : quad)
        {
            // The top byte of specular is the share of the pixel's own colour: 0xFF leaves it
            // alone, 0 gives pure fog. At 0x80 red keeps 128 and the green fog adds 127, which
            // pack to 16 and 31, so 0x83E0.
            v.specular = c.fog << 24;
        }
        scene.draw(D3DPT_TRIANGLEFAN, quad);
        EXPECT_EQ(scene.target.pixel(2, 1), c.expected);
        // A pixel rejected by the alpha test must not write depth either, so the cleared 65535
        // remains there.
        EXPECT_EQ(scene.depth.pixel(2, 1), c.alphaTest && c.expected == 0x001F ? 65535u : 32768u);
    }
}

TEST(C3DDevice, ShadesFlatFromTheFirstVertexAndGouraudBetweenVertices)
{
    Scene scene(8, 1);
    const std::vector<TLVertex> strip = {
        vertex(0, 0, 0.5f, 0xFF000000), vertex(8, 0, 0.5f, 0xFFFF0000),
        vertex(0, 1, 0.5f, 0xFF000000), vertex(8, 1, 0.5f, 0xFFFF0000)};
    scene.draw(D3DPT_TRIANGLESTRIP, strip);
    // Red at the centre x + 0.5 is 255 (x + 0.5) / 8, cut to 5 bits.
    for (int x = 0; x < 8; ++x)
    {
        // At x = 0 the red is 15.9 and each pixel adds 31.875, so 15 + 32 x gives the same whole
        // number over these eight pixels; the shift drops the three bits that 565 lacks.
        EXPECT_EQ(scene.target.pixel(x, 0) >> 11, static_cast<uint32_t>((15 + 32 * x) >> 3)) << x;
    }
    scene.device.setRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    scene.device.clear(nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f);
    scene.draw(D3DPT_TRIANGLELIST, {vertex(0, 0, 0.5f, 0xFF00FF00), vertex(8, 0, 0.5f, 0xFFFF0000),
                                    vertex(8, 1, 0.5f, 0xFF0000FF)});
    // The centre (6.5, 0.5) is inside, since the slanted edge is at y = 0.81 there. It lies nearer
    // the red and blue vertices, so pure green can only come from the first one.
    EXPECT_EQ(scene.target.pixel(6, 0), 0x07E0u);
}

TEST(C3DDevice, TexturesPerspectiveCorrectWithWrapAndClamp)
{
    // A 4 x 4 texture: column i has blue 8 i (565 blue i), so a pixel tells which texel it shows.
    CSurface texture(4, 4, formatRgb565());
    for (int x = 0; x < 4; ++x)
    {
        const SurfaceRect column{x, 0, x + 1, 4};
        // Column x stores x + 1, which keeps column 0 apart from the cleared value 0.
        texture.fill(&column, 0x0001u * static_cast<uint32_t>(x + 1));
    }
    const struct
    {
        const char* name;
        uint32_t address;
        float uEnd;
        float rhwEnd;
        const char* texels; // texel column of each of the 8 pixels
    } cases[] = {
        {"affine", D3DTADDRESS_WRAP, 1.0f, 1.0f, "00112233"},
        {"wrapped twice", D3DTADDRESS_WRAP, 2.0f, 1.0f, "01230123"},
        {"clamped", D3DTADDRESS_CLAMP, 2.0f, 1.0f, "01233333"},
        // The right end three times as far away: u grows slowly at the near end.
        {"perspective", D3DTADDRESS_WRAP, 1.0f, 1.0f / 3.0f, "00001123"},
    };
    // For the perspective case u at a share t of the width is t / (3 - 2t). Pixel 3 has t =
    // 0.4375, u = 0.206 and so texel 0, where the affine case already shows texel 1; pixel 7 has u
    // = 0.833 and texel 3.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene scene(8, 1);
        scene.device.setTexture(0, &texture);
        scene.device.setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        scene.device.setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        scene.device.setTextureStageState(0, D3DTSS_ADDRESS, c.address);
        scene.draw(D3DPT_TRIANGLESTRIP,
                   {vertex(0, 0, 0.5f, ~0u, 0, 0, 1), vertex(8, 0, 0.5f, ~0u, c.uEnd, 0, c.rhwEnd),
                    vertex(0, 1, 0.5f, ~0u, 0, 1, 1),
                    vertex(8, 1, 0.5f, ~0u, c.uEnd, 1, c.rhwEnd)});
        std::string texels;
        for (int x = 0; x < 8; ++x)
        {
            // Takes back the 1 added when filling. An undrawn pixel gives the character before
            // '0', which matches no expected string.
            texels += static_cast<char>('0' + (scene.target.pixel(x, 0) & 0x1F) - 1);
        }
        EXPECT_EQ(texels, c.texels);
    }
}

TEST(C3DDevice, ChoosesMipLevelsAndFilters)
{
    // Levels 8, 4, 2 and 1 texels wide in red, green, blue and white.
    CSurface texture(8, 8, formatRgb565(), 4);
    fillLevels(texture, {0xF800, 0x07E0, 0x001F, 0xFFFF});
    const struct
    {
        const char* name;
        float size; // pixels the whole texture covers
        uint32_t mipFilter;
        uint32_t expected;
    } cases[] = {
        {"magnified", 16, D3DTFP_POINT, 0xF800},
        {"one to one", 8, D3DTFP_POINT, 0xF800},
        {"half", 4, D3DTFP_POINT, 0x07E0},
        {"quarter", 2, D3DTFP_POINT, 0x001F},
        {"quarter unmipped", 2, D3DTFP_NONE, 0xF800},
        {"quarter linear", 2, D3DTFP_LINEAR, 0x001F},
    };
    // The level follows from the texels per pixel: 8 texels over 4 pixels is 2, level 1, green;
    // over 2 pixels it is 4, level 2, blue. At exactly 4 the linear filter gives the next level no
    // weight, so it shows pure blue as well.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene scene(16, 16);
        scene.device.setTexture(0, &texture);
        // The diffuse colour is white, so modulating leaves the level's colour unchanged.
        scene.device.setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        scene.device.setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        scene.device.setTextureStageState(0, D3DTSS_MIPFILTER, c.mipFilter);
        const float s = c.size;
        scene.draw(D3DPT_TRIANGLESTRIP,
                   {vertex(0, 0, 0.5f, ~0u, 0, 0), vertex(s, 0, 0.5f, ~0u, 1, 0),
                    vertex(0, s, 0.5f, ~0u, 0, 1), vertex(s, s, 0.5f, ~0u, 1, 1)});
        EXPECT_EQ(scene.target.pixel(0, 0), c.expected);
    }

    // Bilinear filtering halfway between a black and a white texel gives grey.
    CSurface pair(8, 8, formatRgb565());
    const SurfaceRect right{4, 0, 8, 8};
    pair.fill(&right, 0xFFFF);
    Scene scene(16, 1);
    scene.device.setTexture(0, &pair);
    scene.device.setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    scene.device.setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    scene.device.setTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    scene.device.setTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    // Pixel 0 samples left of the first texel's centre. With wrapping it would take a quarter of
    // the white last texel and not be black.
    scene.device.setTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    scene.draw(D3DPT_TRIANGLESTRIP,
               {vertex(0, 0, 0.5f, ~0u, 0, 0), vertex(16, 0, 0.5f, ~0u, 1, 0),
                vertex(0, 1, 0.5f, ~0u, 0, 1), vertex(16, 1, 0.5f, ~0u, 1, 1)});
    EXPECT_EQ(scene.target.pixel(0, 0), 0u);
    EXPECT_EQ(scene.target.pixel(15, 0), 0xFFFFu);
    // Centre 7.5 of 16 lies at 3.75 in texels, 3.25 counted from texel centres: a quarter from
    // black texel 3 to white texel 4, or 63 of 255. Pixel 8 comes to 3.75 in the same way, or 191.
    EXPECT_EQ(scene.target.pixel(7, 0) >> 11, 63u >> 3); // a quarter of the way to white
    EXPECT_EQ(scene.target.pixel(8, 0) >> 11, 191u >> 3);
}

// A fan, a strip and an indexed list draw what the plain list of their triangles draws, and a
// list's vertices beyond its last whole triangle draw nothing.
TEST(C3DDevice, EveryPrimitiveKindDrawsItsTrianglesAsAPlainList)
{
    // Four corners of a 6 x 6 square, each its own colour, and a point off to the right.
    const std::vector<TLVertex> corners = {
        vertex(1, 1, 0.5f, 0xFFFF0000), vertex(7, 1, 0.5f, 0xFF00FF00),
        vertex(7, 7, 0.5f, 0xFF0000FF), vertex(1, 7, 0.5f, 0xFFFFFFFF),
        vertex(8, 4, 0.5f, 0xFF808080)};
    // Copies the surface row by row, so two drawings are compared by exact colour and not just by
    // coverage.
    const auto pixels = [](const CSurface& surface)
    {
        std::vector<uint32_t> all;
        for (int y = 0; y < surface.height(); ++y)
        {
            for (int x = 0; x < surface.width(); ++x)
            {
                all.push_back(surface.pixel(x, y));
            }
        }
        return all;
    };
    const auto& c = corners;
    Scene reference(9, 9);
    reference.draw(D3DPT_TRIANGLELIST, {c[0], c[1], c[2], c[0], c[2], c[3]});
    const std::vector<uint32_t> expected = pixels(reference.target);
    // Makes sure that the reference really shows the 36-pixel square; otherwise empty pictures
    // would count as equal below.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), 0u), 81 - 36);

    // Six indices make the two reference triangles, and the seventh is the spare one.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3, 4};
    struct Case
    {
        const char* name;
        uint32_t type;
        std::vector<TLVertex> vertices;
        const uint16_t* indices;
    };
    // The vertex orders all split the square along the diagonal from corner 0 to corner 2. A strip
    // in the order 0, 1, 3, 2 would cover the same pixels but split along the other diagonal and
    // blend the corner colours differently.
    const Case cases[] = {
        {"list with a spare vertex",
         D3DPT_TRIANGLELIST,
         {c[0], c[1], c[2], c[0], c[2], c[3], c[4]},
         nullptr},
        {"fan", D3DPT_TRIANGLEFAN, {c[0], c[1], c[2], c[3]}, nullptr},
        {"strip", D3DPT_TRIANGLESTRIP, {c[1], c[2], c[0], c[3]}, nullptr},
        {"indexed list", D3DPT_TRIANGLELIST, corners, indices},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Scene scene(9, 9);
        ASSERT_EQ(scene.device.beginScene(), D3D_OK);
        const auto count = static_cast<uint32_t>(k.vertices.size());
        // The null index pointer picks the plain call. The 7 passed to the indexed call is the
        // number of indices, while count is the number of vertices they may refer to.
        ASSERT_EQ(
            k.indices != nullptr
                ? scene.device.drawIndexedPrimitive(k.type, k.vertices.data(), count, k.indices, 7)
                : scene.device.drawPrimitive(k.type, k.vertices.data(), count),
            D3D_OK);
        ASSERT_EQ(scene.device.endScene(), D3D_OK);
        EXPECT_EQ(pixels(scene.target), expected);
    }
}

TEST(C3DDevice, RefusesBadCallsAndDrawsNothingOnLostSurfaces)
{
    Scene scene(4, 4);
    const std::vector<TLVertex> triangle = {vertex(0, 0), vertex(4, 0), vertex(0, 4)};
    EXPECT_EQ(scene.device.drawPrimitive(D3DPT_TRIANGLELIST, triangle.data(), 3),
              D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(scene.device.beginScene(), D3D_OK);
    EXPECT_EQ(scene.device.beginScene(), D3DERR_SCENE_IN_SCENE);
    // With three vertices the highest valid index is 2, so the 3 makes the device refuse the call.
    const uint16_t badIndices[] = {0, 1, 3};
    EXPECT_EQ(
        scene.device.drawIndexedPrimitive(D3DPT_TRIANGLELIST, triangle.data(), 3, badIndices, 3),
        DDERR_INVALIDPARAMS);
    const uint16_t indices[] = {2, 1, 0};
    EXPECT_EQ(scene.device.drawIndexedPrimitive(D3DPT_TRIANGLELIST, triangle.data(), 3, indices, 3),
              D3D_OK);
    EXPECT_NE(scene.target.pixel(0, 0), 0u);
    // Lost in the middle of an open scene: drawing reports the loss, but the scene must still be
    // closed and can be.
    scene.target.lose();
    EXPECT_EQ(scene.device.drawPrimitive(D3DPT_TRIANGLELIST, triangle.data(), 3),
              DDERR_SURFACELOST);
    EXPECT_EQ(scene.device.endScene(), D3D_OK);
    EXPECT_EQ(scene.device.endScene(), D3DERR_SCENE_NOT_IN_SCENE);

    uint32_t passes = 0;
    EXPECT_EQ(scene.device.validateDevice(passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // One texture stage fits in a single pass; an operation on a second stage is refused.
    scene.device.setTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    EXPECT_EQ(scene.device.validateDevice(passes), D3DERR_TOOMANYOPERATIONS);
    // Stage 1 is still set to modulate, so this also fixes which error is reported first: the
    // unknown operation in stage 0.
    scene.device.setTextureStageState(0, D3DTSS_COLOROP, 99);
    EXPECT_EQ(scene.device.validateDevice(passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
}

// A clear sets the rectangle (the whole target for none) of the surfaces its flags name to the
// colour and the depth, and counts a change of those surfaces only.
TEST(C3DDevice, ClearsTheRectangleOfTheSurfacesItsFlagsName)
{
    // Left and top are included, right and bottom are not, so this covers columns 1 and 2 of rows
    // 2 and 3.
    const SurfaceRect rect{1, 2, 3, 4};
    const struct
    {
        const SurfaceRect* rect;
        uint32_t flags;
        const char* target;
        const char* depth;
    } cases[] = {
        {nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, "####\n####\n####\n####\n####\n",
         "####\n####\n####\n####\n####\n"},
        {&rect, D3DCLEAR_TARGET, "....\n....\n.##.\n.##.\n....\n",
         "....\n....\n....\n....\n....\n"},
        {&rect, D3DCLEAR_ZBUFFER, "....\n....\n....\n....\n....\n",
         "....\n....\n.##.\n.##.\n....\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Built without Scene, whose constructor clears both surfaces and would leave the depth
        // nonzero before the clear under test.
        CSurface target(4, 5, formatRgb565());
        CSurface depth(4, 5, formatZ16());
        C3DDevice device(target, &depth);
        // Only the difference is compared later, so changes counted while the surfaces and the
        // device were made do not matter.
        const uint32_t targetChanges = target.changeCount();
        const uint32_t depthChanges = depth.changeCount();
        EXPECT_EQ(device.clear(c.rect, c.flags, 0xFF00FF00, 0.5f), D3D_OK);
        EXPECT_EQ(coverage(target), c.target);
        EXPECT_EQ(coverage(depth), c.depth);
        for (int y = 0; y < 5; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                // Coverage alone would accept a wrong nonzero value; the green clear colour packs
                // to 0x07E0 and depth 0.5 to 0x8000.
                EXPECT_TRUE(target.pixel(x, y) == 0 || target.pixel(x, y) == 0x07E0);
                EXPECT_TRUE(depth.pixel(x, y) == 0 || depth.pixel(x, y) == 0x8000);
            }
        }
        EXPECT_EQ(target.changeCount() - targetChanges, (c.flags & D3DCLEAR_TARGET) != 0 ? 1u : 0u);
        EXPECT_EQ(depth.changeCount() - depthChanges, (c.flags & D3DCLEAR_ZBUFFER) != 0 ? 1u : 0u);
    }
}

TEST(C3DDevice, DrawsWireframeEdgesAndWrapsCoordinatesTheShortWay)
{
    Scene wire(6, 6);
    wire.device.setRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    wire.draw(D3DPT_TRIANGLELIST, {vertex(0.5f, 0.5f), vertex(5.5f, 0.5f), vertex(0.5f, 5.5f)});
    // Each edge covers the pixel centres along its longer axis from its lower end up to its upper
    // end, the upper end left out.
    EXPECT_EQ(coverage(wire.target), "#####.\n#...#.\n#..#..\n#.#...\n##....\n#.....\n");

    // A 4-texel-wide texture whose column i has blue i + 1; u runs from 0.875 to 1.125.
    CSurface texture(4, 4, formatRgb565());
    for (int x = 0; x < 4; ++x)
    {
        const SurfaceRect column{x, 0, x + 1, 4};
        texture.fill(&column, static_cast<uint32_t>(x + 1));
    }
    const struct
    {
        const char* name;
        uint32_t wrap;
        uint32_t coordinateSet;
        const char* texels;
    } cases[] = {
        {"straight across", 0, 0, "32210"},
        {"short way round", D3DWRAP_U, 0, "33000"},
        {"second coordinate set", 0, 1, "11111"},
    };
    // Going straight, u falls from 0.875 to 0.125, and pixel 0 at a tenth of the way has 0.8,
    // texel 3. Wrapped, the end counts as 1.125, so u passes 1 at the middle pixel and starts
    // again at texel 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene scene(5, 1);
        scene.device.setTexture(0, &texture);
        scene.device.setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        scene.device.setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        scene.device.setTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.coordinateSet);
        // The wrap states follow one another by coordinate set, so the offset picks the one for
        // the set in use.
        scene.device.setRenderState(D3DRENDERSTATE_WRAP0 + c.coordinateSet, c.wrap);
        std::vector<TLVertex> strip = {
            vertex(0, 0, 0.5f, ~0u, 0.875f, 0), vertex(5, 0, 0.5f, ~0u, 0.125f, 0),
            vertex(0, 1, 0.5f, ~0u, 0.875f, 1), vertex(5, 1, 0.5f, ~0u, 0.125f, 1)};
        for (TLVertex& v : strip)
        {
            // The second set has a constant u of 0.3, which is 1.2 in texels, so texel 1 in all
            // five pixels shows that this set was read.
            v.tu1 = 0.3f;
            v.tv1 = v.tv0;
        }
        scene.draw(D3DPT_TRIANGLESTRIP, strip);
        std::string texels;
        for (int x = 0; x < 5; ++x)
        {
            texels += static_cast<char>('0' + (scene.target.pixel(x, 0) & 0x1F) - 1);
        }
        EXPECT_EQ(texels, c.texels);
    }
}

TEST(C3DDevice, DrawsOnlyInsideTheTargetWhateverTheVertices)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1.0e30f;
    // The list holds a position that is not a number, positions far beyond the target, a nearly
    // flat sliver, a triangle much larger than the target, and zero rhw with extreme coordinates,
    // which leaves nothing to divide by for perspective.
    const std::vector<std::vector<TLVertex>> triangles = {
        {vertex(nan, 0), vertex(4, 0), vertex(0, 4)},
        {vertex(-huge, -huge), vertex(huge, 0), vertex(0, huge)},
        {vertex(-9.0e5f, 2.0f), vertex(9.0e5f, 2.000001f), vertex(0, 2.5f)},
        {vertex(-50, -50), vertex(60, -40), vertex(0, 70)},
        {vertex(0, 0, 0.5f, ~0u, 1e20f, nan, 0.0f), vertex(4, 0, 0.5f, ~0u, 0, 0, 0.0f),
         vertex(0, 4, 0.5f, ~0u, -1e20f, 0, 0.0f)},
    };
    CSurface texture(8, 8, formatRgb565(), 2);
    // Both levels are white, so the final check does not depend on which texel or level is picked.
    fillLevels(texture, {0xFFFF, 0xFFFF});
    for (const uint32_t fill : {D3DFILL_SOLID, D3DFILL_WIREFRAME})
    {
        Scene scene(4, 4);
        scene.device.setTexture(0, &texture);
        scene.device.setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        scene.device.setTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_LINEAR);
        scene.device.setTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        scene.device.setRenderState(D3DRENDERSTATE_FILLMODE, fill);
        for (const auto& triangle : triangles)
        {
            // Scene::draw requires D3D_OK, so these vertices must be accepted and not reported as
            // errors. They share one scene and its depth surface.
            scene.draw(D3DPT_TRIANGLELIST, triangle);
        }
        // In wireframe the edges of the large triangle pass outside the 4 x 4 target, so its
        // inside is only expected to be filled in solid mode.
        if (fill == D3DFILL_SOLID)
        {
            EXPECT_NE(scene.target.pixel(1, 1), 0u); // the large triangle covers the target
        }
    }
}
