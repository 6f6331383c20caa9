/*
 * Tests that mesh frames handed out from the cache equal frames parsed afresh from the same bytes,
 * and share no changeable object with them. The helpers parse a sample, compare two frame arrays
 * field by field and then overwrite one of them, so that a later copy shows whether anything
 * leaked back. Pointers differ between two arrays by design, so links and materials are compared
 * by their place in their own array or list. Some tests go through loadMeshFrames and others use
 * CMeshFrameCache directly, to check what it finds, which materials a copy gets and when kept
 * frames may not be used.
 */
#include "meshes/CMeshFrameCache.h"

#include "core/CGameConfig.h"
#include "meshes/MeshFileLoader.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/core/ResourceFolder.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/meshes/SampleMesh.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

struct CacheFixture
{
    CResourceFolder folder;
    CHeadlessPlatform platform;
    // Needs platform to exist already and to outlive it, hence its place after it.
    CPlatformScope scope{platform};
};

// Equal in size and in every byte, so that -0 and +0 or two NaNs of other bits differ.
template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    // memcmp is skipped for empty vectors, whose data() may be null.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// A fresh read of the bytes, past every cache.
std::vector<MeshFrame> freshRead(const std::string& bytes, bool text)
{
    // The parser works on the given bytes themselves, so neither the file system nor the cache has
    // a part in the result.
    CRecordCursor cursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return parseMeshFrames(cursor, text, "m.six", text ? "m.six" : "m.sbx");
}

// Materials in order of first use by the faces of all frames.
std::vector<const CMaterial*> materialsOf(const std::vector<MeshFrame>& frames)
{
    // A material's place in this list is its number in the comparisons: faces using A, B, A give
    // the list A, B and the numbers 0, 1, 0. Every frame must have a mesh here.
    std::vector<const CMaterial*> materials;
    for (const MeshFrame& frame : frames)
    {
        for (const MeshFace& face : frame.mesh->faces)
        {
            if (std::find(materials.begin(), materials.end(), face.material.get()) ==
                materials.end())
            {
                materials.push_back(face.material.get());
            }
        }
    }
    return materials;
}

// Gives the size of the list for a material that is not in it, so two absent materials would
// compare as equal.
size_t indexOf(const std::vector<const CMaterial*>& materials, const CMaterial* material)
{
    return static_cast<size_t>(std::find(materials.begin(), materials.end(), material) -
                               materials.begin());
}

void expectSameMaterial(const CMaterial& a, const CMaterial& b)
{
    EXPECT_EQ(std::vector<int32_t>(a.textures, a.textures + 4),
              std::vector<int32_t>(b.textures, b.textures + 4));
    EXPECT_EQ(a.lightMapScaleU, b.lightMapScaleU);
    EXPECT_EQ(a.lightMapScaleV, b.lightMapScaleV);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ((std::vector<float>{a.red, a.green, a.blue, a.alpha}),
              (std::vector<float>{b.red, b.green, b.blue, b.alpha}));
    EXPECT_EQ(a.surfaceType, b.surfaceType);
    EXPECT_EQ(a.surface, b.surface);
    EXPECT_EQ(a.uvSequenceCount, b.uvSequenceCount);
    // Ends the comparison if only one side has a controller; after that, testing one side is
    // enough for both.
    ASSERT_EQ(bool(a.uvAnimation), bool(b.uvAnimation));
    EXPECT_EQ(std::vector<float>(a.uvState, a.uvState + 5),
              std::vector<float>(b.uvState, b.uvState + 5));
    if (a.uvAnimation)
    {
        // Two materials must not share a controller, or running one would move the other's
        // texture.
        EXPECT_NE(a.uvAnimation.get(), b.uvAnimation.get());
        EXPECT_EQ(static_cast<CUvAnimController*>(a.uvAnimation.get())->target, a.uvState);
    }
}

