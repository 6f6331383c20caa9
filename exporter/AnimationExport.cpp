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

// Keys 0 and 1 stay; a later key equal to both entries before it replaces the last kept one.
template <typename Key, typename Same> void reduceList(std::vector<Key>& keys, Same&& same)
{
    if (keys.size() > 2)
    {
        size_t kept = 2;
        for (size_t j = 2; j < keys.size(); ++j)
        {
            if (same(keys[j], keys[j - 2]) && same(keys[j], keys[j - 1]))
            {
                keys[kept - 1] = keys[j];
            }
            else
            {
                keys[kept++] = keys[j];
            }
        }
        keys.resize(kept);
    }
    if (keys.size() == 2 && same(keys[1], keys[0]))
    {
        keys.resize(1);
    }
}

bool sameRotation(const RotationKey& a, const RotationKey& b)
{
    return nearlyEqual(a.x, b.x) && nearlyEqual(a.y, b.y) && nearlyEqual(a.z, b.z) &&
           nearlyEqual(a.w, b.w);
}

bool sameVector(const VectorKey& a, const VectorKey& b)
{
    return nearlyEqual(a.x, b.x) && nearlyEqual(a.y, b.y) && nearlyEqual(a.z, b.z);
}

bool sameFloat(float a, float b) { return !(a < b) && !(a > b); }

struct UvCurve
{
    SAA_Elem curve;
    std::vector<float> times;
    std::vector<float> values;
};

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
    if (!gExportSRTAnims && !gExportVertexAnims)
    {
        return;
    }
    // Every frame is one key (SRT looping adds one more) until the keys are reduced, so a range
    // beyond the file's key count would only be sampled to be refused.
    const int64_t frames = static_cast<int64_t>(gEndFrame) - gStartFrame + 1;
    const int64_t keys = frames + (gExportSRTAnims && gExportLooping && frames > 0 ? 1 : 0);
    if (keys > MAX_WORD_COUNT)
    {
        throw CSceneRefused(format("ERROR: The play range from frame %d to %d gives %lld animation "
                                   "keys; a mesh file holds at most %d",
                                   gStartFrame, gEndFrame, static_cast<long long>(keys),
                                   MAX_WORD_COUNT));
    }
}

void exportAnimations(const SAA_Elem& scene, const SAA_Elem& model, ExportedObject& record)
{
    showStatus(format("Exporting animations for %s", record.name.c_str()), 1);
    const int frames = gEndFrame - gStartFrame + 1;
    if (frames <= 0)
    {
        return; // an end frame before the start frame: no animation
    }
    ExportedSrtAnim anim;
    std::vector<VectorKey> rotations;
    for (int i = 0; i < frames; ++i)
    {
        SAA_CALL(gHost->sceneSetPlayCtrlCurrentFrame(scene, gStartFrame + i));
        VectorKey rotation, scaling, translation;
        SAA_CALL(gHost->modelGetRotation(scene, model, SAA_COORDSYS_LOCAL, &rotation.x, &rotation.y,
                                         &rotation.z));
        SAA_CALL(gHost->modelGetScaling(scene, model, SAA_COORDSYS_LOCAL, &scaling.x, &scaling.y,
                                        &scaling.z));
        SAA_CALL(gHost->modelGetTranslation(scene, model, SAA_COORDSYS_LOCAL, &translation.x,
                                            &translation.y, &translation.z));
        if (gScaling)
        {
            translation.x *= gScaleFactor;
            translation.y *= gScaleFactor;
            translation.z *= gScaleFactor;
        }
        const float time = frameSeconds(scene, i);
        rotation.time = scaling.time = translation.time = time;
        rotations.push_back(rotation);
        anim.scaleKeys.push_back(scaling);
        anim.translationKeys.push_back(translation);
    }
    if (gExportLooping)
    {
        const float time = frameSeconds(scene, frames);
        rotations.push_back(rotations[0]);
        anim.scaleKeys.push_back(anim.scaleKeys[0]);
        anim.translationKeys.push_back(anim.translationKeys[0]);
        rotations.back().time = anim.scaleKeys.back().time = anim.translationKeys.back().time =
            time;
    }
    for (const VectorKey& r : rotations)
    {
        anim.rotationKeys.push_back(eulerToQuaternion(r.time, r.x, r.y, r.z));
    }
    anim.startTime = anim.rotationKeys.front().time;
    anim.endTime = anim.rotationKeys.back().time;
    record.animation = std::move(anim);
    SAA_CALL(gHost->sceneSetPlayCtrlCurrentFrame(scene, gStartFrame));
}

void reduceKeys(ExportedSrtAnim& anim)
{
    reduceList(anim.rotationKeys, sameRotation);
    reduceList(anim.scaleKeys, sameVector);
    reduceList(anim.translationKeys, sameVector);
}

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

int compareUvAnims(const std::optional<ExportedUvAnim>& a, const std::optional<ExportedUvAnim>& b)
{
    if (!a || !b)
    {
        return a.has_value() == b.has_value() ? 0 : 1;
    }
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
        for (size_t c = 0; c < total && c < vertexOf.size(); ++c)
        {
            const int v = vertexOf[c];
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
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::copy(&identity[0][0], &identity[0][0] + 16, &record.matrix[0][0]);
    SAA_CALL(gHost->sceneSetPlayCtrlCurrentFrame(scene, gStartFrame));
}
