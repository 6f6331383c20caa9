#pragma once

#include "../core/EntityTestSupport.h"
#include "weapons/CWeapon.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// A weapon that reads the file it is given and spends one round a shot.
class CTestWeapon : public CWeapon
{
  public:
    CTestWeapon(const char* tag, int32_t mount, const char* file = nullptr) : CWeapon(tag, mount)
    {
        if (file != nullptr)
        {
            std::snprintf(fileName, sizeof(fileName), "%s", file);
            loadFile();
        }
    }

    void fire(float, float) override
    {
        ++shots;
        setAmmo(ammo - 1);
    }

    int shots = 0;
};

// A carrying vehicle: the root the firing cycle takes as owner.
class CTestVehicle : public CHierarchyNode
{
  public:
    CTestVehicle() : CHierarchyNode("car") {}
    bool isKindOf(uint32_t tag) const override
    {
        return tag == CWeapon::VEHICLE_TAG || CHierarchyNode::isKindOf(tag);
    }
};

// A working directory of our own files with the file system, a name registry and the headless
// platform in place for one test.
using CWeaponFiles = CEntityFiles;