void expectSameSet(const CAnimController* a, const CAnimController* b)
{
    // Both sides may lack the controller, but not just one of them.
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a == nullptr)
    {
        return;
    }
    // Equal in content but separate objects, the controller as well as its set, so that playing or
    // editing one leaves the other as it was.
    EXPECT_NE(a, b);
    EXPECT_NE(a->set.get(), b->set.get());
    EXPECT_EQ(a->getKind(), b->getKind());
    EXPECT_EQ(a->sequenceIndex, b->sequenceIndex);
    EXPECT_EQ(a->time, b->time);
    EXPECT_EQ(a->playFlags, b->playFlags);
    // Has to hold before the loop, which reaches into b's sequences by the places of a's.
    ASSERT_EQ(a->set->count(), b->set->count());
    for (size_t s = 0; s < a->set->sequences.size(); ++s)
    {
        const CAnimSequence* x = a->set->sequences[s].get();
        const CAnimSequence* y = b->set->sequences[s].get();
        // A set may have empty places; they must then be empty on both sides.
        ASSERT_EQ(x == nullptr, y == nullptr);
        if (x == nullptr)
        {
            continue;
        }
        EXPECT_NE(x, y);
        EXPECT_EQ((std::vector<float>{x->start, x->end}), (std::vector<float>{y->start, y->end}));
        EXPECT_EQ(x->defaultFlags, y->defaultFlags);
        // The kind of sequence is found by casting: a CSrtSequence has its three key lists
        // compared byte for byte, and anything else must be a CVertexSequence on both sides.
        if (const auto* srt = dynamic_cast<const CSrtSequence*>(x))
        {
            const auto* other = dynamic_cast<const CSrtSequence*>(y);
            ASSERT_NE(other, nullptr);
            EXPECT_TRUE(sameBytes(srt->rotationKeys, other->rotationKeys));
            EXPECT_TRUE(sameBytes(srt->scaleKeys, other->scaleKeys));
            EXPECT_TRUE(sameBytes(srt->translationKeys, other->translationKeys));
            continue;
        }
        const auto* vertex = dynamic_cast<const CVertexSequence*>(x);
        const auto* other = dynamic_cast<const CVertexSequence*>(y);
        ASSERT_TRUE(vertex != nullptr && other != nullptr);
        EXPECT_EQ(vertex->vertexData, other->vertexData);
        ASSERT_EQ(vertex->keys.size(), other->keys.size());
        for (size_t k = 0; k < vertex->keys.size(); ++k)
        {
            EXPECT_EQ(vertex->keys[k].time, other->keys[k].time);
            // Each key points into its own sequence's data, at the same place.
            EXPECT_EQ(vertex->keys[k].vertices - vertex->vertexData.data(),
                      other->keys[k].vertices - other->vertexData.data());
        }
    }
}

void expectSameQuickMesh(const CQuickMesh& a,
                         const CQuickMesh& b,
                         const std::vector<const CMaterial*>& materialsA,
                         const std::vector<const CMaterial*>& materialsB)
{
    EXPECT_NE(&a, &b);
    // Asks for every kind in turn, so a copy that came out as another class of quick mesh fails
    // even when its data agrees.
    for (const int32_t tag : {QUICK_MESH_TAG, ENV_QUICK_MESH_TAG, UNLIT_QUICK_MESH_TAG,
                              LIGHTMAP_QUICK_MESH_TAG, MAGMA_QUICK_MESH_TAG})
    {
        EXPECT_EQ(a.isKindOf(tag), b.isKindOf(tag)) << tag;
    }
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.uvs, b.uvs);
    EXPECT_EQ(a.colours, b.colours);
    EXPECT_TRUE(sameBytes(a.vertices, b.vertices));
    EXPECT_TRUE(sameBytes(a.triangles, b.triangles));
    EXPECT_EQ(a.renderState, b.renderState);
    EXPECT_EQ(a.receivesProjectedLight, b.receivesProjectedLight);
    // The material pointers belong to different arrays, so their numbers are compared.
    EXPECT_EQ(indexOf(materialsA, a.material), indexOf(materialsB, b.material));
    // Rules out the case where both materials are missing from their lists and the line above
    // passes on two equal sizes.
    EXPECT_LT(indexOf(materialsB, b.material), materialsB.size());
    // Only the presence of the light cache is compared, not what it holds.
    EXPECT_EQ(bool(a.lightCache), bool(b.lightCache));
    EXPECT_EQ(a.staticLight, b.staticLight);
    EXPECT_EQ(a.sphereCentre, b.sphereCentre);
    EXPECT_EQ(a.sphereRadius, b.sphereRadius);
    EXPECT_EQ(a.dynamicLightWeight, b.dynamicLightWeight);
}

