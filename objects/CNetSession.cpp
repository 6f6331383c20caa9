/*
 * Connects game objects with the network session: it finds players, sends events, turns network
 * ids into objects and hands received kill records to their victims. The free functions reach the
 * session and the objects through gGameServices and do nothing harmful when it is null.
 * CNetSession remembers its last lookups in lastFound and localPlayer, and getLocalPlayerDelay
 * reads that memory without refreshing it.
 */
#include "objects/CNetSession.h"

#include "core/KeywordTable.h"
#include "objects/CFlag.h"
#include "objects/CPedestrian.h"
#include "vehicles/CCombatVehicle.h"

CGameServices* gGameServices = nullptr;

namespace
{
const KeywordEntry NET_CONFIG_KEYWORDS[] = {
    {"}", 1},
    {"{", 2},
    {"NetCfg_Data", 3},
    {"Timeout", 4},
    {"Keepalive", 5},
    {"Bandwidth_Constant", 6},
    {"Estimate_Decay_Time", 7},
    {"Max_Interval", 8},
    {"Min_Interval", 9},
    {"Max_Interval_At_Distance", 10},
    {"Smoothing_Time", 11},
    {"Control_Filter", 12},
    {"Min_Ping_Interval", 13},
    {"Pings_In_Average", 14},
    {"Offset_Drift_Constant", 15},
    {nullptr, 0},
};
} // namespace

const KeywordTable gNetConfigKeywords(NET_CONFIG_KEYWORDS);

CCursorList::Node* CCursorList::append(void* item)
{
    // Each node has its own allocation, so node pointers stay valid when the vector grows.
    m_nodes.push_back(std::make_unique<Node>());
    Node* node = m_nodes.back().get();
    node->item = item;
    node->previous = m_tail;
    (m_tail != nullptr ? m_tail->next : m_head) = node;
    m_tail = node;
    return node;
}

CCursorList::Node* CCursorList::first()
{
    m_cursor = m_head;
    return m_cursor;
}

CCursorList::Node* CCursorList::next()
{
    // A null cursor stays null, both past the end and before first() has been called.
    if (m_cursor != nullptr)
    {
        m_cursor = m_cursor->next;
    }
    return m_cursor;
}

void CCursorList::moveBefore(Node* node, Node* before)
{
    // The last test catches a node already in its place, including the tail when before is null.
    // It also covers a list of one node moved to the tail.
    if (node == nullptr || m_head == nullptr || node->next == before)
    {
        return;
    }
    (node->previous != nullptr ? node->previous->next : m_head) = node->next;
    (node->next != nullptr ? node->next->previous : m_tail) = node->previous;
    // The node is already unlinked here, so m_tail is the last of the remaining nodes.
    if (before == nullptr)
    {
        node->previous = m_tail;
        node->next = nullptr;
        (m_tail != nullptr ? m_tail->next : m_head) = node;
        m_tail = node;
        return;
    }
    node->next = before;
    node->previous = before->previous;
    (before->previous != nullptr ? before->previous->next : m_head) = node;
    before->previous = node;
}

CSessionPlayer* CNetSession::findPlayer(uint32_t playerId)
{
    // The cursor and mode are put back at the end, so a caller may look up a player in the middle
    // of its own walk over the list.
    CCursorList::Node* const cursor = players.getCursor();
    const uint8_t mode = players.getMode();
    players.setMode(0);
    CSessionPlayer* found = nullptr;
    for (CCursorList::Node* node = players.first(); node != nullptr; node = players.next())
    {
        auto* player = static_cast<CSessionPlayer*>(node->item);
        if (player->playerId == playerId)
        {
            lastFound = node;
            found = player;
            break;
        }
    }
    players.setCursor(cursor);
    players.setMode(mode);
    return found;
}

