/*
 * Samples the host's animation over the play range into key lists for export. exportAnimations
 * records local rotation, scaling and translation, while exportVertexAnimation records global
 * vertex positions; both store into the same record.animation, so a later call replaces the
 * earlier result. Both step the host's current frame and put it back to gStartFrame.
 * checkPlayRange belongs before them, and reduceKeys after the LOD split. UV animation takes a
 * separate path: it merges the key times of four texture curves and returns its result instead of
 * storing it.
 */
#include "exporter/AnimationExport.h"

#include "exporter/ExportGlobals.h"
#include "exporter/Matrix43.h"
#include "exporter/Quaternion.h"
#include "exporter/SceneWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

float frameSeconds(const SAA_Elem& scene, int frame)
{
    float seconds = 0.0f;
    SAA_CALL(gHost->frame2Seconds(scene, frame, &seconds));
    return seconds;
}

// Times are left out of the comparison. A quaternion and its negation describe the same rotation
// but count as different here, which only costs an extra key.
bool sameRotation(const RotationKey& a, const RotationKey& b)
{
    return nearlyEqual(a.x, b.x) && nearlyEqual(a.y, b.y) && nearlyEqual(a.z, b.z) &&
           nearlyEqual(a.w, b.w);
}

bool sameVector(const VectorKey& a, const VectorKey& b)
{
    return nearlyEqual(a.x, b.x) && nearlyEqual(a.y, b.y) && nearlyEqual(a.z, b.z);
}

// A key list reduced as its keys come, as if compacted in place: keys 0 and 1 stay; key j is
// compared with positions j - 2 and j - 1 of the list being compacted (an entry already kept
// there, else the unreduced key) and, when within the tolerance of both, overwrites the last kept
// entry; otherwise it is kept as the next entry. Last, two keys alike become one.
template <typename Key> class CKeyReduction
{
  public:
    explicit CKeyReduction(bool (*same)(const Key&, const Key&)) : m_same(same) {}

    // A run of alike keys shrinks to its first and last. For values A, A, A, A, B, keys 0 and 1
    // are kept, keys 2 and 3 each overwrite the second entry, and B is appended, leaving keys 0, 3
    // and 4. The overwritten entry is never key 0, because two entries are already kept by the
    // time j reaches 2.
    void add(const Key& key)
    {
        const size_t j = m_count++;
        if (j >= 2 && m_same(key, at(j - 2, j)) && m_same(key, at(j - 1, j)))
        {
            m_kept.back() = key;
        }
        else
        {
            m_kept.push_back(key);
        }
        // Shifted only after the comparison; done earlier, the key would be compared with itself.
        m_unreduced[0] = m_unreduced[1];
        m_unreduced[1] = key;
    }

    // Never falls below its value once past two: only the last step takes one away.
    size_t keptCount() const { return m_kept.size(); }

    std::vector<Key> finish()
    {
        // A track that never changes ends as its first key alone. Longer lists are left as they
        // are.
        if (m_kept.size() == 2 && m_same(m_kept[1], m_kept[0]))
        {
            m_kept.resize(1);
        }
        // Moves the list out, so a reduction can be finished only once.
        return std::move(m_kept);
    }

  private:
    // Position p (j - 2 or j - 1) as key j finds it.
    const Key& at(size_t p, size_t j) const
    {
        // The index turns j - 2 into 0 and j - 1 into 1. Once keys have been merged, the kept list
        // is shorter than p and the unreduced copies are used.
        return p < m_kept.size() ? m_kept[p] : m_unreduced[p + 2 - j];
    }

    bool (*m_same)(const Key&, const Key&);
    std::vector<Key> m_kept;
    Key m_unreduced[2]; // keys j - 2 and j - 1
    // Counts the keys added, not those kept; it gives the next key its j.
    size_t m_count = 0;
};

// Uses the same reduction that CKeyLimit counts with, so for keys unchanged since sampling the two
// agree on the length. An empty list stays empty.
template <typename Key>
void reduceList(std::vector<Key>& keys, bool (*same)(const Key&, const Key&))
{
    CKeyReduction<Key> reduction(same);
    for (const Key& key : keys)
    {
        reduction.add(key);
    }
    keys = reduction.finish();
}

