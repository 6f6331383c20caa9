/*
 * Checks how the exporter turns host animation into transform (SRT), UV and vertex keys. Two tests
 * call eulerToQuaternion and reduceKeys directly; the others build a HostScene, serve it through
 * CMemoryHost and run a whole export with named options. exportSbx hands back the parsed mesh file
 * for successful cases, while runExport into a scratch folder lets the refusals be checked by
 * return code, log text and the absence of a mesh file. Times in the files are seconds at 30
 * frames per second, counted from the start of the play range.
 */
#include "exporter/AnimationExport.h"

#include "exporter/ExportGlobals.h"
#include "tests/exporter/ExportFixture.h"
#include "tests/exporter/SbxReader.h"

#include <gtest/gtest.h>

namespace
{

// Sine and cosine of 45 degrees, the half angle of the 90 degree turns below.
constexpr float HALF_ROOT = 0.70710677f;

HostModel triangle(const std::string& name)
{
    return meshModel(name, -1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
}

// Sets just the translation. Rotation and scaling keep their defaults in all keys made here, which
// is why the tests expect those two to shrink to a single key.
HostTransformKey key(int frame, HostVec3 translation)
{
    HostTransformKey k;
    k.frame = frame;
    k.transform.translation = translation;
    return k;
}

// Uses the index as the key's time, so the times left after a reduction tell which keys survived.
// The x scale varies while y and z stay at 1, and no rotation or translation keys are added.
ExportedSrtAnim scaleOnly(const std::vector<float>& xs)
{
    ExportedSrtAnim anim;
    for (size_t i = 0; i < xs.size(); ++i)
    {
        anim.scaleKeys.push_back({static_cast<float>(i), xs[i], 1.0f, 1.0f});
    }
    return anim;
}

} // namespace

TEST(AnimationExport, ConvertsEulerAnglesToQuaternions)
{
    // The components are ordered x, y, z, w. A turn of +90 degrees gives a negative axis part, as
    // in (-0.7071, 0, 0, 0.7071) for x. The 180 degree rows expect +1, although the sign of the 90
    // degree rows would suggest -1: q and -q are the same rotation, but the table fixes which of
    // the two is produced.
    const struct
    {
        float rx, ry, rz;
        std::array<float, 4> q;
    } cases[] = {
        {0, 0, 0, {0, 0, 0, 1}},
        {0, 90, 0, {0, -HALF_ROOT, 0, HALF_ROOT}},
        {90, 0, 0, {-HALF_ROOT, 0, 0, HALF_ROOT}},
        {0, 0, 90, {0, 0, -HALF_ROOT, HALF_ROOT}},
        {180, 0, 0, {1, 0, 0, 0}},
        {0, 180, 0, {0, 1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rx << " " << c.ry << " " << c.rz);
        const RotationKey q = eulerToQuaternion(2.5f, c.rx, c.ry, c.rz);
        // The time is passed through untouched and can be compared exactly; the components come
        // from trigonometry and get a tolerance.
        EXPECT_EQ(q.time, 2.5f);
        EXPECT_NEAR(q.x, c.q[0], 1e-6f);
        EXPECT_NEAR(q.y, c.q[1], 1e-6f);
        EXPECT_NEAR(q.z, c.q[2], 1e-6f);
        EXPECT_NEAR(q.w, c.q[3], 1e-6f);
    }
}

TEST(AnimationExport, ReducesKeysAgainstTheCompactedList)
{
    const float A = 1.0f, B = 2.0f;
    // The first key survives in each row, and so does the last, except where a difference of
    // 0.00005 counts as equal and two keys collapse into one. A A A B loses the middle of its run
    // and keeps times 0, 2 and 3, while A A B B keeps all four keys. A A A B B B comes down to 0,
    // 2 and 5, the second run being left with just its last key.
    const struct
    {
        std::vector<float> values;
        std::vector<float> keptTimes;
    } cases[] = {
        {{A, A, A, B, B, B}, {0, 2, 5}},
        {{A, A, B, B}, {0, 1, 2, 3}},
        {{A, A, A, B}, {0, 2, 3}},
        {{A, A + 0.00005f}, {0}},
        {{A, B}, {0, 1}},
        {{A}, {0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.values.size());
        ExportedSrtAnim anim = scaleOnly(c.values);
        // Works in place: the scale keys of anim are themselves shortened.
        reduceKeys(anim);
        std::vector<float> times;
        for (const VectorKey& k : anim.scaleKeys)
        {
            times.push_back(k.time);
        }
        EXPECT_EQ(times, c.keptTimes);
    }
}

TEST(AnimationExport, SamplesThePlayRangeFromTimeZeroWithTheLoopingKey)
{
    HostScene scene;
    HostModel model = triangle("mover");
    // The steps of 1 and 2 units make the three positions differ, so the reduction cannot drop one
    // and the expected list shows the plain samples.
    model.keys = {key(10, {0, 0, 0}), key(11, {1, 0, 0}), key(12, {3, 0, 0})};
    scene.models = {model};
    scene.startFrame = 10;
    scene.endFrame = 12;
    // Frames 10, 11 and 12 become times 0, 1/30 and 2/30, counted from startFrame. Looping adds a
    // fourth key one frame later, at 3/30 = 0.1, which repeats the first position so that the
    // motion closes.
    const struct
    {
        const char* looping;
        std::vector<std::array<float, 4>> translations;
    } cases[] = {
        // Times as the file carries them: six decimals.
        {"0", {{0, 0, 0, 0}, {0.033333f, 1, 0, 0}, {0.066667f, 3, 0, 0}}},
        {"1", {{0, 0, 0, 0}, {0.033333f, 1, 0, 0}, {0.066667f, 3, 0, 0}, {0.1f, 0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.looping);
        CMemoryHost host(scene);
        SbxFile file;
        ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_SRTANIMS", "1"}, {"VX9_EXPORT_LOOPING", c.looping}},
                            file),
                  0);
        EXPECT_EQ(file.flags, 1u);
        // The root object comes first in the file, so the scene's first model is at index 1.
        const SbxObject& mover = file.objects[1];
        EXPECT_EQ(mover.translations, c.translations);
        EXPECT_EQ(mover.start, 0.0f);
        // The end follows the last key, so the looping key lengthens the animation from 0.066667
        // to 0.1.
        EXPECT_EQ(mover.end, c.translations.back()[0]);
        EXPECT_EQ(mover.rotations.size(), 1u);
        EXPECT_EQ(mover.scales.size(), 1u);
    }
}

TEST(AnimationExport, StillModelKeepsOneKeyOfEach)
{
    HostScene scene;
    HostModel model = triangle("still");
    model.transform.rotation = {0, 90, 0};
    scene.models = {model};
    scene.endFrame = 100;
    CMemoryHost host(scene);
    SbxFile file;
    ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_SRTANIMS", "1"}}, file), 0);
    const SbxObject& still = file.objects[1];
    ASSERT_EQ(still.rotations.size(), 1u);
    // A rotation key is laid out as time, x, y, z, w, so index 2 is y. The value agrees with the
    // row for 90 degrees about y in the quaternion test.
    EXPECT_NEAR(still.rotations[0][2], -HALF_ROOT, 1e-6f);
    EXPECT_EQ(still.scales.size(), 1u);
    EXPECT_EQ(still.translations.size(), 1u);
    // The scene's default start frame is 1, so frames 1 to 100 span 99 intervals, or 3.3 seconds.
    // The object keeps this length even though one key of each kind is left.
    EXPECT_NEAR(still.end, 99 / 30.0f, 1e-6f);
}

TEST(AnimationExport, EndFrameBeforeStartFrameMeansNoAnimation)
{
    HostScene scene;
    scene.models = {triangle("backwards")};
    scene.startFrame = 5;
    scene.endFrame = 4;
    // An empty play range is not an error for either kind of animation: the export succeeds and
    // its objects carry no animation.
    for (const char* option : {"VX9_EXPORT_SRTANIMS", "VX9_EXPORT_VERTEXANIMS"})
    {
        SCOPED_TRACE(option);
        CMemoryHost host(scene);
        SbxFile file;
        ASSERT_EQ(exportSbx(host, {{option, "1"}}, file), 0);
        for (const SbxObject& object : file.objects)
        {
            EXPECT_EQ(object.animations, 0);
        }
    }
}

TEST(AnimationExport, RefusesSrtAndVertexAnimationTogether)
{
    HostScene scene;
    scene.models = {triangle("both")};
    CMemoryHost host(scene);
    CScratchFolder folder;
    EXPECT_EQ(runExport(host, folder.path(),
                        {{"VX9_EXPORT_SRTANIMS", "1"}, {"VX9_EXPORT_VERTEXANIMS", "1"}}),
              EXPORT_FILE_ERROR);
    // The whole log is compared, so the refusal must come before anything else is logged, such as
    // the line that announces an object's conversion.
    EXPECT_EQ(readText(folder.path("scene.log")),
              "ERROR: SRT and vertex animations cannot be exported together\n");
    // A text export is named scene.six; the tests that set VX9_EXPORT_BINARY look for scene.sbx
    // instead.
    EXPECT_FALSE(std::filesystem::exists(folder.path("scene.six")));
}

// Vertex animation keeps a key for every frame, so a range whose keys a mesh file cannot count
// is refused before any frame is sampled, and the largest range that fits is exported whole; an
// SRT range whose frames the host cannot number is refused before sampling too.
TEST(AnimationExport, PlayRangeBeyondTheKeyCountIsRefusedBeforeSampling)
{
    // Frames -5 to 32761 are 32761 + 5 + 1 = 32767 keys, the most that fit; they still fit with
    // looping on, so vertex animation gets no extra looping key. One frame more makes 32768. The
    // full int range has 4294967296 frames, which needs a count wider than 32 bits. SRT ranges are
    // not judged by key count here, since the reduction may shrink them, but 0 to 2147483647 is
    // already one frame more than an int can count.
    const struct
    {
        const char* option;
        const char* looping;
        int startFrame;
        int endFrame;
        const char* refusal; // nullptr: exported
    } cases[] = {
        {"VX9_EXPORT_VERTEXANIMS", "1", -5, 32761, nullptr},
        {"VX9_EXPORT_VERTEXANIMS", "0", -5, 32762,
         "ERROR: The play range from frame -5 to 32762 gives 32768 animation keys; a mesh file "
         "holds at most 32767"},
        {"VX9_EXPORT_VERTEXANIMS", "0", -2147483647 - 1, 2147483647,
         "ERROR: The play range from frame -2147483648 to 2147483647 gives 4294967296 animation "
         "keys; a mesh file holds at most 32767"},
        {"VX9_EXPORT_SRTANIMS", "1", -2147483647 - 1, 2147483647,
         "ERROR: The play range from frame -2147483648 to 2147483647 has more frames than the "
         "host can number"},
        {"VX9_EXPORT_SRTANIMS", "0", 0, 2147483647,
         "ERROR: The play range from frame 0 to 2147483647 has more frames than the host can "
         "number"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.option << " " << c.looping << " " << c.endFrame);
        HostScene scene;
        HostModel model = triangle("mover");
        // A steady slide: no two frames are alike.
        model.keys = {key(c.startFrame, {0, 0, 0}), key(c.endFrame, {1000, 0, 0})};
        scene.models = {model};
        scene.startFrame = c.startFrame;
        scene.endFrame = c.endFrame;
        CMemoryHost host(scene);
        CScratchFolder folder;
        const ExportOptions options = {
            {c.option, "1"}, {"VX9_EXPORT_LOOPING", c.looping}, {"VX9_EXPORT_BINARY", "1"}};
        if (c.refusal)
        {
            EXPECT_EQ(runExport(host, folder.path(), options), EXPORT_FILE_ERROR);
            EXPECT_EQ(readText(folder.path("scene.log")), std::string(c.refusal) + "\n");
            // Neither status message may have been shown for the model, which is how the test sees
            // that sampling had not begun.
            EXPECT_FALSE(hasStatus(host, "Exporting animations for mover", 1));
            EXPECT_FALSE(hasStatus(host, "Exporting vertex animations for mover", 1));
            EXPECT_FALSE(std::filesystem::exists(folder.path("scene.sbx")));
            continue;
        }
        SbxFile file;
        ASSERT_EQ(exportSbx(host, options, file), 0);
        ASSERT_FALSE(file.objects.empty());
        // A vertex animation export puts the frames on the root object, which is also the last one
        // in this file.
        EXPECT_EQ(file.objects.back().animations, 1);
        EXPECT_EQ(file.objects.back().frames.size(), 32767u);
    }
}

// SRT keys are counted after their reduction: a model that does not move over any number of
// frames keeps one key of each kind, and one that keeps more keys than a mesh file counts is
// refused once its sampling has kept that many.
TEST(AnimationExport, SrtKeysAreCountedAfterTheirReduction)
{
    // With the default start frame 1, endFrame is also the number of sampled frames. Without
    // looping 32767 frames give 32767 keys and fit, while 32768 do not; with looping the extra key
    // moves the limit down by one, so 32766 fits and 32767 is refused. A still model reduces to
    // one key at 40000 frames, with or without looping, because the looping key repeats the same
    // pose.
    const struct
    {
        bool moving;
        const char* looping;
        int endFrame;
        size_t keys;         // translation keys written
        const char* refusal; // nullptr: exported
    } cases[] = {
        {false, "0", 40000, 1, nullptr},
        {false, "1", 40000, 1, nullptr},
        {true, "0", 32767, 32767, nullptr},
        {true, "1", 32766, 32767, nullptr},
        {true, "0", 32768, 0,
         "ERROR: Object mover keeps more than 32767 animation keys; a mesh file holds at most "
         "32767"},
        {true, "1", 32767, 0,
         "ERROR: Object mover keeps more than 32767 animation keys; a mesh file holds at most "
         "32767"},
        {true, "0", 2000000, 0,
         "ERROR: Object mover keeps more than 32767 animation keys; a mesh file holds at most "
         "32767"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.moving << " " << c.looping << " " << c.endFrame);
        HostScene scene;
        HostModel model = triangle("mover");
        if (c.moving)
        {
            // Even over 2000000 frames the slide of 1000 units moves about 0.0005 a frame, ten
            // times the difference that the reduction test above treats as equal, so no key is
            // dropped.
            model.keys = {key(1, {0, 0, 0}), key(c.endFrame, {1000, 0, 0})};
        }
        scene.models = {model};
        scene.endFrame = c.endFrame;
        CMemoryHost host(scene);
        const ExportOptions options = {{"VX9_EXPORT_SRTANIMS", "1"},
                                       {"VX9_EXPORT_LOOPING", c.looping},
                                       {"VX9_EXPORT_BINARY", "1"}};
        if (c.refusal)
        {
            CScratchFolder folder;
            EXPECT_EQ(runExport(host, folder.path(), options), EXPORT_FILE_ERROR);
            // The conversion line precedes the error: this refusal happens while the object is
            // being converted, unlike that of an oversized play range, whose log holds nothing but
            // the error.
            EXPECT_EQ(readText(folder.path("scene.log")),
                      "Converting object: mover\n" + std::string(c.refusal) + "\n");
            EXPECT_FALSE(std::filesystem::exists(folder.path("scene.sbx")));
            continue;
        }
        SbxFile file;
        ASSERT_EQ(exportSbx(host, options, file), 0);
        const SbxObject& mover = file.objects.back();
        EXPECT_EQ(mover.animations, 1);
        EXPECT_EQ(mover.rotations.size(), 1u);
        EXPECT_EQ(mover.scales.size(), 1u);
        EXPECT_EQ(mover.translations.size(), c.keys);
    }
}

// A LOD holder's translation keys lose the handle's motion in the LOD split, before they are
// reduced: keys that would not reduce as sampled may reduce afterwards. Here the handle creeps
// by less than the tolerance per frame, and the holder, under a parent scaled by one half,
// follows it twice as far: only the copy's difference, zero, reduces to one key.
TEST(AnimationExport, LodHolderKeysAreCountedAfterTheSplit)
{
    constexpr int FRAMES = 40000;
    HostScene scene;
    HostModel handle;
    handle.name = "HANDLE";
    // 1.2 units over 39999 steps are about 0.00003 a frame. The holder's 2.4 units are about
    // 0.00006 in its parent's space, and the parent's scale of 0.5 brings that back to the
    // handle's speed in the world.
    handle.keys = {key(1, {0, 0, 0}), key(FRAMES, {1.2f, 0, 0})};
    HostModel parent;
    parent.name = "half";
    parent.transform.scaling = {0.5f, 0.5f, 0.5f};
    HostModel holder = triangle("H_LOD_tank");
    // The parent is given by its index in scene.models, so the order handle, parent, holder in the
    // list below must match it.
    holder.parent = 1;
    holder.keys = {key(1, {0, 0, 0}), key(FRAMES, {2.4f, 0, 0})};
    scene.models = {handle, parent, holder};
    scene.endFrame = FRAMES;
    CMemoryHost host(scene);
    SbxFile file;
    ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_SRTANIMS", "1"}, {"VX9_EXPORT_BINARY", "1"}}, file), 0);
    // Three models become five objects: the root is added in front, and the LOD split accounts for
    // Old_Lod_Object at the end.
    ASSERT_EQ(file.objects.size(), 5u);
    EXPECT_EQ(file.objects[1].name, "HANDLE");
    // The handle's 40000 nearly equal keys reduce to two, whereas the split object below has no
    // motion left and needs just one.
    EXPECT_EQ(file.objects[1].translations.size(), 2u);
    EXPECT_EQ(file.objects[4].name, "Old_Lod_Object");
    EXPECT_EQ(file.objects[4].translations.size(), 1u);
}

TEST(AnimationExport, ResamplesUvCurvesOnOneTimeLine)
{
    HostScene scene;
    HostTexture texture;
    texture.name = "water";
    texture.picture = "/nonexistent/water";
    texture.uScale = 2.0f;
    texture.curves[CURVE_U_OFFSET].keys = {{0.0f, 0.0f}, {1.0f, 0.5f}};
    HostMaterial material = plainMaterial("sea");
    material.textures = {0};
    scene.textures = {texture};
    scene.materials = {material};
    HostModel model = triangle("pool");
    model.mesh.materials = {0};
    scene.models = {model};
    // An expected key holds time, u offset, v offset, u scale and v scale. Its times are the union
    // of those of all curves, and the other curves are evaluated there: with v scale keyed at 0.5
    // and 1, the u offset at 0.5 becomes 0.25, halfway from 0 to 0.5. At time 0, before its first
    // key, v scale is held at 3. The last two rows give the same keys, and their flags differ by
    // 0x8000 alone, following the interpolation of the v scale curve.
    const struct
    {
        const char* name;
        std::vector<HostFcurveKey> vScaleKeys;
        int vScaleInterpolation;
        uint32_t flags;
        std::vector<std::array<float, 5>> keys;
    } cases[] = {
        {"u offset alone", {}, 1, 0xE002, {{0, 0, 0, 2, 1}, {1, 0.5f, 0, 2, 1}}},
        {"v scale keyed between",
         {{0.5f, 3.0f}, {1.0f, 4.0f}},
         1,
         0x6002,
         {{0, 0, 0, 2, 3}, {0.5f, 0.25f, 0, 2, 3}, {1, 0.5f, 0, 2, 4}}},
        {"constant interpolation marks its curve",
         {{0.5f, 3.0f}, {1.0f, 4.0f}},
         0,
         0xE002,
         {{0, 0, 0, 2, 3}, {0.5f, 0.25f, 0, 2, 3}, {1, 0.5f, 0, 2, 4}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy, so the curves of one row do not reach the next.
        HostScene keyed = scene;
        keyed.textures[0].curves[CURVE_V_SCALE].keys = c.vScaleKeys;
        keyed.textures[0].curves[CURVE_V_SCALE].interpolation = c.vScaleInterpolation;
        CMemoryHost host(keyed);
        SbxFile file;
        // The picture is missing: the export fails for it, but the mesh file is written.
        ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_UVANIMS", "1"}}, file), EXPORT_FILE_ERROR);
        EXPECT_EQ(file.flags, 2u);
        ASSERT_EQ(file.materials.size(), 1u);
        ASSERT_EQ(file.materials[0].uvAnims.size(), 1u);
        const SbxUvAnim& anim = file.materials[0].uvAnims[0];
        EXPECT_EQ(anim.flags, c.flags);
        EXPECT_EQ(anim.keys, c.keys);
        // The animation spans the first to the last key time of the curves, not the scene's play
        // range.
        EXPECT_EQ(anim.start, 0.0f);
        EXPECT_EQ(anim.end, 1.0f);
    }
}

TEST(AnimationExport, SamplesWorldPositionsOfEveryMeshVertexPerFrame)
{
    HostScene scene;
    HostModel model = triangle("blob");
    model.transform.translation = {10, 0, 0};
    // At frame 2 the second vertex falls onto the first; the frame still holds all three.
    model.mesh.shapes = {{1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                         {2, {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}},
                         {3, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}}};
    scene.models = {model, triangle("rock")};
    scene.endFrame = 3;
    CMemoryHost host(scene);
    SbxFile file;
    ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_VERTEXANIMS", "1"}}, file), 0);
    EXPECT_EQ(file.flags, 4u);
    ASSERT_EQ(objectNames(file), std::vector<std::string>{"ROOT"});
    const SbxObject& root = file.objects[0];
    // The model's offset of 10 is already in the sampled positions, so it must not appear in the
    // root's matrix as well, or it would be applied twice.
    EXPECT_EQ(root.matrix[12], 0.0f);
    // Both models are merged into one vertex list: blob has vertices 0 to 2 and rock 3 to 5. These
    // indices serve all frames, so a frame must keep its six positions even where two of them
    // coincide.
    EXPECT_EQ(root.triangles, (std::vector<std::array<int, 4>>{{0, 0, 1, 2}, {0, 3, 4, 5}}));
    ASSERT_EQ(root.frames.size(), 3u);
    // Blob's shapes are shifted by 10 in x; rock has no shapes and repeats its rest positions in
    // all three frames.
    const std::vector<std::vector<std::array<float, 3>>> expected = {
        {{10, 0, 0}, {11, 0, 0}, {10, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{10, 0, 0}, {10, 0, 0}, {10, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{10, 0, 0}, {12, 0, 0}, {10, 2, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    };
    for (size_t f = 0; f < 3; ++f)
    {
        SCOPED_TRACE(f);
        EXPECT_NEAR(root.frames[f].first, static_cast<float>(f) / 30.0f, 1e-6f);
        EXPECT_EQ(root.frames[f].second, expected[f]);
    }
}

TEST(AnimationExport, VertexAnimationSamplesThePlayRange)
{
    HostScene scene;
    HostModel model = triangle("late");
    // The range starts between the two shapes. Frame 2 is halfway from z = 0 to z = 4 and gives z
    // = 2 at time 0; shape keys before the range still take part in the interpolation.
    model.mesh.shapes = {{1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                         {3, {{0, 0, 4}, {1, 0, 4}, {0, 1, 4}}}};
    scene.models = {model};
    scene.startFrame = 2;
    scene.endFrame = 3;
    CMemoryHost host(scene);
    SbxFile file;
    ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_VERTEXANIMS", "1"}}, file), 0);
    const SbxObject& root = file.objects.at(0);
    ASSERT_EQ(root.frames.size(), 2u);
    EXPECT_EQ(root.frames[0].first, 0.0f);
    EXPECT_EQ(root.frames[0].second[0], (std::array<float, 3>{0, 0, 2}));
    EXPECT_EQ(root.frames[1].second[0], (std::array<float, 3>{0, 0, 4}));
}
