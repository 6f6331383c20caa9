#pragma once

#include "ActorTestSupport.h"
#include "objects/CPedestrian.h"
#include "physics/CRigidBody.h"
#include "vehicles/CCombatVehicle.h"

#include <string>
#include <utility>
#include <vector>

// The three blocks of the base classes come first; the first keyword of Pedestrian_Data is
// passed over with the block's name and its brace.
inline std::string pedestrianFile(const std::string& data)
{
    return "Pedestrian_Object\nEntity_Data {\n  Geometry_Files {\n    Files = 1\n"
           "    \"rider.six\" 0\n  }\n  Damages {\n    Points = 10\n  }\n}\n"
           "Pedestrian_Data {\n  Jump_height = 1.0\n" +
           data + "}\n";
}

// The first-person model: a gun 1.5 up with its muzzle frame "frm-H_POF" 1.6 up.
inline std::string firstPersonMesh()
{
    return meshWithFrames({{"frm-H_LOD1"}, {"gun", 0, 0.1f, 1.5f}, {"frm-H_POF", -1, 0.0f, 1.6f}});
}

class PedestrianFiles : public CActorFiles
{
  protected:
    void SetUp() override
    {
        CActorFiles::SetUp();
        gGameServices = &services;
    }
    CRef<CPedestrian> pedestrian(const std::string& data = "  Name = Dorvex\n")
    {
        files({{"rider.six", riderMesh()},
               {"fpDorvex.six", firstPersonMesh()},
               {"walker.stf", pedestrianFile(data)}});
        return load<CPedestrian>("walker.stf");
    }
    // A pedestrian of the team standing at the point, facing +z.
    CRef<CPedestrian> standing(const CVector3& at, int32_t team = 0)
    {
        CRef<CPedestrian> p = pedestrian();
        p->transform.m[3][0] = at.x;
        p->transform.m[3][1] = at.y;
        p->transform.m[3][2] = at.z;
        p->referenceHeight = at.y;
        p->team = team;
        return p;
    }
    // A vehicle at the point with a running engine and a rigid body; its door offset is the
    // default (2.0, 0.3, 0.0).
    CRef<CCombatVehicle> vehicleAt(const CVector3& at)
    {
        files({{"rider.six", riderMesh()}});
        const std::string text = objectFile("", "rider.six", "");
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        auto made = CRef<CCombatVehicle>::adopt(new CCombatVehicle("car.stf", &cursor, 0));
        made->transform.m[3][0] = at.x;
        made->transform.m[3][1] = at.y;
        made->transform.m[3][2] = at.z;
        made->engine.running = 1;
        made->setRigidBody(new CRigidBody(1000.0f, made->transform));
        return made;
    }
    // Seats the pedestrian in the vehicle without any of the vehicle's own bookkeeping.
    static void seat(CPedestrian& p, CCombatVehicle& v)
    {
        p.setVehicle(&v);
        p.setTargetVehicle(&v);
    }
};

// A session that records the events it is given.
class CEventLog : public CSessionInterface
{
  public:
    CObjectHeader* getLocalPlayerObject(uint32_t&) override { return nullptr; }
    int32_t send(uint16_t code, const void* data, int32_t size, uint32_t) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        events.push_back({code, std::vector<uint8_t>(bytes, bytes + size)});
        return 0;
    }
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> events;
};
