#pragma once

#include "ObjectTestFiles.h"
#include "core/CGameClock.h"
#include "core/CRecordCursor.h"
#include "objects/CActor.h"
#include "objects/CNetSession.h"

#include <map>

// An actor that also answers one more type tag ('PEDO', 'VHCL' or none), over the mesh file
// "rider.six", which has the flag frame "frm-H_POV".
class CTestActor : public CActor
{
  public:
    CTestActor(const CRecordCursor* cursor, uint32_t kind)
        : CActor("rider.stf", cursor, 0), m_kind(kind)
    {
    }
    bool isKindOf(uint32_t tag) const override
    {
        return (m_kind != 0 && tag == m_kind) || CActor::isKindOf(tag);
    }
    CEntity* getPedVehicle() override { return inVehicle; }
    CEntity* getOperator() override { return driver != nullptr ? driver : this; }

    CEntity* inVehicle = nullptr; // a pedestrian's vehicle while it sits in one
    CEntity* driver = nullptr;    // a vehicle's driver

  private:
    uint32_t m_kind;
};

inline std::string riderMesh()
{
    return meshWithFrames({{"frm-H_LOD1"}, {"seat", 0, 1.0f}, {"frm-H_POV", -1, 0.0f, 2.0f}});
}

// The game services of a running game, finding objects by their network ids.
class CTestGameServices : public CGameServices
{
  public:
    CNetSession* getSession() override { return &session; }
    CObjectHeader* findObjectById(uint32_t id) override
    {
        const auto found = objects.find(id);
        return found != objects.end() ? found->second : nullptr;
    }
    CObjectHeader* findItemById(uint32_t id) override { return findObjectById(id); }
    bool claimObject(uint32_t, int32_t) override { return true; }
    int32_t ownerOf(uint32_t) override { return 0; }

    CNetSession session;
    std::map<uint32_t, CObjectHeader*> objects;
};

// Object files with actors and a game clock that counts fixed half-second frames.
class CActorFiles : public CObjectFiles
{
  protected:
    void SetUp() override
    {
        CObjectFiles::SetUp();
        gGameClock.fixedStep = 0.5;
        gGameClock.frameCount = 20; // 10 s of game time
    }
    void TearDown() override
    {
        gGameClock.fixedStep = 0.0;
        gGameClock.frameCount = 0;
        gGameServices = nullptr;
        CObjectFiles::TearDown();
    }

    CRef<CTestActor> actor(uint32_t kind = 0, int32_t team = 0, uint32_t networkId = 0)
    {
        files({{"rider.six", riderMesh()}});
        const std::string text = objectFile("", "rider.six", "");
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        auto made = CRef<CTestActor>::adopt(new CTestActor(&cursor, kind));
        made->team = team;
        made->networkId = int32_t(networkId);
        services.objects[networkId] = made.get();
        return made;
    }

    CTestGameServices services;
};