// Field by field, with objects of their own on each side and materials used alike.
void expectSameFrames(const std::vector<MeshFrame>& a, const std::vector<MeshFrame>& b)
{
    ASSERT_EQ(a.size(), b.size());
    const std::vector<const CMaterial*> materialsA = materialsOf(a);
    const std::vector<const CMaterial*> materialsB = materialsOf(b);
    // Checked before anything is indexed: equal counts allow the lists to be walked in pairs, the
    // first material used on one side against the first used on the other.
    ASSERT_EQ(materialsA.size(), materialsB.size());
    for (size_t m = 0; m < materialsA.size(); ++m)
    {
        SCOPED_TRACE(testing::Message() << "material " << m);
        EXPECT_NE(materialsA[m], materialsB[m]);
        // Reads through both pointers, so each face must carry a material, even in the form built
        // with a material count of 0.
        expectSameMaterial(*materialsA[m], *materialsB[m]);
    }
    // Turns a link into an index in its own array, with -1 for none. A copy whose links still
    // pointed into the source array would give a different number.
    const auto indexIn = [](const std::vector<MeshFrame>& frames, const MeshFrame* frame)
    { return frame == nullptr ? -1 : frame - frames.data(); };
    for (size_t i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        EXPECT_STREQ(a[i].name, b[i].name);
        // Compared as bytes, so that even the sign of a zero has to agree.
        EXPECT_EQ(std::memcmp(&a[i].transform, &b[i].transform, sizeof(CMatrix43)), 0);
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_EQ(indexIn(a, a[i].nextSibling), indexIn(b, b[i].nextSibling));
        EXPECT_EQ(indexIn(a, a[i].firstChild), indexIn(b, b[i].firstChild));
        const CMesh& x = *a[i].mesh;
        const CMesh& y = *b[i].mesh;
        EXPECT_NE(&x, &y);
        EXPECT_STREQ(x.name, y.name);
        EXPECT_EQ(x.sphereCentre, y.sphereCentre);
        EXPECT_EQ(x.sphereRadius, y.sphereRadius);
        EXPECT_TRUE(sameBytes(x.colours, y.colours));
        EXPECT_TRUE(sameBytes(x.uvs, y.uvs));
        EXPECT_EQ(x.positions, y.positions);
        EXPECT_EQ(x.normals, y.normals);
        ASSERT_EQ(x.faces.size(), y.faces.size());
        for (size_t f = 0; f < x.faces.size(); ++f)
        {
            EXPECT_EQ(x.faces[f].cornerCount, y.faces[f].cornerCount);
            EXPECT_EQ(std::memcmp(x.faces[f].plane, y.faces[f].plane, sizeof(x.faces[f].plane)), 0);
            EXPECT_EQ(
                std::memcmp(x.faces[f].corners, y.faces[f].corners, sizeof(x.faces[f].corners)), 0);
            // Faces that share a material on one side must share one on the other; equal but
            // separate materials would be numbered differently.
            EXPECT_EQ(indexOf(materialsA, x.faces[f].material.get()),
                      indexOf(materialsB, y.faces[f].material.get()));
        }
        expectSameSet(x.animController.get(), y.animController.get());
        expectSameSet(x.vertexAnimController.get(), y.vertexAnimController.get());
        if (x.animController)
        {
            // A controller that has just been read drives nothing yet, so a copy must not carry
            // over a target from elsewhere.
            EXPECT_EQ(y.animController->target, nullptr);
        }
        if (x.vertexAnimController)
        {
            EXPECT_EQ(y.vertexAnimController->target, nullptr);
        }
        ASSERT_EQ(x.bspNodes.size(), y.bspNodes.size());
        for (size_t n = 0; n < x.bspNodes.size(); ++n)
        {
            // Front and back are compared as plain values, along with the face list of each node.
            EXPECT_EQ(x.bspNodes[n].faceList, y.bspNodes[n].faceList);
            EXPECT_EQ(x.bspNodes[n].front, y.bspNodes[n].front);
            EXPECT_EQ(x.bspNodes[n].back, y.bspNodes[n].back);
        }
        ASSERT_EQ(x.quickMeshes.size(), y.quickMeshes.size());
        for (size_t q = 0; q < x.quickMeshes.size(); ++q)
        {
            expectSameQuickMesh(*x.quickMeshes[q], *y.quickMeshes[q], materialsA, materialsB);
        }
    }
}

