#pragma once

#include "weapons/CShell.h"

class CCombatVehicle;
class CMaterial;

// The gas texture's material, shared by the live chip-gas shells: the first makes it, the last
// frees it and clears the pointer.
extern CMaterial* gChipGasMaterial;

// The shot of the chip launcher. Stuck to a vehicle it hisses and pours gas out of it; 2.5 s
// after the strike the gas drives the driver out of a vehicle that can be boarded, and until
// then a player sitting inside sees the screen turn green. The chip-gas shield turns it away.
class CChipGasShell : public CShell
{
  public:
    static constexpr int32_t SAVE_CODE = 20;
    static constexpr int32_t TRAIL_EFFECT = 36;
    static constexpr int32_t GAS_EFFECT = 22;
    static constexpr int32_t CHIP_SHIELD = 0x10;
    static constexpr float GASSING_TIME = 2.5f;     // seconds after the strike
    static constexpr float GAS_PER_SECOND = 150.0f; // particles
    static constexpr int MAX_GAS_PER_STEP = 30;
    static constexpr const char* GAS_TEXTURE = "chipgas.tga";

    CChipGasShell(
        CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist);
    ~CChipGasShell() override;

    void update(float dt) override;
    bool save(FILE* stream) override;
    void afterStep(float dt) override;
    void onHit(SegmentHit& hit) override;
    void expire() override;
    void strike(CObjectHeader* object, CVector3* hitPoint) override;
    // A shell already past the gassing time (a reloaded one) never ejects the driver again.
    void stickTo(CObjectHeader* object, CVector3* hitPoint) override;

    CSoundInstance* coughSound = nullptr;
    bool gassing = false; // the driver-ejection stage has been reached

  private:
    CCombatVehicle* struckVehicle() const;
    void pourGas(CCombatVehicle& vehicle, float dt);
    // The green screen of a player inside the struck vehicle, fading in until the gassing time.
    void drawScreenOverlay(const CCombatVehicle& vehicle);
};
