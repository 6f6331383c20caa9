#pragma once

#include "core/CList.h"
#include "objects/CStructure.h"

class CLightFlare;

// A structure with two lamp heads of red, amber and green glows under its "null1" and "null2"
// nodes. One controller cycles every traffic light of the world.
class CTrafficLight : public CStructure
{
  public:
    static constexpr uint32_t TAG = typeTag("TFLT");
    static constexpr int LAMPS = 6; // red 1, red 2, amber 1, amber 2, green 1, green 2

    CTrafficLight(const char* objectName, const CRecordCursor* cursor);
    ~CTrafficLight() override;

    bool isKindOf(uint32_t tag) const override;
    // Joins the controller on the first update.
    void update(float dt) override;
    // 0 red, 1 amber, 2 green, anything else all off.
    void setPhase(int32_t phase);

    uint8_t registered = 0;
    CLightFlare* lamps[LAMPS] = {}; // counted; null for a missing head
};

// Steps every traffic light through the 36-second cycle, in two groups by the direction they
// face so that crossing streets get opposite signals.
class CTrafficController : public CHierarchyNode
{
  public:
    static constexpr float LONG_PHASE = 15.0f; // seconds of green
    static constexpr float SHORT_PHASE = 3.0f; // seconds of amber

    CTrafficController();
    ~CTrafficController() override;

    void update(float dt) override;
    // Takes a reference; a light facing more along x than along z joins group B.
    void addLight(CTrafficLight* light);
    void applyState(int32_t newState);

    int32_t state = 0;
    float timer = LONG_PHASE;
    CList<CTrafficLight> groupA;
    CList<CTrafficLight> groupB;
};

// The world's one controller; null until a light is updated, and again once it is destroyed.
extern CTrafficController* gTrafficController;
