#pragma once

#include "core/CVector3.h"

#include <cstdint>

class CEffectManager;
class CObjectHeader;

constexpr int EFFECT_KINDS = 41;      // kinds 0 to 40
constexpr int EFFECT_SIZE_STEPS = 31; // size-curve entries, age 0 to 1

// Filled by the game session's set-up; the effect code only reads them.
extern CEffectManager* gEffectManager;
extern int32_t gEffectTextures[EFFECT_KINDS]; // texture of each kind; 25 and 26 unused
extern CVector3 gWeatherBoxMin;               // wrap box of EFX_WRAP records, max > min
extern CVector3 gWeatherBoxMax;
extern CVector3 gWind;                            // units per second
extern float gEffectSizeCurve[EFFECT_SIZE_STEPS]; // size factor by age (EFX_PULSE)

// The world's update list (and, with draw, its draw list) takes the object, each list holding a
// reference of its own; lists that do not exist are skipped.
void joinWorldLists(CObjectHeader* object, bool draw);