// Keys are reduced only after the LOD split, which takes the handle's motion off the translation
// keys of LOD holders; every other list reduces alike as it is sampled, so one that keeps more
// keys than a mesh file counts refuses the scene before the rest of the range is sampled.
class CKeyLimit
{
  public:
    explicit CKeyLimit(const ExportedObject& record)
        : m_name(record.name), m_translationsChange(isLodHolder(record.name))
    {
    }

    // Takes one sampled frame, in time order, and throws CSceneRefused once the longest of the
    // three lists passes the limit. For an LOD holder the translation list stays empty here and so
    // never triggers it.
    void add(const RotationKey& rotation, const VectorKey& scaling, const VectorKey& translation)
    {
        m_rotations.add(rotation);
        m_scales.add(scaling);
        if (!m_translationsChange)
        {
            m_translations.add(translation);
        }
        if (std::max({m_rotations.keptCount(), m_scales.keptCount(), m_translations.keptCount()}) >
            static_cast<size_t>(MAX_WORD_COUNT))
        {
            throw CSceneRefused(format("ERROR: Object %s keeps more than %d animation keys; a "
                                       "mesh file holds at most %d",
                                       m_name.c_str(), MAX_WORD_COUNT, MAX_WORD_COUNT));
        }
    }

  private:
    std::string m_name;
    bool m_translationsChange;
    CKeyReduction<RotationKey> m_rotations{sameRotation};
    CKeyReduction<VectorKey> m_scales{sameVector};
    CKeyReduction<VectorKey> m_translations{sameVector};
};

// Exact, without a tolerance. Not-a-number matches any value, because both comparisons are then
// false.
bool sameFloat(float a, float b) { return !(a < b) && !(a > b); }

// times and values run in parallel, one entry for each key. The handle is kept so that the curve
// can also be evaluated between its keys.
struct UvCurve
{
    SAA_Elem curve;
    std::vector<float> times;
    std::vector<float> values;
};

// Reads the curve's own keys and sets constantBit in flags when its interpolation is 0. An invalid
// curve comes back with empty lists and adds no times to the merged line.
UvCurve
readCurve(const SAA_Elem& scene, const SAA_Elem& curve, uint32_t constantBit, uint32_t& flags)
{
    UvCurve out{curve, {}, {}};
    SAA_Boolean valid = 0;
    SAA_CALL(gHost->elementIsValid(scene, curve, &valid));
    if (!valid)
    {
        return out;
    }
    int interpolation = 0;
    SAA_CALL(gHost->fcurveGetInterpolation(scene, curve, &interpolation));
    if (interpolation == 0)
    {
        flags |= constantBit;
    }
    int count = 0;
    SAA_CALL(gHost->fcurveGetNbKeys(scene, curve, &count));
    // A negative count would turn into a huge size when converted, so it is raised to 0.
    std::vector<SAA_SubElem> keys(static_cast<size_t>(std::max(count, 0)));
    SAA_CALL(gHost->fcurveGetKeys(scene, curve, count, keys.data()));
    for (const SAA_SubElem& key : keys)
    {
        float time = 0.0f;
        float value = 0.0f;
        SAA_CALL(gHost->fcurveKeyGetTime(scene, key, &time));
        SAA_CALL(gHost->fcurveKeyGetValue(scene, key, &value));
        out.times.push_back(time);
        out.values.push_back(value);
    }
    return out;
}

} // namespace

// The bound is strict, so a difference of exactly the tolerance counts as a change. Not-a-number
// is never nearly equal, so such keys are not merged.
bool nearlyEqual(float a, float b) { return std::fabs(a - b) < FLOAT_TOLERANCE; }

