#include "vehicles/CCombatVehicle.h"

#include "sound/CSoundManager.h"

#include <cstdio>
#include <strings.h>

CCombatVehicle::CCombatVehicle(const char* objectName, const CRecordCursor* cursor, uint32_t flag)
    : CActor(objectName, cursor, flag)
{
    setThrottle(0.0f);
    releaseBrake();
    stateFlags = 0x401001;
    cash = 100.0f;
}

CCombatVehicle::~CCombatVehicle()
{
    CSoundManager::releaseSound(deathSound);
    CSoundManager::releaseSound(brakeSound);
}

bool CCombatVehicle::isKindOf(uint32_t tag) const { return tag == TAG || CActor::isKindOf(tag); }

void CCombatVehicle::setDriverLabel(const char* text) { driverId = text != nullptr ? text : ""; }

const char* CCombatVehicle::getDriverLabel() { return driverId.c_str(); }

const char* CCombatVehicle::getDisplayName() { return ""; }

void CCombatVehicle::setPedal(float value)
{
    if (value >= 0.0f)
    {
        throttle = value;
        releaseBrake();
        return;
    }
    throttle = 0.0f;
    setBrake(-value);
}

void CCombatVehicle::setBrake(float value)
{
    braking = 1;
    brake = value;
}

void CCombatVehicle::releaseBrake()
{
    braking = 0;
    brake = 0.0f;
}

void CCombatVehicle::setDriverFile(const char* text)
{
    std::snprintf(driverFile, sizeof driverFile, "%s", text != nullptr ? text : "");
}

bool CCombatVehicle::hasDriverFile() const
{
    return driverFile[0] != '\0' && strcasecmp(driverFile, "none") != 0;
}

void CCombatVehicle::writeDriverLines(FILE* file) const
{
    if (driverFile[0] == '\0')
    {
        CActor::writeDriverLines(file);
        return;
    }
    std::fprintf(file, "\tDriver: %s\n", driverFile);
    // An empty label would leave "Driver_ID:" taking the next line's keyword as its value.
    std::fprintf(file, "\tDriver_ID: %s\n", driverId.empty() ? "None" : driverId.c_str());
}
