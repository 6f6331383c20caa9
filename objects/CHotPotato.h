#pragma once

#include "objects/CCtfFlag.h"

#include <cstddef>

class CFont;

// The flag of the hot-potato mode: it burns a 60-second fuse on its holder, spins faster as the
// fuse runs down, destroys its holder at the end and passes to whoever destroys the holder.
class CHotPotato : public CCtfFlag
{
  public:
    static constexpr uint32_t TAG = typeTag("HPOT");
    static constexpr float FUSE = 60.0f;           // seconds
    static constexpr float SLOW_SPIN = 1.2566371f; // 2 pi / 5 radians per second
    static constexpr float FAST_SPIN = 12.566371f; // 4 pi

    CHotPotato(const char* objectName, const CRecordCursor* cursor);
    ~CHotPotato() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    // The holder's countdown at the top of the screen, when the holder is the viewed object.
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    void activate() override;
    int unpackNetState(const uint8_t* record, int size, double sendTime) override;
    int packNetState(uint8_t* record, int capacity, int word1, int word2) override;
    void onCarrierDestroyed(CEntity* killer) override;
    void onTouchedBy(CEntity* actor) override;
    void releaseTo(CActor* actor) override;
    bool canBeTakenBy(CActor* actor) override;
    void reset() override;
    bool readDataText(CRecordCursor cursor) override;
    bool readDataFile(FILE* file) override;

    // The countdown its holder sees: the whole seconds left and their ARGB colour, which blinks
    // in the last ten seconds.
    void countdownLook(char* text, size_t size, uint32_t& colour) const;

    float fuse = FUSE;
    float remaining = FUSE; // seconds
    CFont* font = nullptr;  // counted
};