// Changes every kind of thing a frame array holds.
void scribbleOver(std::vector<MeshFrame>& frames)
{
    for (MeshFrame& frame : frames)
    {
        frame.name[0] = 'X';
        frame.transform.m[3][0] += 5.0f;
        CMesh& mesh = *frame.mesh;
        mesh.scale(3.0f);
        for (CVector3& normal : mesh.normals)
        {
            normal.x = 7.0f;
        }
        for (MeshFace& face : mesh.faces)
        {
            // Reaches the material through the face's reference, so every face and quick mesh that
            // uses it sees the change.
            face.material->flags |= 0x100;
            face.material->red = 0.25f;
            face.corners[0].uvIndex = 1;
        }
        for (CBspNode& node : mesh.bspNodes)
        {
            node.faceList.push_back(0);
        }
        for (std::unique_ptr<CQuickMesh>& quick : mesh.quickMeshes)
        {
            quick->positions.push_back({9.0f, 9.0f, 9.0f});
            quick->renderState = RS_TEXTURE_ADD;
        }
        if (mesh.animController)
        {
            // Assumes without a check that this controller's first sequence is a CSrtSequence; in
            // the sample, vertex keys sit in the other controller.
            auto* srt = static_cast<CSrtSequence*>(mesh.animController->set->sequences[0].get());
            srt->translationKeys[0].x = 42.0f;
            mesh.animController->setTime(1.5f);
        }
        if (mesh.vertexAnimController)
        {
            auto* vertex =
                static_cast<CVertexSequence*>(mesh.vertexAnimController->set->sequences[0].get());
            vertex->vertexData[0] = 42.0f;
        }
        // Comes last, after the quick meshes themselves were changed: first their contents, then
        // the list that owns them.
        mesh.quickMeshes.clear();
    }
}

struct Form
{
    const char* what;
    SampleMesh sample;
    bool text;
};

// The sample in both file forms with its default settings, then three variants that each change
// one setting: vertex keys, no materials and unlit.
std::vector<Form> forms()
{
    SampleMesh vertexAnimated;
    vertexAnimated.headerFlags = 4;
    SampleMesh bare;
    bare.materialCount = 0;
    SampleMesh unlit;
    unlit.renderFlags = 0x100;
    return {{"text", SampleMesh{}, true},
            {"binary", SampleMesh{}, false},
            {"vertex keys", vertexAnimated, true},
            {"no materials", bare, false},
            {"unlit", unlit, true}};
}

// Picks the form a test writes to disk or parses directly; both come from the same build.
std::string bytesOf(const Form& form)
{
    const CMeshFileBuilder built = form.sample.build();
    return form.text ? built.text : built.binary;
}

} // namespace