int compareFloats(float a, float b)
{
    // Not-a-number sorts last so the order stays strict.
    if (std::isnan(a) || std::isnan(b))
    {
        return std::isnan(a) == std::isnan(b) ? 0 : (std::isnan(a) ? 1 : -1);
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Angles are in degrees. The matrix is written for row vectors and turns about x first, then y,
// then z: with rz 90 alone, the first row becomes 0, 1, 0, so the x axis lands on y.
RotationKey eulerToQuaternion(float time, float rx, float ry, float rz)
{
    const float ax = rx * DEGREES_TO_RADIANS;
    const float ay = ry * DEGREES_TO_RADIANS;
    const float az = rz * DEGREES_TO_RADIANS;
    const float cx = std::cos(ax), sx = std::sin(ax);
    const float cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    Matrix43 rotation;
    const float rows[3][3] = {{cy * cz, cy * sz, -sy},
                              {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
                              {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy}};
    std::copy(&rows[0][0], &rows[0][0] + 9, &rotation.m[0][0]);
    const Quaternion q = rotation.toQuaternion();
    return {time, q.x, q.y, q.z, q.w};
}

void checkPlayRange()
{
    // Widened before the subtraction, since a range across the whole int span would overflow an
    // int. Both ends count: frames 10 to 10 give 1.
    const int64_t frames = static_cast<int64_t>(gEndFrame) - gStartFrame + 1;
    // Vertex animation keeps a key for every frame, so a range beyond the file's key count would
    // only be sampled to be refused.
    if (gExportVertexAnims && frames > MAX_WORD_COUNT)
    {
        throw CSceneRefused(format("ERROR: The play range from frame %d to %d gives %lld animation "
                                   "keys; a mesh file holds at most %d",
                                   gStartFrame, gEndFrame, static_cast<long long>(frames),
                                   MAX_WORD_COUNT));
    }
    // SRT keys are counted after their reduction, but the frames of the range are numbered from
    // 0 in the host's int, and the looping key takes the number after the last.
    const int64_t numbers = frames + (gExportLooping ? 1 : 0);
    if (gExportSRTAnims && numbers > INT32_MAX)
    {
        throw CSceneRefused(format("ERROR: The play range from frame %d to %d has more frames than "
                                   "the host can number",
                                   gStartFrame, gEndFrame));
    }
}

void exportAnimations(const SAA_Elem& scene, const SAA_Elem& model, ExportedObject& record)
{
    showStatus(format("Exporting animations for %s", record.name.c_str()), 1);
    const int frames = static_cast<int>(std::max<int64_t>(
        static_cast<int64_t>(gEndFrame) - gStartFrame + 1, 0)); // checkPlayRange bounds it
    if (frames == 0)
    {
        return; // an end frame before the start frame: no animation
    }
    ExportedSrtAnim anim;
    // Fed alongside the full lists below; it only counts, and the record receives the unreduced
    // keys.
    CKeyLimit limit(record);
    for (int i = 0; i < frames; ++i)
    {
        // Must come before the three getters, which read the model at the host's current frame.
        SAA_CALL(gHost->sceneSetPlayCtrlCurrentFrame(scene, gStartFrame + i));
        VectorKey rotation, scaling, translation;
        SAA_CALL(gHost->modelGetRotation(scene, model, SAA_COORDSYS_LOCAL, &rotation.x, &rotation.y,
                                         &rotation.z));
        SAA_CALL(gHost->modelGetScaling(scene, model, SAA_COORDSYS_LOCAL, &scaling.x, &scaling.y,
                                        &scaling.z));
        SAA_CALL(gHost->modelGetTranslation(scene, model, SAA_COORDSYS_LOCAL, &translation.x,
                                            &translation.y, &translation.z));
        // Only the translation is a length; rotation and scaling do not depend on the unit.
        if (gScaling)
        {
            translation.x *= gScaleFactor;
            translation.y *= gScaleFactor;
            translation.z *= gScaleFactor;
        }
        // Uses i and not gStartFrame + i, so a range of 100 to 130 is timed from frame 0.
        const float time = frameSeconds(scene, i);
        scaling.time = translation.time = time;
        anim.rotationKeys.push_back(eulerToQuaternion(time, rotation.x, rotation.y, rotation.z));
        anim.scaleKeys.push_back(scaling);
        anim.translationKeys.push_back(translation);
        limit.add(anim.rotationKeys.back(), scaling, translation);
    }
    // Repeats the first pose one frame after the last, giving the final sample time to blend back
    // into the start. A range of 1 to 30 has samples 0 to 29 and its looping key at 30.
    if (gExportLooping)
    {
        const float time = frameSeconds(scene, frames);
        anim.rotationKeys.push_back(anim.rotationKeys[0]);
        anim.scaleKeys.push_back(anim.scaleKeys[0]);
        anim.translationKeys.push_back(anim.translationKeys[0]);
        anim.rotationKeys.back().time = anim.scaleKeys.back().time =
            anim.translationKeys.back().time = time;
        limit.add(anim.rotationKeys.back(), anim.scaleKeys.back(), anim.translationKeys.back());
    }
    // Taken from the full lists, so the end time survives even if the reduction later leaves a
    // single key.
    anim.startTime = anim.rotationKeys.front().time;
    anim.endTime = anim.rotationKeys.back().time;
    record.animation = std::move(anim);
    // Leaves the scene at the start pose for whatever reads it next.
    SAA_CALL(gHost->sceneSetPlayCtrlCurrentFrame(scene, gStartFrame));
}

// Reduces each list separately, so afterwards their lengths and key times can differ. startTime
// and endTime keep their sampled values.
void reduceKeys(ExportedSrtAnim& anim)
{
    reduceList(anim.rotationKeys, sameRotation);
    reduceList(anim.scaleKeys, sameVector);
    reduceList(anim.translationKeys, sameVector);
}

// Gives all four curves one shared set of key times, since a UvKey holds all four values. Returns
// nullopt when none of the curves has a key.
std::optional<ExportedUvAnim> exportUvAnimation(const SAA_Elem& scene, const SAA_Elem& texture)
{
    showStatus("Exporting UV Animation", 1);
    ExportedUvAnim anim;
    SAA_Elem handles[4];
    SAA_CALL(gHost->texture2DFcurveGetUOffset(scene, texture, &handles[0]));
    SAA_CALL(gHost->texture2DFcurveGetVOffset(scene, texture, &handles[1]));
    SAA_CALL(gHost->texture2DFcurveGetUScale(scene, texture, &handles[2]));
    SAA_CALL(gHost->texture2DFcurveGetVScale(scene, texture, &handles[3]));
    const uint32_t constantBits[4] = {UV_U_OFFSET_CONSTANT, UV_V_OFFSET_CONSTANT,
                                      UV_U_SCALE_CONSTANT, UV_V_SCALE_CONSTANT};
    std::vector<UvCurve> curves;
    std::vector<float> line;
    for (int c = 0; c < 4; ++c)
    {
        curves.push_back(readCurve(scene, handles[c], constantBits[c], anim.flags));
        line.insert(line.end(), curves.back().times.begin(), curves.back().times.end());
    }
    std::sort(line.begin(), line.end(), [](float a, float b) { return compareFloats(a, b) < 0; });
    // With U offset keys at 0 and 1 and V offset keys at 0 and 0.5, the line becomes 0, 0.5, 1.
    // Equality is exact, so times that differ slightly remain separate keys.
    line.erase(std::unique(line.begin(), line.end()), line.end());
    if (line.empty())
    {
        return std::nullopt;
    }
    std::vector<std::vector<float>> sampled(4);
    for (int c = 0; c < 4; ++c)
    {
        size_t next = 0;
        for (const float t : line)
        {
            float value = 0.0f;
            // next walks the curve's keys in step with the sorted line, which relies on them being
            // in ascending time. A stored key gives its own value; at other times the host
            // evaluates the curve.
            if (next < curves[c].times.size() && curves[c].times[next] == t)
            {
                value = curves[c].values[next++];
            }
            else
            {
                SAA_CALL(gHost->fcurveEval(scene, curves[c].curve, t, &value));
            }
            sampled[c].push_back(value);
        }
        // Also marks curves whose samples all turn out equal, whatever their interpolation. The
        // line is not empty here, so the first sample exists.
        const bool constant = std::all_of(sampled[c].begin(), sampled[c].end(),
                                          [&](float v) { return v == sampled[c][0]; });
        if (constant)
        {
            anim.flags |= constantBits[c];
        }
    }
    for (size_t k = 0; k < line.size(); ++k)
    {
        anim.keys.push_back({line[k], sampled[0][k], sampled[1][k], sampled[2][k], sampled[3][k]});
    }
    anim.startTime = line.front();
    anim.endTime = line.back();
    return anim;
}

// Returns 0 for alike and 1 for different, with no order between them, so it cannot serve as a
// sort comparison. Two absent animations are alike.
int compareUvAnims(const std::optional<ExportedUvAnim>& a, const std::optional<ExportedUvAnim>& b)
{
    if (!a || !b)
    {
        return a.has_value() == b.has_value() ? 0 : 1;
    }
    // The key counts must match before the loop, which indexes both lists with one counter.
    if (a->flags != b->flags || !sameFloat(a->startTime, b->startTime) ||
        !sameFloat(a->endTime, b->endTime) || a->keys.size() != b->keys.size())
    {
        return 1;
    }
    for (size_t k = 0; k < a->keys.size(); ++k)
    {
        const UvKey& p = a->keys[k];
        const UvKey& q = b->keys[k];
        if (!sameFloat(p.time, q.time) || !sameFloat(p.uOffset, q.uOffset) ||
            !sameFloat(p.vOffset, q.vOffset) || !sameFloat(p.uScale, q.uScale) ||
            !sameFloat(p.vScale, q.vScale))
        {
            return 1;
        }
    }
    return 0;
}

// vertexOf maps each control vertex, in polygon order, to its mesh vertex, with a negative entry
// for none. Its other entries must be below record.vertices.size(), as they index the arrays sized
// from it.
void exportVertexAnimation(const SAA_Elem& scene,
                           const SAA_Elem& model,
                           ExportedObject& record,
                           const std::vector<int>& vertexOf)
{
    showStatus(format("Exporting vertex animations for %s", record.name.c_str()), 1);
    const int frames = gEndFrame - gStartFrame + 1;
    if (frames <= 0)
    {
        return;
    }
    ExportedVertexAnim anim;
    for (int i = 0; i < frames; ++i)
    {
        SAA_CALL(gHost->sceneSetPlayCtrlCurrentFrame(scene, gStartFrame + i));
        float m[4][4];
        SAA_CALL(gHost->modelGetMatrix(scene, model, SAA_COORDSYS_GLOBAL, m));
        if (gScaling)
        {
            // The translation row and the points below are each scaled once, which scales the
            // global result as a whole: with factor 2, point 1 and offset 3 become 2 + 6 = 8,
            // twice the unscaled 4.
            for (int c = 0; c < 3; ++c)
            {
                m[3][c] *= gScaleFactor;
            }
        }
        int polygonCount = 0;
        SAA_CALL(gHost->meshGetNbPolygons(scene, model, &polygonCount));
        std::vector<SAA_SubElem> polygons(static_cast<size_t>(std::max(polygonCount, 0)));
        SAA_CALL(
            gHost->meshGetPolygons(scene, model, SAA_GEOM_DEFORMED, polygonCount, polygons.data()));
        std::vector<int> counts(polygons.size());
        SAA_CALL(
            gHost->polygonGetNbCtrlVertices(scene, polygonCount, polygons.data(), counts.data()));
        // The polygons' control vertices lie end to end in one array: counts of 3 and 4 give a
        // total of 7, with the second polygon starting at index 3.
        size_t total = 0;
        for (const int n : counts)
        {
            total += static_cast<size_t>(std::max(n, 0));
        }
        std::vector<SAA_SubElem> vertices(total);
        SAA_CALL(gHost->polygonGetCtrlVertices(scene, polygonCount, polygons.data(), counts.data(),
                                               vertices.data()));
        std::vector<SAA_DVector> positions(total);
        SAA_CALL(gHost->ctrlVertexGetPositions(scene, model, static_cast<int>(total),
                                               vertices.data(), positions.data()));
        // Each control vertex moves its own mesh vertex, so every frame has the mesh's count.
        VertexFrame frame{frameSeconds(scene, i),
                          std::vector<std::array<float, 3>>(record.vertices.size())};
        std::vector<bool> placed(record.vertices.size(), false);
        // Stops at the shorter of the two lists, should the polygons of this frame not match the
        // mapping. Mesh vertices that are not reached keep the zero position they were created
        // with.
        for (size_t c = 0; c < total && c < vertexOf.size(); ++c)
        {
            const int v = vertexOf[c];
            // Several control vertices can share a mesh vertex; the first one sets its position.
            // The sign is tested before the cast to an index.
            if (v < 0 || placed[static_cast<size_t>(v)])
            {
                continue;
            }
            placed[static_cast<size_t>(v)] = true;
            const float s = gScaling ? gScaleFactor : 1.0f;
            const float p[3] = {static_cast<float>(positions[c].x * s),
                                static_cast<float>(positions[c].y * s),
                                static_cast<float>(positions[c].z * s)};
            for (int k = 0; k < 3; ++k)
            {
                frame.positions[static_cast<size_t>(v)][k] =
                    p[0] * m[0][k] + p[1] * m[1][k] + p[2] * m[2][k] + m[3][k];
            }
        }
        anim.frames.push_back(std::move(frame));
    }
    anim.startTime = anim.frames.front().time;
    anim.endTime = anim.frames.back().time;
    record.animation = std::move(anim);
    // The positions are already global, so the object's matrix becomes identity; keeping the old
    // one would apply the transform twice.
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::copy(&identity[0][0], &identity[0][0] + 16, &record.matrix[0][0]);
    SAA_CALL(gHost->sceneSetPlayCtrlCurrentFrame(scene, gStartFrame));
}
