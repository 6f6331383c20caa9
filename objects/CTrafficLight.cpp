/*
 * Hangs lamp flares under a light's head nodes and runs the signal cycle that switches them. A
 * light is built dark and joins the shared controller on its first update, creating that
 * controller when none exists. From then on control flows the other way: the controller counts its
 * timer down, steps through a four-row table and calls setPhase on the lights of both groups. The
 * controller holds a counted reference on the lights in its groups until it is destroyed.
 */
#include "objects/CTrafficLight.h"

#include "core/WorldGlobals.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "objects/CLightFlare.h"
#include "objects/ObjectBuilders.h"

#include <cmath>

CTrafficController* gTrafficController = nullptr;

namespace
{
CKindBuilder<CTrafficLight> gTrafficLightBuilder("Traffic_Light");

// One row per lamp colour; the row number is also the phase number that setPhase compares with.
struct LampKind
{
    float red, green, blue;
    float offsetY; // above the head's frame; every lamp sits 0.1 in front of it
};
constexpr LampKind LAMP_KINDS[3] = {
    {1.0f, 0.2f, 0.2f, 0.8f},  // red
    {1.0f, 0.85f, 0.0f, 0.0f}, // amber
    {0.0f, 1.0f, 0.0f, -0.8f}, // green
};

// The caller owns the returned reference and must release it. Without a display manager the base
// slot gets -1 instead of a texture index.
CMaterial* lampMaterial(const char* textureName)
{
    CMaterial* material = new CMaterial();
    if (material != nullptr)
    {
        material->textures[MATERIAL_BASE_SLOT] =
            gDisplayManager != nullptr ? gDisplayManager->findTexture(textureName, TEXTURE_LOAD, 0)
                                       : -1;
    }
    return material;
}

// The phases of groups A and B in each state, the next state and how long it lasts.
struct ControllerStep
{
    int32_t phaseA, phaseB, next;
    float seconds;
};
// The seconds in a row belong to the state it leads to, not to the row's own state. Leaving state
// 0 enters state 3 for 3 s (B amber), then state 1 for 15 s (A green), state 2 for 3 s (A amber)
// and state 0 for 15 s (B green): 36 s in all.
constexpr ControllerStep STEPS[4] = {
    {0, 2, 3, CTrafficController::SHORT_PHASE}, // 0: A red, B green
    {2, 0, 2, CTrafficController::SHORT_PHASE}, // 1: A green, B red
    {1, 0, 0, CTrafficController::LONG_PHASE},  // 2: A amber, B red
    {0, 1, 1, CTrafficController::LONG_PHASE},  // 3: A red, B amber
};
} // namespace

CTrafficLight::CTrafficLight(const char* objectName, const CRecordCursor* cursor)
    : CStructure(objectName, cursor)
{
    CMaterial* glow = lampMaterial("lfhhead.tga");
    CMaterial* ghost = lampMaterial("lffwhite.tga");
    const char* heads[2] = {"null1", "null2"};
    for (int head = 0; head < 2; ++head)
    {
        CHierarchyNode* node = findNode(heads[head], true);
        // A head whose node is not found gets no lamps; its entries stay null, which setPhase and
        // the destructor check for.
        for (int kind = 0; node != nullptr && kind < 3; ++kind)
        {
            CLightFlare* lamp = new CLightFlare(glow, ghost, 1);
            if (lamp == nullptr)
            {
                continue;
            }
            const LampKind& k = LAMP_KINDS[kind];
            lamp->on = 0;
            lamp->glowScale = 6.0f;
            lamp->setScale(1.0f);
            lamp->setColour(k.red, k.green, k.blue);
            lamp->setPosition(CVector3(0.0f, k.offsetY, 0.1f));
            lamp->addRef(); // the light's own reference; the node tree takes the creator's
            node->addChild(lamp);
            // The two heads of a colour lie side by side, so index / 2 gives the colour back:
            // amber on the second head is 1 * 2 + 1 = 3, and 3 / 2 = 1.
            lamps[kind * 2 + head] = lamp;
        }
    }
    // Both materials are shared by all the lamps, so the constructor gives up its own references
    // only after the last lamp is built.
    for (CMaterial* material : {glow, ghost})
    {
        if (material != nullptr)
        {
            material->release();
        }
    }
    registered = 0;
}