// Each read after the first copies what the first kept; every copy equals a fresh read, and
// whatever a user changes in its copy (or in the first read's frames) stays out of later copies.
TEST(CMeshFrameCache, EveryReadEqualsAFreshReadWhateverEarlierReadersChanged)
{
    for (const Form& form : forms())
    {
        SCOPED_TRACE(form.what);
        CacheFixture fixture;
        const std::string bytes = bytesOf(form);
        // The binary form is stored as m.sbx, yet the read below asks for m.six in either case.
        fixture.folder.write(form.text ? "m.six" : "m.sbx", bytes);
        fixture.folder.start();
        const std::vector<MeshFrame> fresh = freshRead(bytes, form.text);
        // Makes sure that the sample was parsed at all, as comparing two empty arrays would pass.
        ASSERT_EQ(fresh.size(), 5u);
        // Read 0 fills the cache, read 1 copies from it after the first reader's changes, and read
        // 2 copies again after a copy has been changed.
        for (int read = 0; read < 3; ++read)
        {
            SCOPED_TRACE(read);
            std::vector<MeshFrame> frames = loadMeshFrames("m.six");
            expectSameFrames(fresh, frames);
            scribbleOver(frames);
        }
    }
}

// A copy made straight from the cache: its own objects, equal to a fresh read, with the
// materials handed in; changing it leaves the kept frames alone.
TEST(CMeshFrameCache, CopiesUseTheGivenMaterialsAndLeaveTheKeptFramesAlone)
{
    for (const Form& form : forms())
    {
        SCOPED_TRACE(form.what);
        CacheFixture fixture;
        fixture.folder.start();
        const std::string bytes = bytesOf(form);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        // Parsed twice: read is handed to the cache and then spoiled, while fresh stays untouched
        // as the measure.
        std::vector<MeshFrame> read = freshRead(bytes, form.text);
        const std::vector<MeshFrame> fresh = freshRead(bytes, form.text);
        std::vector<CRef<CMaterial>> materials;
        for (const CMaterial* material : materialsOf(read))
        {
            // The frames hold references of their own to these materials, so this one is added
            // with the constructor and not taken over with adopt. The cast is needed because
            // materialsOf returns const pointers.
            materials.push_back(CRef<CMaterial>(const_cast<CMaterial*>(material)));
        }
        CMeshFrameCache cache;
        // Kept under capitals and looked up below in small letters, so the lookup must ignore
        // case.
        cache.keep("M.SIX", data, bytes.size(), "", read, materials,
                   std::vector<uint32_t>(materials.size(), 0));
        // Done after keep, to show that the cache holds frames of its own and not the caller's.
        scribbleOver(read);
        const KeptMeshFile* kept = cache.find("m.six", data, bytes.size());
        ASSERT_NE(kept, nullptr);
        // The second round copies after the first copy has been spoiled, which would show any
        // object shared with the kept frames.
        for (int copy = 0; copy < 2; ++copy)
        {
            std::vector<CRef<CMaterial>> fresher;
            for (const CMaterial* material : materialsOf(fresh))
            {
                // New materials that take over only the flags. Apart from those they are blank,
                // which is why this test compares quick meshes and a few fields and not whole
                // frames.
                fresher.push_back(CRef<CMaterial>::adopt(new CMaterial));
                fresher.back()->flags = material->flags;
            }
            std::vector<MeshFrame> frames =
                CMeshFrameCache::copyFrames(kept->frames, kept->materials, fresher);
            const std::vector<const CMaterial*> used = materialsOf(frames);
            ASSERT_EQ(used.size(), fresher.size());
            for (size_t m = 0; m < used.size(); ++m)
            {
                // The kept materials and the new ones are both listed in order of first use, so
                // the material at place m in the copy must be the new one at place m, the same
                // object and not merely an equal one.
                EXPECT_EQ(used[m], fresher[m].get());
            }
            for (size_t i = 0; i < frames.size(); ++i)
            {
                for (size_t q = 0; q < frames[i].mesh->quickMeshes.size(); ++q)
                {
                    // Each quick mesh is numbered against its own side's list, so its material
                    // must have moved along with those of the faces.
                    expectSameQuickMesh(*fresh[i].mesh->quickMeshes[q],
                                        *frames[i].mesh->quickMeshes[q], materialsOf(fresh), used);
                }
            }
            EXPECT_STREQ(frames[1].name, fresh[1].name);
            EXPECT_EQ(frames[1].mesh->positions, fresh[1].mesh->positions);
            scribbleOver(frames);
        }
    }
}

