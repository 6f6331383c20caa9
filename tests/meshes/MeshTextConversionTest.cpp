// One text mesh file loads the same from its text and from Tolvern's conversion of it: both
// readers hold hexadecimal values at the signed 32-bit range before taking their low bits.
#include "meshes/MeshFileLoader.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/core/ResourceFolder.h"
#include "tests/meshes/SampleMesh.h"
#include "tools/tolvern/MeshText.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::vector<MeshFrame> load(const char* file, const std::string& bytes)
{
    CResourceFolder folder;
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    folder.write(file, bytes);
    folder.start();
    return loadMeshFrames("brush.six");
}

} // namespace

// The sample's links of -1 are written 0xffffffff; written 0xfffffffe (or any value above
// 0x7fffffff) they are held at 0x7fffffff, whose low word is -1 again, in both readers.
TEST(MeshTextConversion, TextAndItsConversionLoadAlike)
{
    const CMeshFileBuilder sample = SampleMesh{}.build();
    for (const char* link : {"0xffffffff", "0xfffffffe", "0x80000000", "0x1ffffffff"})
    {
        SCOPED_TRACE(link);
        const std::string text = replaced(sample.text, "0xffffffff", link);
        const std::vector<uint8_t> converted = convertMeshText(text);
        EXPECT_EQ(std::string(converted.begin(), converted.end()), sample.binary);
        const std::vector<MeshFrame> fromText = load("brush.six", text);
        const std::vector<MeshFrame> fromBinary =
            load("brush.sbx", std::string(converted.begin(), converted.end()));
        ASSERT_EQ(fromText.size(), 5u);
        ASSERT_EQ(fromBinary.size(), fromText.size());
        for (size_t i = 0; i < fromText.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_STREQ(fromText[i].name, fromBinary[i].name);
            const auto indexOf = [](const std::vector<MeshFrame>& frames, const MeshFrame* frame)
            { return frame == nullptr ? -1 : static_cast<int>(frame - frames.data()); };
            EXPECT_EQ(indexOf(fromText, fromText[i].nextSibling),
                      indexOf(fromBinary, fromBinary[i].nextSibling));
            EXPECT_EQ(indexOf(fromText, fromText[i].firstChild),
                      indexOf(fromBinary, fromBinary[i].firstChild));
            EXPECT_EQ(fromText[i].mesh->positions, fromBinary[i].mesh->positions);
            EXPECT_EQ(fromText[i].mesh->faces.size(), fromBinary[i].mesh->faces.size());
            EXPECT_EQ(fromText[i].mesh->bspNodes.size(), fromBinary[i].mesh->bspNodes.size());
        }
    }
}
