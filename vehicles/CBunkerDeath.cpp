#include "core/WorldGlobals.h"
#include "display/CPlayerFeedback.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "objects/CFlag.h"
#include "objects/CPedestrian.h"
#include "objects/CScoreBoard.h"
#include "physics/Explosion.h"
#include "sound/CSoundManager.h"
#include "vehicles/CBunker.h"
#include "weapons/CWeaponSystem.h"

#include <cmath>

namespace
{
constexpr int WRECK_EFFECTS = 16;
constexpr int32_t WRECK_EFFECT_KIND = 16;
constexpr float WRECK_EFFECT_SPEED = 8.0f;
constexpr float WRECK_EFFECT_STEP = 22.5f * 3.1415927f / 180.0f;
} // namespace

void selectMeshSetTree(CHierarchyNode* node, int set, bool thisSubtreeOnly)
{
    node->selectMeshSet(set);
    if (node->firstChild != nullptr)
    {
        selectMeshSetTree(node->firstChild, set, false);
    }
    if (!thisSubtreeOnly && node->nextSibling != nullptr)
    {
        selectMeshSetTree(node->nextSibling, set, false);
    }
}

void CBunker::die()
{
    if ((stateFlags & KILLED) != 0)
    {
        return;
    }
    stateFlags |= KILLED;
    CEntity* killer = getKillCredit();
    if (remoteWord == 0 && gScoreBoard != nullptr)
    {
        gScoreBoard->onKill(this, killer, driver, carried);
    }
    if (remoteWord == 0 && driver != nullptr)
    {
        driver->setKillCredit(killer);
        driver->die();
    }
    if (carried != nullptr)
    {
        carried->onCarrierDestroyed(killer);
    }
    if (!isActivated())
    {
        return;
    }
    if (gViewedObject == this && gPlayerFeedback)
    {
        gPlayerFeedback->clearChannels();
    }
    CSoundManager::playSound(deathSound, -1);
    (new CFire(this, CFire::BIG))->release(); // the update list keeps it burning
    if (gEffectManager != nullptr)
    {
        const CVector3 at = position();
        for (int i = 0; i < WRECK_EFFECTS; ++i)
        {
            const float angle = float(i) * WRECK_EFFECT_STEP;
            const CVector3 velocity(WRECK_EFFECT_SPEED * std::sin(angle), 0.0f,
                                    WRECK_EFFECT_SPEED * std::cos(angle));
            gEffectManager->spawn(WRECK_EFFECT_KIND, &at, &velocity, nullptr, 0.0f);
        }
    }
    selectMeshSetTree(this, 1, true);
}

void CBunker::afterNetUpdate()
{
    if (gViewedObject == this && gPlayerFeedback && gPlayerFeedback->mode == 2)
    {
        gPlayerFeedback->setMode(0);
    }
    stateFlags &= ~KILLED;
    setKillCredit(nullptr);
    selectMeshSetTree(this, 0, true);
    weaponSystem->setWeaponsHidden(false);
}