// Bytes that differ from the kept ones, even in one byte of the same length, find nothing; the
// name matches in any case.
TEST(CMeshFrameCache, FindsOnlyTheVeryBytesKept)
{
    CacheFixture fixture;
    fixture.folder.start();
    const std::string bytes = SampleMesh{}.build().binary;
    std::vector<MeshFrame> read = freshRead(bytes, false);
    std::vector<CRef<CMaterial>> materials;
    for (const CMaterial* material : materialsOf(read))
    {
        materials.push_back(CRef<CMaterial>(const_cast<CMaterial*>(material)));
    }
    CMeshFrameCache cache;
    cache.keep("m.sbx", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "", read,
               materials, {0});
    std::string changed = bytes;
    // Flips the lowest bit of the middle byte: the length stays the same and only a comparison of
    // the contents can tell.
    changed[changed.size() / 2] ^= 1;
    const struct
    {
        const char* name;
        std::string bytes;
        bool found;
    } cases[] = {
        {"m.sbx", bytes, true},
        {"M.SBX", bytes, true},
        {"n.sbx", bytes, false},
        {"m.sbx", changed, false},
        {"m.sbx", bytes.substr(0, bytes.size() - 1), false},
        {"m.sbx", bytes + '\0', false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.bytes.size());
        // Compared as found or not found, as the cache gives null when nothing fits.
        EXPECT_EQ(cache.find(c.name, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                             c.bytes.size()) != nullptr,
                  c.found);
    }
}

// A record changed under the same name and length is read again, in either form.
TEST(CMeshFrameCache, AChangedRecordOfTheSameLengthIsReadAgain)
{
    SampleMesh moved;
    moved.triangleVertex = 1; // one digit of the text, two bytes of the binary form
    for (const bool text : {true, false})
    {
        SCOPED_TRACE(text);
        std::vector<std::string> versions = {SampleMesh{}.build().text, moved.build().text};
        if (!text)
        {
            versions = {SampleMesh{}.build().binary, moved.build().binary};
        }
        // With different lengths, a check of the length alone would be enough to pass this test.
        ASSERT_EQ(versions[0].size(), versions[1].size());
        // Old, new and old again: the last round must give the first frames once more and not
        // those of the version read in between.
        for (const std::string& bytes : {versions[0], versions[1], versions[0]})
        {
            // A new folder each time, so the changed file appears under the same name.
            CacheFixture fixture;
            fixture.folder.write(text ? "m.six" : "m.sbx", bytes);
            fixture.folder.start();
            const std::vector<MeshFrame> frames = loadMeshFrames("m.six");
            expectSameFrames(freshRead(bytes, text), frames);
        }
    }
}

// Materials read with other flags than the kept ones (the environment-map setting changed) give
// the quick meshes of a fresh read, not the kept ones.
TEST(CMeshFrameCache, MaterialsReadWithOtherFlagsGiveTheQuickMeshesOfAFreshRead)
{
    SampleMesh shiny;
    shiny.renderFlags = 0x800;
    const std::string bytes = shiny.build().text;
    CGameConfig config;
    // The setting is read through this global pointer, so it must be in place before a mesh is
    // loaded or parsed.
    gGameConfig = &config;
    // Frames first kept with environment maps on are asked for with them off, then with them on
    // again. Both changes of the setting must show in the class of the quick mesh, although the
    // file's bytes never change.
    for (const bool environmentMaps : {true, false, true})
    {
        SCOPED_TRACE(environmentMaps);
        config.environmentMaps = environmentMaps;
        CacheFixture fixture;
        fixture.folder.write("m.six", bytes);
        fixture.folder.start();
        const std::vector<MeshFrame> frames = loadMeshFrames("m.six");
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(frames[1].mesh->quickMeshes[0]->isKindOf(ENV_QUICK_MESH_TAG), environmentMaps);
        // The fresh read has to run under the same setting as the load, so it is made before the
        // next round changes it.
        expectSameFrames(freshRead(bytes, true), frames);
    }
    // config is a local of this test, so the pointer must not outlive it.
    gGameConfig = nullptr;
}

