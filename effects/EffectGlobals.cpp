#include "effects/EffectGlobals.h"

CEffectManager* gEffectManager = nullptr;
int32_t gEffectTextures[EFFECT_KINDS] = {};
CVector3 gWeatherBoxMin{-50.0f, 0.0f, -50.0f};
CVector3 gWeatherBoxMax{50.0f, 100.0f, 50.0f};
CVector3 gWind;
float gEffectSizeCurve[EFFECT_SIZE_STEPS] = {};
