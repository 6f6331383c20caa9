/*
 * Gives shell tests a small world by pointing the engine's globals at members of the fixture.
 * SetUp enters the data folder, starts the file system and installs the lists, registry, clock
 * values and effect manager; TearDown releases what is left in the update list and takes it all
 * down again. In between, tests build targets and hit records with the helpers and count the
 * effects or list entries that result.
 */
#pragma once

#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/ProximityList.h"
#include "core/ResourceFiles.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/CEffectRecord.h"
#include "effects/EffectGlobals.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CAttachedEffect.h"
#include "weapons/CWeaponSystem.h"

#include <filesystem>
#include <gtest/gtest.h>

// A world for shells and their markers: the sample data folder, the update and proximity lists,
// an effect pool and a game clock of 0.05 s frames.
class ShellWorld : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        start = std::filesystem::current_path();
        std::filesystem::current_path(GS_SOURCE_DIR "/data");
        initFileSystem(nullptr);
        gGameClock.fixedStep = 0.05;
        gGameClock.frameCount = 100;
        gNameRegistry = &registry;
        gUpdateList = &updates;
        gProximityList = &markers;
        gEffectManager = &effects;
    }
    void TearDown() override
    {
        // Objects still in the update list hold a reference that is given back here. A test that
        // empties the list itself must release them first, as this loop does.
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            o->release();
        }
        updates.removeAll();
        gEffectManager = nullptr;
        gProximityList = nullptr;
        gUpdateList = nullptr;
        gNameRegistry = nullptr;
        gGameClock.fixedStep = 0.0;
        gGameClock.frameCount = 0;
        shutdownFileSystem();
        std::filesystem::current_path(start);
    }

    // A vehicle at (10, 0, 0) whose body frame "HULLBDY" stands 1 above its root.
    CRef<CCombatVehicle> vehicle()
    {
        auto made = CRef<CCombatVehicle>::adopt(new CCombatVehicle("car.vdf", nullptr, 0));
        made->transform.setRow(3, {10.0f, 0.0f, 0.0f});
        auto* body = new CHierarchyNode("HULLBDY");
        body->transform.setRow(3, {0.0f, 1.0f, 0.0f});
        made->addChild(body);
        return made;
    }

    // A hit record of object at point.
    static SegmentHit hitOn(CObjectHeader* object, const CVector3& point)
    {
        SegmentHit hit;
        hit.object = object;
        hit.point = point;
        hit.normal = {0.0f, 1.0f, 0.0f};
        return hit;
    }

    int effectsOfKind(int32_t kind) const
    {
        int count = 0;
        // Walks the live effects from the oldest to the newest; an empty pool gives 0.
        for (const CEffectRecord* r = effects.activeList.oldest; r != nullptr; r = r->newer)
        {
            count += r->kind == kind ? 1 : 0;
        }
        return count;
    }

    // first() and next() move a position kept in the list itself, so do not call this from inside
    // another walk over the same list.
    template <typename T> static int countOf(CList<T>& list)
    {
        int count = 0;
        for (T* item = list.first(); item != nullptr; item = list.next())
        {
            ++count;
        }
        return count;
    }

    // The members are built before SetUp and destroyed after TearDown, so the globals never point
    // at a dead list, registry or manager.
    std::filesystem::path start;
    CNameRegistry registry;
    CList<CObjectHeader> updates;
    CList<CAttachedEffect> markers;
    CEffectManager effects{256};
};