// A texture the display no longer has ends a read of kept frames as it ends a fresh one.
TEST(CMeshFrameCache, ATextureGoneSinceEndsTheRead)
{
    SampleMesh textured;
    textured.textureName = "panel.bmp";
    const std::string bytes = textured.build().text;
    // The first round can keep the frames and the second reuse them. In the third the mesh file is
    // unchanged but its texture is gone, and the last shows that a failed read does not spoil
    // later ones.
    for (const bool withTexture : {true, true, false, true})
    {
        SCOPED_TRACE(withTexture);
        std::vector<std::pair<std::string, std::string>> files = {{"m.six", bytes}};
        if (withTexture)
        {
            files.push_back({"panel.bmp", makeBmp(8, 8)});
        }
        DisplayScene scene;
        scene.start(files);
        const std::vector<MeshFrame> frames = loadMeshFrames("m.six");
        // A failed read gives an empty array, not frames with the texture left out.
        EXPECT_EQ(frames.size(), withTexture ? 5u : 0u);
    }
}

// Each face of a copy takes to[i] for the from[i] it used, the last pair where a material is
// given twice, and none for a material not given; faces of one material in runs or apart, and
// quick meshes, alike.
TEST(CMeshFrameCache, CopiesMapEveryMaterialByItsLastPair)
{
    std::vector<CRef<CMaterial>> made;
    for (int i = 0; i < 7; ++i)
    {
        made.push_back(CRef<CMaterial>::adopt(new CMaterial));
    }
    const CRef<CMaterial>& a = made[0];
    const CRef<CMaterial>& b = made[1];
    const CRef<CMaterial>& unlisted = made[2];
    // a is listed twice, with made[3] and then made[5]. The later pair counts, so made[3] must not
    // turn up in the copy.
    const std::vector<CRef<CMaterial>> from = {a, b, a};
    const std::vector<CRef<CMaterial>> to = {made[3], made[4], made[5]};
    const struct
    {
        const CMaterial* used;
        // The list has a twice in a row and once more after other materials, an unlisted material
        // and a face without one, so a result remembered from the previous face cannot be carried
        // over wrongly.
        const CMaterial* mapped;
    } cases[] = {{a.get(), made[5].get()},  {a.get(), made[5].get()}, {b.get(), made[4].get()},
                 {unlisted.get(), nullptr}, {a.get(), made[5].get()}, {nullptr, nullptr},
                 {b.get(), made[4].get()},  {b.get(), made[4].get()}};
    // frames[0] gets no mesh, so the copy must cope with a frame that has none.
    std::vector<MeshFrame> frames(2);
    frames[0].firstChild = &frames[1];
    frames[1].mesh = CRef<CMesh>::adopt(new CMesh);
    for (const auto& c : cases)
    {
        frames[1].mesh->faces.emplace_back();
        frames[1].mesh->faces.back().material = CRef<CMaterial>(const_cast<CMaterial*>(c.used));
    }
    frames[1].mesh->quickMeshes.push_back(std::make_unique<CQuickMesh>());
    // A quick mesh holds a plain pointer to its material, not a reference, so it has to be mapped
    // separately from the faces.
    frames[1].mesh->quickMeshes.back()->material = b.get();
    const std::vector<MeshFrame> copy = CMeshFrameCache::copyFrames(frames, from, to);
    ASSERT_EQ(copy.size(), 2u);
    // The link must lead into the copy's own array; one into frames would dangle once the source
    // was gone.
    EXPECT_EQ(copy[0].firstChild, &copy[1]);
    // Guards the loop, which reads the copy's faces by the number of cases.
    ASSERT_EQ(copy[1].mesh->faces.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy[1].mesh->faces[i].material.get(), cases[i].mapped);
    }
    EXPECT_EQ(copy[1].mesh->quickMeshes.at(0)->material, made[4].get());
}
