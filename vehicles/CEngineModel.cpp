#include "vehicles/CEngineModel.h"

#include "core/ArchiveStream.h"

#include <initializer_list>

namespace
{
bool serializeInt(FILE* stream, bool writing, int32_t& value)
{
    return writing ? writeInt(stream, value) : readInt(stream, value);
}

bool serializeFloat(FILE* stream, bool writing, float& value)
{
    return writing ? writeFloat(stream, value) : readFloat(stream, value);
}

bool serializeBool(FILE* stream, bool writing, uint8_t& value)
{
    return writing ? writeBool(stream, value) : readBool(stream, value);
}
} // namespace

bool CEngineModel::serialize(FILE* stream, bool writing)
{
    bool ok = serializeInt(stream, writing, gear) && serializeFloat(stream, writing, finalDrive);
    for (float& value : ratio)
    {
        ok = ok && serializeFloat(stream, writing, value);
    }
    for (float& value : inverseRatio)
    {
        ok = ok && serializeFloat(stream, writing, value);
    }
    for (float* value : {&torqueOut, &powerOut, &power, &engineSpeed})
    {
        ok = ok && serializeFloat(stream, writing, *value);
    }
    ok = ok && serializeBool(stream, writing, steepCurve) &&
         serializeBool(stream, writing, disabled) && serializeInt(stream, writing, engineState);
    for (uint8_t* flag : {&running, &sirenRequested, &sirenOn})
    {
        ok = ok && serializeBool(stream, writing, *flag);
    }
    for (float* value : {&sirenDelay, &busyTime, &stateTime, &boostTime, &boostFactor})
    {
        ok = ok && serializeFloat(stream, writing, *value);
    }
    return ok;
}
