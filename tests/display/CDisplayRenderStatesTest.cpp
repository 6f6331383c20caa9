/*
 * Applies render state codes to the headless device and compares the states they leave with
 * literal listings. The path is the same throughout: unsetAll fills every state with a marker,
 * applyRenderStateCode writes its own states over some of them, setStates prints those that no
 * longer hold the marker, and words turns the text into a set for comparison. The fixture opens a
 * 640 x 480 display first, since the states live on its device. The last two tests turn validation
 * on and off instead and look at validate.txt, which collects the messages.
 */
#include "core/CGameConfig.h"
#include "display/CDisplay.h"
#include "tests/display/DisplayTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace
{

// Marks a state as untouched. A block that wrote this very value would look as if it had not
// written at all, so the marker must stay different from every value a block can set; the listings
// below use only small numbers.
constexpr uint32_t UNSET = 0xDEAD;

// Names only make the listings readable. A state missing here still appears, as RS and its number,
// so a block that sets something unexpected fails the comparison instead of passing unnoticed.
const std::map<uint32_t, const char*> RENDER_STATE_NAMES = {
    {D3DRENDERSTATE_ZENABLE, "ZENABLE"},
    {D3DRENDERSTATE_ZWRITEENABLE, "ZWRITEENABLE"},
    {D3DRENDERSTATE_FILLMODE, "FILLMODE"},
    {D3DRENDERSTATE_ALPHAREF, "ALPHAREF"},
    {D3DRENDERSTATE_ALPHATESTENABLE, "ALPHATESTENABLE"},
    {D3DRENDERSTATE_ALPHABLENDENABLE, "ALPHABLENDENABLE"},
    {D3DRENDERSTATE_SRCBLEND, "SRCBLEND"},
    {D3DRENDERSTATE_DESTBLEND, "DESTBLEND"},
    {D3DRENDERSTATE_WRAP0, "WRAP0"},
};

const std::map<uint32_t, const char*> STAGE_STATE_NAMES = {
    {D3DTSS_COLOROP, "COLOROP"},
    {D3DTSS_COLORARG1, "COLORARG1"},
    {D3DTSS_COLORARG2, "COLORARG2"},
    {D3DTSS_ALPHAOP, "ALPHAOP"},
    {D3DTSS_ALPHAARG1, "ALPHAARG1"},
    {D3DTSS_ALPHAARG2, "ALPHAARG2"},
    {D3DTSS_TEXCOORDINDEX, "TEXCOORDINDEX"},
    {D3DTSS_ADDRESS, "ADDRESS"},
    {D3DTSS_MAGFILTER, "MAGFILTER"},
    {D3DTSS_MINFILTER, "MINFILTER"},
    {D3DTSS_MIPFILTER, "MIPFILTER"},
};

// The words of a state listing, sorted, so listings compare whatever the order of the states.
std::set<std::string> words(const std::string& text)
{
    // A set drops order, repeated words and trailing spaces, so the expected texts may be split
    // and ordered freely. This relies on a NAME=value pair never containing a space.
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
    {
        out.insert(word);
    }
    return out;
}

// Every state set to UNSET, so that what a block sets shows.
void unsetAll(C3DDevice& device)
{
    for (uint32_t state = 0; state < D3DRENDERSTATE_COUNT; ++state)
    {
        device.setRenderState(state, UNSET);
    }
    for (uint32_t stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage)
    {
        for (uint32_t state = 0; state < D3DTSS_COUNT; ++state)
        {
            device.setTextureStageState(stage, state, UNSET);
        }
    }
}

// The states that are no longer UNSET, as "NAME=value" words in a fixed order; stage states of
// stages above 0 carry their stage ("1:COLOROP=1").
std::string setStates(const C3DDevice& device)
{
    std::string out;
    // Large enough for the longest word: ALPHABLENDENABLE=4294967295 with its space and terminator
    // takes 29 characters, and a stage prefix adds only a few more.
    char word[64];
    for (uint32_t state = 0; state < D3DRENDERSTATE_COUNT; ++state)
    {
        if (device.renderState(state) != UNSET)
        {
            const auto name = RENDER_STATE_NAMES.find(state);
            if (name != RENDER_STATE_NAMES.end())
            {
                std::snprintf(word, sizeof word, "%s=%u ", name->second, device.renderState(state));
            }
            else
            {
                std::snprintf(word, sizeof word, "RS%u=%u ", state, device.renderState(state));
            }
            out += word;
        }
    }
    for (uint32_t stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage)
    {
        for (uint32_t state = 0; state < D3DTSS_COUNT; ++state)
        {
            // ADDRESS also sets ADDRESSU and ADDRESSV; only the state the block names shows.
            const uint32_t value = device.textureStageState(stage, state);
            if (state == D3DTSS_ADDRESSU || state == D3DTSS_ADDRESSV || value == UNSET)
            {
                continue;
            }
            const auto name = STAGE_STATE_NAMES.find(state);
            char prefix[8] = "";
            if (stage != 0)
            {
                std::snprintf(prefix, sizeof prefix, "%u:", stage);
            }
            if (name != STAGE_STATE_NAMES.end())
            {
                std::snprintf(word, sizeof word, "%s%s=%u ", prefix, name->second, value);
            }
            else
            {
                std::snprintf(word, sizeof word, "%sTSS%u=%u ", prefix, state, value);
            }
            out += word;
        }
    }
    return out;
}

class RenderStates : public ::testing::Test
{
  protected:
    // The display exists only after start, and its device only after open640. The mip filter is
    // fixed here because the blocks copy it into stage 0: D3DTFP_LINEAR is the 3 in the shared
    // MIPFILTER=3.
    RenderStates()
    {
        scene.start();
        EXPECT_TRUE(scene.open640());
        display().mipFilter = D3DTFP_LINEAR;
    }

    CDisplay& display() { return scene.display(); }

    // Clears to the marker before each code, so nothing set by an earlier code can show up in this
    // listing. The false turns validation off, which keeps validate.txt out of these checks.
    std::string statesOfCode(int code)
    {
        unsetAll(*display().device);
        display().applyRenderStateCode(code, false);
        return setStates(*display().device);
    }

    DisplayScene scene;
};

// Shared tails: stage 0 filters, stages 1 and 2 off.
const char* const FILTERS = "MAGFILTER=2 MINFILTER=2 MIPFILTER=3";
// Operation 1 is D3DTOP_DISABLE. The stage prefix keeps these words apart from the stage 0 words
// COLOROP and ALPHAOP in the same set.
const char* const STAGES_OFF = "1:COLOROP=1 1:ALPHAOP=1 2:COLOROP=1 2:ALPHAOP=1";

} // namespace

