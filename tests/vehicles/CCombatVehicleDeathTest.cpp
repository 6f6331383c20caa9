#include "DrivenCarFiles.h"
#include "PedestrianTestSupport.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "objects/CNetSession.h"
#include "vehicles/NetRecord.h"

#include <gtest/gtest.h>

namespace
{
// A running game's services knowing the remote copy of a car (id 5), its killer (id 7) and a
// remote pedestrian (id 12); the update list takes what a wreck throws.
class KillEvents : public PedestrianFiles
{
  protected:
    void SetUp() override
    {
        PedestrianFiles::SetUp();
        gUpdateList = &updates;
    }
    void TearDown() override
    {
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            o->release();
        }
        updates.removeAll();
        gUpdateList = nullptr;
        services.objects.clear();
        PedestrianFiles::TearDown();
    }
    CRef<CCar> car(int32_t id, int32_t remote)
    {
        files(drivencar::drivenCarFiles(false));
        CRef<CCar> made = drivencar::activateDriven(load<CCar>("drive.vdf"));
        if (made)
        {
            made->networkId = id;
            made->remoteWord = remote;
        }
        return made;
    }

    CList<CObjectHeader> updates;
};

// The machine that simulates the car packs its kill; the event reaches the copy here, which
// dies with the same kill credit. Records the dispatch cannot take are dropped.
TEST_F(KillEvents, AReceivedKillEventDestroysTheRemoteCopy)
{
    CRef<CTestActor> killer = actor(0, 0, 7);
    CRef<CCar> sender = car(5, 0);
    ASSERT_TRUE(sender);
    sender->setKillCredit(killer.get());
    uint8_t record[KILL_RECORD_SIZE] = {};
    sender->packKillEvent(record);
    sender->setKillCredit(nullptr);
    uint8_t stranger[KILL_RECORD_SIZE] = {};
    std::copy(record, record + KILL_RECORD_SIZE, stranger);
    netrecord::putU32(stranger + 1, 99); // a victim nobody knows

    const struct
    {
        const char* name;
        uint16_t code;
        const uint8_t* data;
        int32_t size;
        bool killed;
    } cases[] = {
        {"the kill event", KILL_EVENT, record, KILL_RECORD_SIZE, true},
        {"a short record", KILL_EVENT, record, KILL_RECORD_SIZE - 1, false},
        {"another event", AT_REST_EVENT, record, KILL_RECORD_SIZE, false},
        {"an unknown victim", KILL_EVENT, stranger, KILL_RECORD_SIZE, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRef<CCar> copy = car(5, 1);
        ASSERT_TRUE(copy);
        services.objects[5] = copy.get();
        receiveSessionEvent(c.code, c.data, c.size);
        EXPECT_EQ((copy->stateFlags & CEntity::KILLED) != 0, c.killed);
        EXPECT_EQ(copy->getKillCredit(), c.killed ? killer.get() : nullptr);
        copy->setKillCredit(nullptr);
        services.objects.erase(5);
    }
}

TEST_F(KillEvents, AReceivedKillEventKillsARemotePedestrian)
{
    CRef<CPedestrian> walker = pedestrian();
    walker->networkId = 12;
    walker->remoteWord = 1;
    services.objects[12] = walker.get();
    uint8_t record[KILL_RECORD_SIZE] = {};
    netrecord::putU32(record + 1, 12);
    receiveSessionEvent(KILL_EVENT, record, KILL_RECORD_SIZE);
    EXPECT_NE(walker->stateFlags & CEntity::KILLED, 0u);
}
} // namespace
