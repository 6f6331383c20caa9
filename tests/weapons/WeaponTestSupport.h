#pragma once

#include "../core/EntityTestSupport.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeapon.h"

#include <cstdint>
#include <cstdio>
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
        return tag == CCombatVehicle::TAG || CHierarchyNode::isKindOf(tag);
    }
};

// A working directory of our own files with the file system, a name registry and the headless
// platform in place for one test.
using CWeaponFiles = CEntityFiles;

// An entity standing at a point and moving with a velocity it does not follow by itself.
class CMovingTarget : public CEntity
{
  public:
    CMovingTarget(const CVector3& at, const CVector3& v)
        : CEntity("target", nullptr, 0), velocity(v)
    {
        transform.setRow(3, at);
    }
    void getVelocity(CVector3& out) override { out = velocity; }
    CVector3 velocity;
};

// The world's update and draw lists for one test; what is left in them is released at the end.
struct CTestWorldLists
{
    CTestWorldLists()
    {
        gUpdateList = &updates;
        gDrawList = &draws;
    }
    ~CTestWorldLists()
    {
        for (CList<CObjectHeader>* list : {&updates, &draws})
        {
            for (CObjectHeader* item = list->first(); item != nullptr; item = list->next())
            {
                item->release();
            }
            list->removeAll();
        }
        gUpdateList = nullptr;
        gDrawList = nullptr;
    }
    CTestWorldLists(const CTestWorldLists&) = delete;
    CTestWorldLists& operator=(const CTestWorldLists&) = delete;

    CList<CObjectHeader> updates;
    CList<CObjectHeader> draws;
};

// The bytes a save call writes, read back whole; empty when the call fails.
template <typename Save> std::vector<uint8_t> savedBytes(Save save)
{
    std::vector<uint8_t> bytes;
    FILE* stream = std::tmpfile();
    if (stream == nullptr)
    {
        return bytes;
    }
    if (save(stream))
    {
        const long size = std::ftell(stream);
        bytes.resize(static_cast<size_t>(size));
        std::rewind(stream);
        if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size())
        {
            bytes.clear();
        }
    }
    std::fclose(stream);
    return bytes;
}
