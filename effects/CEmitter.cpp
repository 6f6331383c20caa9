#include "effects/CEmitter.h"

#include "core/ArchiveStream.h"
#include "core/CRandom.h"

#include <algorithm>

namespace
{

constexpr float LONGEST_FRAME = 1.0f;    // seconds; longer frames count as this
constexpr float SHORTEST_FRAME = 0.001f; // seconds; frames up to this change nothing
constexpr float LEAST_TRAVEL = 0.01f;    // units a by-distance emitter must move in a frame

} // namespace

bool saveNothing(FILE* stream) { return writeInt(stream, 0); }

CEmitter::CEmitter(bool emitByDistance,
                   float emitSpacing,
                   float jitter,
                   CObjectHeader* emitterOwner,
                   EmitterCallback emit)
    : CHierarchyNode(nullptr, nullptr), owner(emitterOwner),
      spacing(emitSpacing > MIN_SPACING ? emitSpacing : MIN_SPACING), accumulator(spacing),
      jitterPercent(std::clamp(jitter, 0.0f, MAX_JITTER)), byDistance(emitByDistance),
      callback(emit)
{
    // A spacing of 0, or a jitter that can take a whole spacing back, would never stop emitting:
    // both are held within bounds above.
}

bool CEmitter::isKindOf(uint32_t tag) const { return tag == TAG || CHierarchyNode::isKindOf(tag); }

void CEmitter::draw(const CMatrix43&, CView*) {}

bool CEmitter::load(FILE*) { return true; }

bool CEmitter::save(FILE* stream) { return saveNothing(stream); }

void CEmitter::setEnabled(bool on)
{
    if (on && !enabled)
    {
        firstUpdate = true;
    }
    enabled = on;
}

void CEmitter::update(float dt)
{
    if (!enabled)
    {
        return;
    }
    const CVector3 position = transform.row(3);
    if (firstUpdate)
    {
        lastPoint = position;
        firstUpdate = false;
        return;
    }
    const CVector3 delta = vectorSubtract(position, lastPoint);
    dt = std::min(dt, LONGEST_FRAME);
    if (dt <= SHORTEST_FRAME)
    {
        return;
    }
    if (byDistance)
    {
        const float d = delta.length();
        if (d < LEAST_TRAVEL)
        {
            return;
        }
        accumulator += d;
    }
    else
    {
        accumulator += dt;
    }
    const CVector3 step = vectorScale(spacing / accumulator, delta);
    const CVector3 velocity = vectorScale(1.0f / dt, delta);
    while (accumulator >= spacing)
    {
        const float j =
            (static_cast<float>(random15() % 1000) * 0.002f - 1.0f) * jitterPercent * 0.01f;
        lastPoint.addAssign(step);
        callback(vectorAdd(lastPoint, vectorScale(j, step)), velocity, owner);
        accumulator -= (j + 1.0f) * spacing;
    }
}
