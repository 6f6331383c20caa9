#include "meshes/CAnimController.h"

#include "core/CGameClock.h"
#include "core/CQuaternion.h"

#include <algorithm>
#include <cmath>

namespace
{

// Past this many whole ranges a wrap is computed at once rather than range by range.
constexpr float MAX_WRAP_STEPS = 64.0f;

float interpolation(float t, float t0, float t1, float first, float last)
{
    if (t1 < t0)
    {
        t1 += last - first;
    }
    return t1 == t0 ? 0.0f : (t - t0) / (t1 - t0);
}

// The first key at or after t (from key 1), or keys.size() when there is none; 0 before the
// first key.
template <typename Key> size_t keyAfter(const std::vector<Key>& keys, float t)
{
    if (t < keys.front().time)
    {
        return 0;
    }
    size_t i = 1;
    while (i < keys.size() && keys[i].time < t)
    {
        ++i;
    }
    return i;
}

VectorKey sampleVectors(const std::vector<VectorKey>& keys, float t)
{
    const size_t i = keyAfter(keys, t);
    if (i == 0 || i == keys.size())
    {
        return i == 0 ? keys.front() : keys.back();
    }
    const VectorKey& a = keys[i - 1];
    const VectorKey& b = keys[i];
    const float u = interpolation(t, a.time, b.time, keys.front().time, keys.back().time);
    return {t, a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
}

CQuaternion quaternionOf(const RotationKey& key) { return {key.x, key.y, key.z, key.w}; }

// The short arc from a to b.
RotationKey slerpKeys(const RotationKey& a, const RotationKey& b, float u, float t)
{
    CQuaternion to = quaternionOf(b);
    const CQuaternion from = quaternionOf(a);
    if (from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w < 0.0f)
    {
        to = {-to.x, -to.y, -to.z, -to.w};
    }
    CQuaternion out;
    from.slerp(out, to, u);
    return {t, out.x, out.y, out.z, out.w};
}

RotationKey sampleRotations(const std::vector<RotationKey>& keys, float t)
{
    const size_t i = keyAfter(keys, t);
    if (i == 0 || i == keys.size())
    {
        return i == 0 ? keys.front() : keys.back();
    }
    const RotationKey& a = keys[i - 1];
    const RotationKey& b = keys[i];
    return slerpKeys(a, b, interpolation(t, a.time, b.time, keys.front().time, keys.back().time),
                     t);
}

VectorKey lerpVectors(const VectorKey& a, const VectorKey& b, float w)
{
    return {a.time, a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w};
}

bool hasKeys(const CSrtSequence& sequence)
{
    return !sequence.rotationKeys.empty() && !sequence.scaleKeys.empty() &&
           !sequence.translationKeys.empty();
}

} // namespace

void sampleSrtSequence(const CSrtSequence& sequence,
                       float t,
                       RotationKey& rotation,
                       VectorKey& scale,
                       VectorKey& translation)
{
    rotation = sampleRotations(sequence.rotationKeys, t);
    scale = sampleVectors(sequence.scaleKeys, t);
    translation = sampleVectors(sequence.translationKeys, t);
}

UvKey sampleUvSequence(const CUvSequence& sequence, float t)
{
    const std::vector<UvKey>& keys = sequence.keys;
    if (t <= keys.front().time)
    {
        return {t, keys.front().uOffset, keys.front().vOffset, keys.front().uScale,
                keys.front().vScale};
    }
    const size_t i = keyAfter(keys, t);
    if (i == keys.size())
    {
        return {t, keys.back().uOffset, keys.back().vOffset, keys.back().uScale,
                keys.back().vScale};
    }
    const UvKey& a = keys[i - 1];
    const UvKey& b = keys[i];
    const float u = interpolation(t, a.time, b.time, keys.front().time, keys.back().time);
    const auto channel = [&sequence, u](float from, float to, int32_t holdBit)
    { return (sequence.defaultFlags & holdBit) != 0 ? from : from + (to - from) * u; };
    return {t, channel(a.uOffset, b.uOffset, 0x1000), channel(a.vOffset, b.vOffset, 0x2000),
            channel(a.uScale, b.uScale, 0x4000), channel(a.vScale, b.vScale, 0x8000)};
}

CAnimController::CAnimController(CAnimSequenceSet* sequences) : set(sequences) {}

const CAnimSequence* CAnimController::current() const
{
    if (!set || sequenceIndex < 0 || sequenceIndex >= set->count())
    {
        return nullptr;
    }
    return set->sequences[static_cast<size_t>(sequenceIndex)].get();
}

void CAnimController::setSequence(int32_t index, int32_t flags)
{
    if (!set || index < 0 || index >= set->count())
    {
        return;
    }
    sequenceIndex = index;
    const CAnimSequence* sequence = current();
    if (sequence == nullptr)
    {
        time = 0.0f;
        return;
    }
    playFlags = (flags & PLAY_DEFAULT_FLAGS) != 0 ? sequence->defaultFlags : flags;
    time = (playFlags & PLAY_BACKWARDS) != 0 ? sequence->end : sequence->start;
    if ((playFlags & PLAY_STOPPED) != 0)
    {
        playFlags &= ~PLAY_STOPPED;
        update(0.0f); // writes the first pose
        playFlags |= PLAY_STOPPED;
    }
}

void CAnimController::update(float dt) { advance(dt); }

void CAnimController::setTime(float t)
{
    time = t;
    update(0.0f);
}

bool CAnimController::takeFrame()
{
    const auto frame = static_cast<int32_t>(gGameClock.frameCount);
    if (frame == lastFrame)
    {
        return false;
    }
    lastFrame = frame;
    return true;
}

// A range of start >= end (possible in a damaged file) pins the time like an empty one.
void CAnimController::advance(float dt)
{
    const CAnimSequence* sequence = current();
    if ((playFlags & PLAY_STOPPED) != 0 || sequence == nullptr)
    {
        return;
    }
    const float start = sequence->start;
    const float end = sequence->end;
    if (!(end > start))
    {
        time = start;
        return;
    }
    const float range = end - start;
    playFlags &= ~PLAY_END_REACHED;
    const float step = dt * rate;
    if ((playFlags & PLAY_BACKWARDS) == 0)
    {
        time += step;
        if (time < end)
        {
            return;
        }
        playFlags |= PLAY_END_REACHED;
        if ((playFlags & PLAY_LOOP) != 0)
        {
            if (time - end > MAX_WRAP_STEPS * range)
            {
                time = start + std::fmod(time - start, range);
            }
            while (time >= end)
            {
                time -= range;
            }
        }
        else if ((playFlags & PLAY_PING_PONG) != 0)
        {
            playFlags |= PLAY_BACKWARDS;
            time = std::max(start, 2.0f * end - time);
        }
        else
        {
            playFlags |= PLAY_STOPPED;
        }
    }
    else
    {
        time -= step;
        if (time > start)
        {
            return;
        }
        playFlags |= PLAY_END_REACHED;
        if ((playFlags & PLAY_LOOP) != 0)
        {
            if (start - time > MAX_WRAP_STEPS * range)
            {
                time = end - std::fmod(end - time, range);
            }
            while (time < start)
            {
                time += range;
            }
        }
        else if ((playFlags & PLAY_PING_PONG) != 0)
        {
            playFlags &= ~PLAY_BACKWARDS;
            time = std::min(end, 2.0f * start - time);
        }
        else
        {
            playFlags |= PLAY_STOPPED;
        }
    }
    if (statusWord != nullptr)
    {
        *statusWord |= PLAY_END_REACHED;
    }
}

CSrtAnimController::CSrtAnimController(CAnimSequenceSet* sequences, CMatrix43* targetMatrix)
    : CAnimController(sequences), target(targetMatrix)
{
    setSequence(0, PLAY_DEFAULT_FLAGS);
}

void CSrtAnimController::update(float dt)
{
    if (!takeFrame())
    {
        return;
    }
    advance(dt);
    const auto* sequence = dynamic_cast<const CSrtSequence*>(current());
    if (sequence == nullptr || !hasKeys(*sequence))
    {
        return;
    }
    RotationKey rotation;
    VectorKey scale;
    VectorKey translation;
    sampleSrtSequence(*sequence, time, rotation, scale, translation);
    writePose(rotation, scale, translation);
}

void CSrtAnimController::blendSequence(int32_t index, float t, float weight)
{
    if (!set || index < 0 || index >= set->count())
    {
        return;
    }
    const auto* sequence =
        dynamic_cast<const CSrtSequence*>(set->sequences[static_cast<size_t>(index)].get());
    if (sequence == nullptr || !hasKeys(*sequence))
    {
        return;
    }
    RotationKey rotation;
    VectorKey scale;
    VectorKey translation;
    sampleSrtSequence(*sequence, t, rotation, scale, translation);
    writePose(slerpKeys(currentRotation, rotation, weight, currentRotation.time),
              lerpVectors(currentScale, scale, weight),
              lerpVectors(currentTranslation, translation, weight));
}

void CSrtAnimController::writePose(const RotationKey& rotation,
                                   const VectorKey& scale,
                                   const VectorKey& move)
{
    if (target != nullptr)
    {
        CMatrix43 r;
        quaternionOf(rotation).toMatrix(r);
        const float factors[3] = {scale.x, scale.y, scale.z};
        for (int row = 0; row < 3; ++row)
        {
            for (int col = 0; col < 3; ++col)
            {
                target->m[row][col] = r.m[row][col] * factors[row];
            }
        }
        target->m[3][0] = move.x;
        target->m[3][1] = move.y;
        target->m[3][2] = move.z;
    }
    currentRotation = rotation;
    currentScale = scale;
    currentTranslation = move;
}

CUvAnimController::CUvAnimController(CAnimSequenceSet* sequences, float* targetState)
    : CAnimController(sequences), target(targetState)
{
    setSequence(0, PLAY_DEFAULT_FLAGS);
}

void CUvAnimController::update(float dt)
{
    if (!takeFrame())
    {
        return;
    }
    advance(dt);
    const auto* sequence = dynamic_cast<const CUvSequence*>(current());
    if (sequence == nullptr || sequence->keys.empty() || target == nullptr)
    {
        return;
    }
    const UvKey state = sampleUvSequence(*sequence, time);
    target[0] = state.time;
    target[1] = state.uOffset;
    target[2] = state.vOffset;
    target[3] = state.uScale;
    target[4] = state.vScale;
}

CVertexAnimController::CVertexAnimController(CAnimSequenceSet* sequences, VertexKey* targetKey)
    : CAnimController(sequences), target(targetKey)
{
    setSequence(0, PLAY_DEFAULT_FLAGS);
}

void CVertexAnimController::update(float dt)
{
    if (!takeFrame())
    {
        return;
    }
    advance(dt);
    const auto* sequence = dynamic_cast<const CVertexSequence*>(current());
    if (sequence == nullptr || sequence->keys.empty() || target == nullptr)
    {
        return;
    }
    const std::vector<VertexKey>& keys = sequence->keys;
    size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= time)
    {
        ++i;
    }
    *target = {time, keys[i].vertices};
}
