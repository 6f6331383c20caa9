#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CEntity;
class CFlag;
class CObjectHeader;
class KeywordTable;

// An ordered list of borrowed items with a cursor: the session's players and the scoreboard's
// records. The list owns its nodes, never its items.
class CCursorList
{
  public:
    struct Node
    {
        Node* next = nullptr;
        Node* previous = nullptr;
        void* item = nullptr;
    };

    CCursorList() = default;
    CCursorList(const CCursorList&) = delete;
    CCursorList& operator=(const CCursorList&) = delete;

    Node* append(void* item);
    Node* first();
    Node* next();
    Node* getCursor() const { return m_cursor; }
    void setCursor(Node* node) { m_cursor = node; }
    uint8_t getMode() const { return m_mode; }
    void setMode(uint8_t mode) { m_mode = mode; }
    Node* head() const { return m_head; }
    Node* tail() const { return m_tail; }
    // Moves node to stand just before `before`, or at the tail for null.
    void moveBefore(Node* node, Node* before);

  private:
    std::vector<std::unique_ptr<Node>> m_nodes;
    Node* m_cursor = nullptr;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    uint8_t m_mode = 0;
};

struct CSessionPlayer
{
    CObjectHeader* object = nullptr; // as the session interface knows it
    uint32_t playerId = 0;
    float delay = 0.0f; // seconds
};

// The networked game's session; no session exists in the editor.
class CSessionInterface
{
  public:
    virtual ~CSessionInterface() = default;
    // The local player's object and its player id, or null.
    virtual CObjectHeader* getLocalPlayerObject(uint32_t& playerId) = 0;
    // -1 on failure.
    virtual int32_t send(uint16_t code, const void* data, int32_t size, uint32_t flags) = 0;
};

// Answers which player sits at this machine and forwards game events to the session, when one
// is installed; without one every event is a silent success.
class CNetSession
{
  public:
    CSessionPlayer* findPlayer(uint32_t playerId);
    CSessionPlayer* getLocalPlayer();
    int32_t sendEvent(uint16_t code, const void* data, int32_t size, uint32_t flags);
    float getLocalPlayerDelay() const;

    CSessionInterface* session = nullptr;
    CCursorList players; // of CSessionPlayer
    CCursorList::Node* lastFound = nullptr;
    CSessionPlayer* localPlayer = nullptr;
    float networkUpdatePeriod = 0.1f; // seconds, copied by actors in a networked game
    float vehicleUpdatePeriod = 0.1f; // seconds, copied by cars
};

// The running game's services of the current world; the editor's worlds have none.
class CGameServices
{
  public:
    virtual ~CGameServices() = default;
    virtual CNetSession* getSession() = 0;
    virtual CObjectHeader* findObjectById(uint32_t networkId) = 0;
    virtual CObjectHeader* findItemById(uint32_t networkId) = 0;
    virtual bool claimObject(uint32_t networkId, int32_t owner) = 0;
    virtual int32_t ownerOf(uint32_t networkId) = 0;
};

extern CGameServices* gGameServices; // null in the editor

// The entity of that network id through the game services; null for id 0, an unknown id, an
// object that is no entity, or without game services.
CEntity* findEntityById(uint32_t networkId);

// The objects a kill record names besides its victim and its seat.
struct KillParties
{
    CObjectHeader* item = nullptr; // the carried object
    CEntity* killer = nullptr;     // the kill credit, when an entity
    CFlag* flag = nullptr;         // the carried object, when a flag
};

// Finds the carried object, then the killer (the carried object itself when the two ids agree)
// through the game services; id 0 names nothing. False when a non-zero id names no object, or
// without game services; the item is filled before the killer is looked for.
bool findKillParties(uint32_t killerId, uint32_t carriedId, KillParties& out);

// Hands a game event another machine sent to the object it concerns: a kill record to the
// remote copy of its victim. Other events, short records and victims nobody knows are dropped.
void receiveSessionEvent(uint16_t code, const uint8_t* data, int32_t size);

// Sends a game event through the current world's session: 0 without one, -1 when it failed.
int32_t sendSessionEvent(uint16_t code, const void* data, int32_t size);

// The network-configuration file's keywords.
extern const KeywordTable gNetConfigKeywords;
