#include "vehicles/CWheel.h"

#include "core/ArchiveStream.h"

CWheel::CWheel(CCar* owner, int32_t positionCode)
    : CHierarchyNode("wheel"), car(owner), code(positionCode)
{
}

bool CWheel::save(FILE* stream)
{
    writeFloat(stream, slickTimer);
    return true;
}

bool CWheel::load(FILE* stream) { return readFloat(stream, slickTimer); }

void CWheel::setParameters(
    float load, float spring, float tyreFriction, float skid, float rate, float brake)
{
    staticLoad = load;
    springLength = spring;
    friction = tyreFriction;
    skidFriction = skid;
    relaxation = rate;
    brakeTorque = brake;
}