CSessionPlayer* CNetSession::getLocalPlayer()
{
    // Without a session the first player in the list counts as the local one; first() leaves the
    // list's cursor on it.
    if (session == nullptr)
    {
        CCursorList::Node* head = players.first();
        return head != nullptr ? static_cast<CSessionPlayer*>(head->item) : nullptr;
    }
    uint32_t playerId = 0;
    CObjectHeader* object = session->getLocalPlayerObject(playerId);
    if (object == nullptr)
    {
        return nullptr;
    }
    // The list is searched only when the session reports a different object from the remembered
    // one. A failed search leaves null, so the next call searches again.
    if (localPlayer == nullptr || localPlayer->object != object)
    {
        localPlayer = findPlayer(playerId);
    }
    return localPlayer;
}

int32_t CNetSession::sendEvent(uint16_t code, const void* data, int32_t size, uint32_t flags)
{
    if (session == nullptr)
    {
        return 0;
    }
    // Any result other than -1 is reported as 0, so a count or handle from the session never
    // reaches the caller.
    return session->send(code, data, size, flags) == -1 ? -1 : 0;
}

float CNetSession::getLocalPlayerDelay() const
{
    // Gives 0 until a local player has been remembered, which getLocalPlayer does.
    return localPlayer != nullptr ? localPlayer->delay : 0.0f;
}

int32_t sendSessionEvent(uint16_t code, const void* data, int32_t size)
{
    CNetSession* netSession = gGameServices != nullptr ? gGameServices->getSession() : nullptr;
    return netSession != nullptr ? netSession->sendEvent(code, data, size, 0) : 0;
}

CEntity* findEntityById(uint32_t networkId)
{
    CObjectHeader* object = networkId != 0 && gGameServices != nullptr
                                ? gGameServices->findObjectById(networkId)
                                : nullptr;
    return object != nullptr && object->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(object)
                                                               : nullptr;
}

bool findKillParties(uint32_t killerId, uint32_t carriedId, KillParties& out)
{
    out = KillParties();
    if (gGameServices == nullptr)
    {
        return false;
    }
    if (carriedId != 0)
    {
        out.item = gGameServices->findItemById(carriedId);
        if (out.item == nullptr)
        {
            return false;
        }
        if (out.item->isKindOf(CFlag::TAG))
        {
            out.flag = static_cast<CFlag*>(out.item);
        }
    }
    if (killerId == 0)
    {
        return true;
    }
    // Equal ids reuse the item already found instead of asking the object lookup for the same id.
    CObjectHeader* killer =
        killerId == carriedId ? out.item : gGameServices->findObjectById(killerId);
    if (killer == nullptr)
    {
        return false;
    }
    // A killer that exists but is no entity still counts as found: the result is true with
    // out.killer left null.
    if (killer->isKindOf(CEntity::TAG))
    {
        out.killer = static_cast<CEntity*>(killer);
    }
    return true;
}

void receiveSessionEvent(uint16_t code, const uint8_t* data, int32_t size)
{
    // The size is checked before any field is read; the victim's id occupies bytes 1 to 4, after
    // the leading flag byte.
    if (code != KILL_EVENT || data == nullptr || size < KILL_RECORD_SIZE ||
        gGameServices == nullptr)
    {
        return;
    }
    CObjectHeader* victim = gGameServices->findObjectById(getLittle32(data + 1));
    if (victim == nullptr)
    {
        return;
    }
    // The general entity test stands last because a pedestrian is an entity too and would
    // otherwise miss its own handler.
    if (victim->isKindOf(CCombatVehicle::TAG))
    {
        static_cast<CCombatVehicle*>(victim)->applyKillEvent(data, size);
    }
    else if (victim->isKindOf(CPedestrian::TAG))
    {
        static_cast<CPedestrian*>(victim)->applyKillEvent(data);
    }
    else if (victim->isKindOf(CEntity::TAG))
    {
        // A structure's record: its first byte is the remote destruction's flag byte.
        static_cast<CEntity*>(victim)->destroy(data[0]);
    }
}