// The sets must be equal, so a missing state fails just as an extra one does. In the rows,
// COLOROP=4 modulates its two arguments, 2 and 3 select the first or the second, argument 2 is the
// texture and 0 the diffuse colour. Code 0 therefore draws plain vertex colour in wireframe
// (COLOROP=3, COLORARG2=0, FILLMODE=2).
TEST_F(RenderStates, EachBlockSetsExactlyItsStates)
{
    const struct
    {
        int code;
        const char* states;
        bool filters;
        // Defaults to true so that ordinary rows can leave it out; codes 16 and 33 turn it off
        // because they are expected to set nothing at all.
        bool stagesOff = true;
    } cases[] = {
        {0,
         "ZENABLE=1 FILLMODE=2 ZWRITEENABLE=1 ALPHATESTENABLE=0 ALPHABLENDENABLE=0 ALPHAREF=0 "
         "WRAP0=0 COLOROP=3 COLORARG2=0 ALPHAOP=3 ALPHAARG2=0 ADDRESS=1 ",
         true},
        {3,
         "ZENABLE=1 FILLMODE=3 ZWRITEENABLE=1 ALPHATESTENABLE=0 ALPHABLENDENABLE=0 ALPHAREF=0 "
         "WRAP0=0 COLOROP=4 COLORARG1=2 COLORARG2=0 ALPHAOP=4 ALPHAARG1=2 ALPHAARG2=0 ",
         true},
        {20,
         "ZENABLE=1 FILLMODE=3 ZWRITEENABLE=0 ALPHATESTENABLE=0 SRCBLEND=9 DESTBLEND=1 "
         "ALPHABLENDENABLE=1 ALPHAREF=0 WRAP0=0 COLOROP=2 COLORARG1=2 ALPHAOP=2 ALPHAARG1=2 ",
         true},
        {4,
         "ZENABLE=1 FILLMODE=3 ZWRITEENABLE=0 ALPHATESTENABLE=0 SRCBLEND=2 DESTBLEND=2 "
         "ALPHABLENDENABLE=1 ALPHAREF=0 WRAP0=0 COLOROP=4 COLORARG1=2 COLORARG2=0 ALPHAOP=4 "
         "ALPHAARG1=2 ALPHAARG2=0 TEXCOORDINDEX=0 ADDRESS=3 ",
         true},
        {5,
         "ZENABLE=1 FILLMODE=3 ZWRITEENABLE=1 ALPHATESTENABLE=0 ALPHABLENDENABLE=0 ALPHAREF=0 "
         "WRAP0=0 COLOROP=2 COLORARG1=2 ALPHAOP=2 ALPHAARG1=2 TEXCOORDINDEX=0 ADDRESS=1 "
         "MAGFILTER=1 MINFILTER=1 MIPFILTER=1 ",
         false},
        {9,
         "ZENABLE=1 FILLMODE=3 ZWRITEENABLE=1 ALPHATESTENABLE=0 SRCBLEND=5 DESTBLEND=6 "
         "ALPHABLENDENABLE=1 ALPHAREF=0 WRAP0=0 COLOROP=4 COLORARG1=2 COLORARG2=0 ALPHAOP=4 "
         "ALPHAARG1=2 ALPHAARG2=0 TEXCOORDINDEX=0 ADDRESS=1 ",
         true},
        {11,
         "ZENABLE=1 FILLMODE=3 ZWRITEENABLE=0 ALPHATESTENABLE=0 SRCBLEND=2 DESTBLEND=5 "
         "ALPHABLENDENABLE=1 ALPHAREF=0 WRAP0=0 COLOROP=4 COLORARG1=2 COLORARG2=0 ALPHAOP=2 "
         "ALPHAARG1=2 TEXCOORDINDEX=0 ADDRESS=1 ",
         true},
        {12,
         "ZENABLE=1 FILLMODE=3 ZWRITEENABLE=1 ALPHATESTENABLE=1 ALPHABLENDENABLE=0 ALPHAREF=1 "
         "WRAP0=0 COLOROP=4 COLORARG1=2 COLORARG2=0 ALPHAOP=4 ALPHAARG1=2 ALPHAARG2=0 "
         "TEXCOORDINDEX=0 ADDRESS=1 ",
         true},
        {14,
         "ZENABLE=1 FILLMODE=3 ZWRITEENABLE=0 ALPHATESTENABLE=0 SRCBLEND=2 DESTBLEND=2 "
         "ALPHABLENDENABLE=1 ALPHAREF=0 WRAP0=0 COLOROP=4 COLORARG1=2 COLORARG2=0 ALPHAOP=4 "
         "ALPHAARG1=2 ALPHAARG2=0 TEXCOORDINDEX=0 ADDRESS=1 ",
         true},
        {15,
         "ZENABLE=1 FILLMODE=3 ZWRITEENABLE=0 ALPHATESTENABLE=0 SRCBLEND=5 DESTBLEND=6 "
         "ALPHABLENDENABLE=1 ALPHAREF=0 WRAP0=0 COLOROP=4 COLORARG1=2 COLORARG2=0 ALPHAOP=4 "
         "ALPHAARG1=2 ALPHAARG2=0 TEXCOORDINDEX=0 ADDRESS=3 ",
         true},
        {16, "", false, false},
        {33, "", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        std::set<std::string> expected = words(c.states);
        // Code 5 names its own filters and must skip the shared ones: the set compares whole
        // words, so merging would make it expect both MAGFILTER=1 and MAGFILTER=2.
        if (c.filters)
        {
            expected.merge(words(FILTERS));
        }
        if (c.stagesOff)
        {
            expected.merge(words(STAGES_OFF));
        }
        EXPECT_EQ(words(statesOfCode(c.code)), expected);
    }
}

// The raw strings can be compared without words, because setStates walks the states in numeric
// order and equal states give equal text.
TEST_F(RenderStates, TwinCodesSetTheSameStates)
{
    const struct
    {
        int code;
        int twin;
    } cases[] = {{21, 4}, {10, 9}, {26, 9}, {30, 13}, {23, 6}, {17, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(statesOfCode(c.code), statesOfCode(c.twin));
    }
}

// Blocks read these display fields when they are applied, so changing them after opening is
// enough. Only the listed words are looked up, and other states are ignored. For example, code 12
// falls back from alpha testing to blending with source alpha (5) and inverse source alpha (6)
// when the test is unavailable.
TEST_F(RenderStates, FollowTheDevicesCapabilities)
{
    const struct
    {
        const char* name;
        int code;
        int32_t chipset;
        bool modulateAlpha;
        bool alphaTest;
        const char* expected; // states that must be among those set
    } cases[] = {
        {"environment wraps", 6, 0, true, true, "WRAP0=3 "},
        {"environment on chip 22", 6, 22, true, true, "WRAP0=0 "},
        {"transparent without alpha test", 12, 0, true, false,
         "ALPHATESTENABLE=0 SRCBLEND=5 DESTBLEND=6 ALPHABLENDENABLE=1 "},
        {"sky without modulated alpha", 1, 0, false, true, "ALPHAOP=2 ALPHAARG1=2 TEXCOORDINDEX=0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every row assigns all three fields, so none inherits a setting from the row before.
        display().chipsetCode = c.chipset;
        display().canModulateAlpha = c.modulateAlpha;
        display().canAlphaTestGreaterEqual = c.alphaTest;
        const std::set<std::string> states = words(statesOfCode(c.code));
        for (const std::string& word : words(c.expected))
        {
            EXPECT_EQ(states.count(word), 1u) << word;
        }
    }
    // A lookup of expected words cannot show that a state is absent, so this is checked apart:
    // without the alpha test, code 12 must leave the reference value alone, whereas with it the
    // first test expects ALPHAREF=1.
    display().canAlphaTestGreaterEqual = false;
    EXPECT_EQ(statesOfCode(12).find("ALPHAREF"), std::string::npos);
}

// A block is reported when the device returns an error or needs more than one pass: code 13 is
// logged for D3D_OK with 2 passes, code 2 with 1 pass is not. The word "multipass" does not follow
// from the number of passes, as code 15 gets it with 1. An unknown result is printed as a signed
// number, so 0x88760820 becomes 2289436704 - 4294967296 = -2005530592.
TEST_F(RenderStates, WriteFailedValidationsToTheListing)
{
    const struct
    {
        int code;
        HRESULT32 result;
        uint32_t passes;
        const char* line;
    } cases[] = {
        {13, D3D_OK, 2, "Error in multipass operation RS_TEXTURE_ALPHA: Passes required 2\n"},
        {9, D3DERR_CONFLICTINGTEXTUREFILTER, 1,
         "Error in operation RS_TEXTURE_ALPHA_FADE: D3DERR_CONFLICTINGTEXTUREFILTER\n"},
        {7, static_cast<HRESULT32>(0x88760820), 1,
         "Error in operation RS_TEXTURE: Unknown D3D Error -2005530592\n"},
        {24, D3DERR_TOOMANYOPERATIONS, 3,
         "Error in multipass operation RS_TEXTURE: D3DERR_TOOMANYOPERATIONS\n"},
        {15, D3DERR_WRONGTEXTUREFORMAT, 1,
         "Error in multipass operation RS_TEXTURE_ALPHA: D3DERR_WRONGTEXTUREFORMAT\n"},
        {10, D3DERR_UNSUPPORTEDALPHAARG, 1,
         "Error in operation RS_TEXTURE_ALPHA_FADE_CLAMP: D3DERR_UNSUPPORTEDALPHAARG\n"},
        {2, D3D_OK, 1, ""},
    };
    std::string expected;
    for (const auto& c : cases)
    {
        // The answer has to be queued before the code is applied, because validation takes it
        // during that call.
        display().device->queueValidationAnswer(c.result, c.passes);
        display().applyRenderStateCode(c.code, true);
        // The listing grows by appending, so the messages must add up in the order of the rows.
        expected += c.line;
    }
    EXPECT_EQ(scene.folder().read("validate.txt"), expected);

    // The device itself can draw every block: validation writes nothing.
    for (int code = 0; code <= 33; ++code)
    {
        display().applyRenderStateCode(code, true);
    }
    // The text is unchanged only if the queued answers were used up above; one left over would
    // have added a line during the loop.
    EXPECT_EQ(scene.folder().read("validate.txt"), expected);
}

// The queued error is the bait: had validation run, it would have been written. The test asks
// whether the file exists, so even an empty listing would fail.
TEST_F(RenderStates, DoNotValidateWhenValidationIsOff)
{
    display().device->queueValidationAnswer(D3DERR_TOOMANYOPERATIONS, 1);
    display().applyRenderStateCode(13, false);
    EXPECT_FALSE(std::filesystem::exists(scene.folder() / "validate.txt"));
}
