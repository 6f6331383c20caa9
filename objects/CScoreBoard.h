#pragma once

#include "objects/CNetSession.h"

#include <cstdint>

class CEntity;
class CFlag;
class CScoreBoard;
struct MessageDisplay;

// Game modes of a running game.
enum GameMode : int32_t
{
    MODE_CASH = 0,
    MODE_KILLS = 1,
    MODE_HOT_POTATO = 2,
    MODE_CAPTURE_THE_FLAG = 3,
    MODE_NONE = 4,
    MODE_RACE = 5,
};

// The score of three counters in a game mode; the first counter is a float in mode 0 (cash), the
// second a float in mode 5 (race time in seconds).
int32_t computeScore(int32_t mode, uint32_t first, uint32_t second, uint32_t third);

// The descriptor a player's record links to: the player's game object and session entry.
struct CPlayerLink
{
    CEntity* object = nullptr;
    CSessionPlayer* sessionEntry = nullptr;
};

// One player's counters; their meaning depends on the board's game mode. Each operation acts
// only in the modes that count it.
class CPlayerScore
{
  public:
    void addKills(int32_t n);
    void addDeaths(int32_t n);
    void addCash(float amount);
    void addSurvivals(int32_t n);
    void addLosses(int32_t n);
    void addReceptions(int32_t n);
    void addCaptures(int32_t n);
    void addFlagKills(int32_t n);
    int32_t getScore() const;
    bool isLocal() const;
    float cash() const;

    CPlayerLink* link = nullptr;
    uint32_t playerId = 0; // the network id of the player's pedestrian
    const char* name = "";
    int32_t team = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
    CScoreBoard* board = nullptr;

  private:
    int32_t mode() const;
};

// The running game's score records in score order; it scores destroyed actors and flag
// hand-overs by the game mode. The editor never has one.
class CScoreBoard
{
  public:
    void addRecord(CPlayerScore& record);
    void onKill(CEntity* victim, CEntity* killer, CEntity* victimDriver, CFlag* carriedFlag);
    void onFlagEvent(CFlag* flag, CEntity* oldHolder, CEntity* newHolder);
    void awardBounty(CEntity* victim, CEntity* killer);
    CPlayerScore* findRecord(uint32_t playerId);
    bool resort(CPlayerScore* record);

    CNetSession* session = nullptr;
    CCursorList scores; // of CPlayerScore
    CPlayerScore* local = nullptr;
    int32_t gameMode = MODE_CASH;
    MessageDisplay* messages = nullptr; // the world's message display, or null

  private:
    CCursorList::Node* nodeOf(const CPlayerScore* record) const;
    CPlayerScore* recordOf(CEntity* entity, uint32_t tag);
    void scoreNetworkedKill(CEntity* victim, CEntity* killer, CEntity* victimDriver, CFlag* flag);
    // A message about the subject: the text alone for the local record, else "name text".
    void post(const CPlayerScore* subject, int textId, bool alone);
};

extern CScoreBoard* gScoreBoard; // null in the editor
extern float gCreditAllowance;   // cash is never lowered below its negation
extern CEntity* gUserEntity;     // the player's pedestrian in a running game
