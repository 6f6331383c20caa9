/*
 * Plays keyed animation sequences and turns the sampled keys into a transform. An update moves the
 * time at most once per game-clock frame; at an end of the range the play flags make it loop, turn
 * round or stop. The SRT controller then samples rotation, scale and translation at that time and
 * writes them to its target matrix. It also keeps the written pose, from which blendSequence
 * starts, so a blend belongs after the frame's update.
 */
#include "meshes/CAnimController.h"

#include "core/CGameClock.h"
#include "core/CQuaternion.h"

#include <algorithm>
#include <cmath>

CNamedHeap gAnimationsHeap("Animations", 0, 0);

namespace
{
// u of t between the times of two neighbouring keys.
float keyFraction(float t, float t0, float t1, float firstTime, float lastTime)
{
    if (t1 < t0)
    {
        t1 += lastTime - firstTime;
    }
    // Two keys at the same time would divide by zero; 0 picks the earlier one.
    return t1 == t0 ? 0.0f : (t - t0) / (t1 - t0);
}

// The index of the first key at or after t from key 1 on, or the key count when there is none.
template <typename Key> size_t keyAfter(const std::vector<Key>& keys, float t)
{
    // Starting at 1 means that key i - 1 exists for the callers. The scan relies on ascending
    // times.
    size_t i = 1;
    while (i < keys.size() && keys[i].time < t)
    {
        ++i;
    }
    return i;
}

// Needs at least one key, which the callers check. Times outside the keys hold the first or last
// key. Between keys at 1 and 3, t = 1.5 gives u = 0.25, a quarter of the way from a to b.
VectorKey sampleVector(const std::vector<VectorKey>& keys, float t)
{
    if (t < keys.front().time)
    {
        return keys.front();
    }
    const size_t i = keyAfter(keys, t);
    if (i >= keys.size())
    {
        return keys.back();
    }
    const VectorKey& a = keys[i - 1];
    const VectorKey& b = keys[i];
    const float u = keyFraction(t, a.time, b.time, keys.front().time, keys.back().time);
    return {t, a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
}

RotationKey slerpKeys(const RotationKey& a, RotationKey b, float u, float t)
{
    // A quaternion and its negative are the same rotation; a negative dot product means the long
    // way round, so b is negated to turn through the smaller angle. It was passed by value, so the
    // stored key keeps its sign.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f)
    {
        b = {b.time, -b.x, -b.y, -b.z, -b.w};
    }
    CQuaternion result;
    CQuaternion{a.x, a.y, a.z, a.w}.slerp(result, CQuaternion{b.x, b.y, b.z, b.w}, u);
    return {t, result.x, result.y, result.z, result.w};
}

RotationKey sampleRotation(const std::vector<RotationKey>& keys, float t)
{
    if (t < keys.front().time)
    {
        return keys.front();
    }
    const size_t i = keyAfter(keys, t);
    if (i >= keys.size())
    {
        return keys.back();
    }
    const float u =
        keyFraction(t, keys[i - 1].time, keys[i].time, keys.front().time, keys.back().time);
    return slerpKeys(keys[i - 1], keys[i], u, t);
}
} // namespace

CAnimController::CAnimController(CAnimSequenceSet* sequenceSet) : set(sequenceSet) {}

// Null covers a missing set, an index out of range and a null entry, so callers need one test.
const CAnimSequence* CAnimController::current() const
{
    if (!set || sequenceIndex < 0 || size_t(sequenceIndex) >= set->sequences.size())
    {
        return nullptr;
    }
    return set->sequences[size_t(sequenceIndex)].get();
}

// A bad index leaves the playing sequence as it was, but a null entry is still selected, with time
// 0 and the flags unchanged. ANIM_DEFAULT_FLAGS replaces the whole argument with the sequence's
// own flags, and backwards play begins at the end.
void CAnimController::setSequence(int index, int32_t flags)
{
    if (!set || index < 0 || size_t(index) >= set->sequences.size())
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
    playFlags = (flags & ANIM_DEFAULT_FLAGS) ? sequence->defaultFlags : flags;
    time = (playFlags & ANIM_BACKWARDS) ? sequence->end : sequence->start;
    if (playFlags & ANIM_STOPPED)
    {
        // The stop flag is lifted for this call because advance returns at once while it is set.
        playFlags &= ~ANIM_STOPPED;
        update(0.0f); // the first pose is written
        playFlags |= ANIM_STOPPED;
    }
}

// The zero step still runs the end handling, so a looping sequence wraps a time past its end into
// the range.
void CAnimController::setTime(float newTime)
{
    time = newTime;
    update(0.0f);
}

void CAnimController::update(float dt) { advanceOncePerFrame(dt); }

// The first call in a frame claims it, even when the sequence is stopped. Later ones return false,
// including those made through setTime and setSequence, so a controller updated twice in a frame
// moves by one step.
bool CAnimController::advanceOncePerFrame(float dt)
{
    const int32_t frame = int32_t(gGameClock.frameCount);
    if (frame == lastFrame)
    {
        return false;
    }
    lastFrame = frame;
    advance(dt);
    return true;
}

void CAnimController::advance(float dt)
{
    const CAnimSequence* sequence = current();
    if ((playFlags & ANIM_STOPPED) || sequence == nullptr)
    {
        return;
    }
    const float start = sequence->start;
    const float end = sequence->end;
    // A range without length has no time to advance through, and fmod by zero would give NaN.
    if (start == end)
    {
        time = start;
        return;
    }
    const float length = end - start;
    const float step = dt * rate;
    // The flag describes this step alone, while the owner's status word is only added to here and
    // keeps the bit.
    playFlags &= ~ANIM_END_REACHED;
    bool ended = false;
    if (!(playFlags & ANIM_BACKWARDS))
    {
        time += step;
        if (time >= end)
        {
            ended = true;
            if (playFlags & ANIM_LOOP)
            {
                // Keeps the overshoot so that looping does not drift: for a range of 1 to 3, a
                // time of 3.5 becomes 1.5.
                time = start + std::fmod(time - start, length);
            }
            else if (playFlags & ANIM_PING_PONG)
            {
                playFlags |= ANIM_BACKWARDS;
                time = std::max(start, 2.0f * end - time); // mirrored about the end
            }
            else
            {
                playFlags |= ANIM_STOPPED;
            }
        }
    }
    else
    {
        time -= step;
        if (time <= start)
        {
            ended = true;
            if (playFlags & ANIM_LOOP)
            {
                if (time < start) // a time of exactly start stays
                {
                    // fmod keeps the sign of its first argument, so a length may have to be added:
                    // for 1 to 3, a time of 0.5 stays 0.5, then becomes 2.5.
                    time = start + std::fmod(time - start, length);
                    time += time < start ? length : 0.0f;
                }
            }
            else if (playFlags & ANIM_PING_PONG)
            {
                playFlags &= ~ANIM_BACKWARDS;
                // Mirrored about the start: with start 1, a time of 0.5 becomes 1.5.
                time = 2.0f * start - time;
            }
            else
            {
                playFlags |= ANIM_STOPPED;
            }
        }
    }
    if (ended)
    {
        playFlags |= ANIM_END_REACHED;
        if (statusWord != nullptr)
        {
            *statusWord |= ANIM_END_REACHED;
        }
    }
}

CSrtAnimController::CSrtAnimController(CAnimSequenceSet* sequenceSet, CMatrix43* driven)
    : CAnimController(sequenceSet), target(driven)
{
    // The target is already set here, because a sequence that is stopped by default writes its
    // first pose from within setSequence.
    setSequence(0, ANIM_DEFAULT_FLAGS);
}

void CSrtAnimController::update(float dt)
{
    if (!advanceOncePerFrame(dt))
    {
        return;
    }
    // The cast is unchecked, so the set must hold SRT sequences. All three channels need a key
    // before they are sampled.
    const auto* sequence = static_cast<const CSrtSequence*>(current());
    if (sequence == nullptr || sequence->rotations.empty() || sequence->scales.empty() ||
        sequence->translations.empty())
    {
        return;
    }
    writePose(sampleRotation(sequence->rotations, time), sampleVector(sequence->scales, time),
              sampleVector(sequence->translations, time));
}

// Weight 0 keeps the current pose and 1 takes the sampled one. The result becomes the current
// pose, so successive blends build on each other; the selected sequence and its time are not
// touched.
void CSrtAnimController::blendSequence(int index, float atTime, float weight)
{
    if (!set || index < 0 || size_t(index) >= set->sequences.size())
    {
        return;
    }
    const auto* sequence = static_cast<const CSrtSequence*>(set->sequences[size_t(index)].get());
    if (sequence == nullptr || sequence->rotations.empty() || sequence->scales.empty() ||
        sequence->translations.empty())
    {
        return;
    }
    const RotationKey rotation =
        slerpKeys(currentRotation, sampleRotation(sequence->rotations, atTime), weight, atTime);
    auto blend = [weight, atTime](const VectorKey& from, const VectorKey& to) -> VectorKey
    {
        return {atTime, from.x + (to.x - from.x) * weight, from.y + (to.y - from.y) * weight,
                from.z + (to.z - from.z) * weight};
    };
    writePose(rotation, blend(currentScale, sampleVector(sequence->scales, atTime)),
              blend(currentTranslation, sampleVector(sequence->translations, atTime)));
}

void CSrtAnimController::writePose(const RotationKey& rotation,
                                   const VectorKey& scale,
                                   const VectorKey& move)
{
    // Without a target the current pose is not stored either.
    if (target == nullptr)
    {
        return;
    }
    CMatrix43 r;
    CQuaternion{rotation.x, rotation.y, rotation.z, rotation.w}.toMatrix(r);
    const float factors[3] = {scale.x, scale.y, scale.z};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // Each row is the image of one local axis, so scaling whole rows stretches along the
            // object's own axes before the rotation.
            target->m[row][column] = r.m[row][column] * factors[row];
        }
    }
    target->setRow(3, {move.x, move.y, move.z});
    currentRotation = rotation;
    currentScale = scale;
    currentTranslation = move;
}
