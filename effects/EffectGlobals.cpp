/*
 * Holds the storage and start values of the shared effect settings, and puts objects on the
 * world's lists.
 */
#include "effects/EffectGlobals.h"

#include "core/CList.h"
#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"

CEffectManager* gEffectManager = nullptr;
int32_t gEffectTextures[EFFECT_KINDS] = {};
CVector3 gWeatherBoxMin{-50.0f, 0.0f, -50.0f};
CVector3 gWeatherBoxMax{50.0f, 100.0f, 50.0f};
CVector3 gWind;
float gEffectSizeCurve[EFFECT_SIZE_STEPS] = {};

void joinWorldLists(CObjectHeader* object, bool draw)
{
    for (CList<CObjectHeader>* list : {gUpdateList, draw ? gDrawList : nullptr})
    {
        if (list != nullptr)
        {
            // Counted once per list, so an object on both lists gains two references.
            object->addRef();
            list->append(object);
        }
    }
}