CTrafficLight::~CTrafficLight()
{
    for (CLightFlare*& lamp : lamps)
    {
        if (lamp != nullptr)
        {
            lamp->release();
            lamp = nullptr;
        }
    }
}

bool CTrafficLight::isKindOf(uint32_t tag) const { return tag == TAG || CStructure::isKindOf(tag); }

void CTrafficLight::update(float dt)
{
    if (!registered)
    {
        if (gTrafficController == nullptr)
        {
            gTrafficController = new CTrafficController();
            if (gTrafficController != nullptr && gUpdateList != nullptr)
            {
                gUpdateList->append(gTrafficController); // the list takes the creator's reference
            }
        }
        // If the controller could not be created, registered stays 0 and the next update tries
        // again. Once it is 1 the light is not added a second time, which would put it in a group
        // twice.
        if (gTrafficController != nullptr)
        {
            gTrafficController->addLight(this);
            registered = 1;
        }
    }
    CStructure::update(dt);
}

void CTrafficLight::setPhase(int32_t phase)
{
    for (int i = 0; i < LAMPS; ++i)
    {
        if (lamps[i] != nullptr)
        {
            // Phase 1 lights entries 2 and 3 and darkens the other four, so no separate step is
            // needed to switch the former colour off.
            lamps[i]->on = (i / 2 == phase) ? 1 : 0;
        }
    }
}

CTrafficController::CTrafficController() : CHierarchyNode(nullptr, nullptr) {}

CTrafficController::~CTrafficController()
{
    // Gives back the references taken in addLight before the lists are emptied.
    for (CList<CTrafficLight>* group : {&groupA, &groupB})
    {
        for (CTrafficLight* light = group->first(); light != nullptr; light = group->next())
        {
            light->release();
        }
        group->removeAll();
    }
    // Clearing the global lets a light that has not yet registered make a new controller instead
    // of calling a destroyed one. The test leaves the global alone if it points to a different
    // controller.
    if (gTrafficController == this)
    {
        gTrafficController = nullptr;
    }
}

void CTrafficController::addLight(CTrafficLight* light)
{
    light->addRef();
    // Compares the x and z parts of the light's third axis without their signs, so lights facing
    // opposite ways along one street share a group. An axis of (-0.9, 0, 0.4) gives 0.9 > 0.4 and
    // group B; a tie goes to group A. The choice is made once, from the transform at this moment.
    const bool alongX = std::fabs(light->transform.m[2][0]) > std::fabs(light->transform.m[2][2]);
    (alongX ? groupB : groupA).append(light);
    // Lamps are created off, so the current state is applied at once; otherwise the new light
    // would stay dark until the next change, up to 15 s later.
    applyState(state);
}

void CTrafficController::update(float dt)
{
    timer -= dt;
    if (timer <= 0.0f)
    {
        const ControllerStep& step = STEPS[state];
        state = step.next;
        // The timer is set afresh, not added to, so time overrun is dropped, and one call advances
        // at most one state however large dt is.
        timer = step.seconds;
        applyState(state);
    }
}

void CTrafficController::applyState(int32_t newState)
{
    // The mask keeps the index within the four rows: 5 becomes 1.
    const ControllerStep& step = STEPS[newState & 3];
    for (CTrafficLight* light = groupA.first(); light != nullptr; light = groupA.next())
    {
        light->setPhase(step.phaseA);
    }
    for (CTrafficLight* light = groupB.first(); light != nullptr; light = groupB.next())
    {
        light->setPhase(step.phaseB);
    }
}
