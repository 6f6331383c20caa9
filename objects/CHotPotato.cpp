/*
 * Runs a carried bomb that any actor may hold, whatever his team. update counts the fuse down,
 * spins the object faster as time runs out and kills whoever holds it at zero. Touches and kills
 * pass it on through the shared setCarrier, and the remaining time travels in the spare word of
 * the flag record. The countdown is drawn only when the carrier is the viewed object.
 */
#include "objects/CHotPotato.h"

#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CClipRect.h"
#include "display/CFont.h"
#include "display/CameraGlobals.h"
#include "objects/CCtfBase.h"
#include "objects/ClassBlock.h"
#include "objects/ObjectBuilders.h"

#include <algorithm>
#include <cstdio>

namespace
{
CKindBuilder<CHotPotato> gHotPotatoBuilder("Hot_Potato_Object");
} // namespace

CHotPotato::CHotPotato(const char* objectName, const CRecordCursor* cursor)
    : CCtfFlag(objectName, cursor, false)
{
    spinRate = SLOW_SPIN;
    font = new CFont("font.tga", 16, 16, 256);
    if (cursor != nullptr)
    {
        readDataText(*cursor);
    }
    invulnerable = 1;
}

CHotPotato::~CHotPotato()
{
    if (font != nullptr)
    {
        font->release();
    }
}

bool CHotPotato::readDataText(CRecordCursor) { return true; } // its class block stores nothing

bool CHotPotato::readDataFile(FILE* file) { return skipClassBlockInFile(file); }

bool CHotPotato::isKindOf(uint32_t tag) const
{
    // Denies the capture-the-flag tag it would inherit, so tests for a team flag do not match it,
    // while the plain flag tag still does.
    return tag == TAG || (tag != CCtfFlag::TAG && CCtfFlag::isKindOf(tag));
}

void CHotPotato::draw(const CMatrix43&, CView* baseView)
{
    if (carrier == nullptr || carrier != gViewedObject || font == nullptr || baseView == nullptr ||
        !baseView->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    CCameraView& view = *static_cast<CCameraView*>(baseView);
    char text[16];
    uint32_t colour = 0;
    countdownLook(text, sizeof text, colour);
    const CClipRect& clip = *view.clipRect;
    const float width = clip.right - clip.left;
    const float height = clip.bottom - clip.top;
    // Centred by the extra width over one digit: with a clip from 0 to 640, "0" measuring 20 and
    // "45" measuring 40, x is 300, and a single digit that wide starts at 320.
    const float x =
        clip.left + width * 0.5f + font->measureText("0", 2.0f) - font->measureText(text, 2.0f);
    const float y = clip.top + height * 0.055f + font->textHeight(text, 2.0f);
    font->printf(view, x, y, colour, 2.0f, 14, {}, "%s", text);
}

void CHotPotato::activate()
{
    remaining = fuse;
    CFlag::activate();
}

void CHotPotato::reset()
{
    remaining = fuse;
    spinRate = SLOW_SPIN;
    CFlag::reset();
}

void CHotPotato::update(float dt)
{
    remaining -= dt;
    // The end is not decided here for a carrier with a nonzero remoteWord, so remaining can run
    // below zero meanwhile.
    if (remaining > 0.0f || (carrier != nullptr && carrier->remoteWord != 0))
    {
        // The fuse must not be zero. Squaring f holds the speed-up back: halfway through, f is 0.5
        // and the spin is a quarter FAST_SPIN and three quarters SLOW_SPIN. Past zero f exceeds 1,
        // and the minimum caps the result.
        const float f = 1.0f - remaining / fuse;
        spinRate = std::min(f * f * FAST_SPIN + (1.0f - f * f) * SLOW_SPIN, FAST_SPIN);
        CFlag::update(dt);
        draw(transform, gCameraView);
        return;
    }
    if (carrier == nullptr)
    {
        die();
    }
    else if (!(carrier->stateFlags & KILLED))
    {
        // The credit is set first so that it is in place while die() runs.
        carrier->setKillCredit(this);
        carrier->die();
    }
    else
    {
        carrier->detachRider();
    }
}

void CHotPotato::countdownLook(char* text, size_t size, uint32_t& colour) const
{
    // Handled apart because rounding -0.4 with this format would print "-0".
    if (remaining < 0.0f)
    {
        std::snprintf(text, size, "0");
    }
    else
    {
        std::snprintf(text, size, "%.0f", double(remaining));
    }
    // With a fuse of 60 the text is green above 30, yellow above 15, red above 10 and then blinks.
    // A fuse of 40 or less skips the steady red.
    if (remaining > fuse * 0.5f)
    {
        colour = 0xff00ff00u;
    }
    else if (remaining > fuse * 0.25f)
    {
        colour = 0xffffff00u;
    }
    else if (remaining > 10.0f)
    {
        colour = 0xffff0000u;
    }
    else
    {
        // Switches every half second: 9.6 gives 19, odd and opaque; 9.4 gives 18, even, with a
        // zero top byte.
        colour = (int32_t(remaining * 2.0f) & 1) ? 0xffff0000u : 0x00ff0000u;
    }
}

bool CHotPotato::canBeTakenBy(CActor* actor) { return mayTakeAny(actor); }

// Hands the potato to the killer's vehicle. A carrier who killed himself, a kill by the potato and
// a killer without a vehicle actor all end in die() instead.
void CHotPotato::onCarrierDestroyed(CEntity* killer)
{
    CEntity* driver = nullptr;
    if (carrier != nullptr && carrier->isKindOf(VEHICLE_TAG) && carrier->getOperator() != carrier)
    {
        driver = carrier->getOperator();
    }
    else if (carrier != nullptr && carrier->isKindOf(PEDESTRIAN_TAG))
    {
        driver = carrier;
    }
    if (killer != nullptr && killer != driver && killer != this && killer->remoteWord == 0 &&
        killer->isKindOf(CActor::TAG))
    {
        CEntity* vehicle = killer->getVehicle();
        if (vehicle != nullptr && vehicle->isKindOf(CActor::TAG))
        {
            auto* taker = static_cast<CActor*>(vehicle);
            // A pending lock-out must not stop the killer from receiving it, so it is cleared
            // before the test.
            taker->setNotice(0, 0.0f);
            if (canBeTakenBy(taker))
            {
                setCarrier(taker, true, 0.0f);
                return;
            }
        }
    }
    die();
}

void CHotPotato::onTouchedBy(CEntity* toucher)
{
    if (toucher != nullptr && toucher->remoteWord == 0 && toucher->isKindOf(CActor::TAG) &&
        canBeTakenBy(static_cast<CActor*>(toucher)))
    {
        // Notify puts the old carrier under a notice, so he cannot take it straight back by the
        // same touch.
        setCarrier(static_cast<CActor*>(toucher), true, 0.0f);
    }
}

void CHotPotato::releaseTo(CActor* actor)
{
    if (carrier == nullptr || actor == nullptr)
    {
        die();
        return;
    }
    actor->setNotice(0, 0.0f);
    // Unlike a team flag, it goes to the given actor, silently and with no canBeTakenBy test.
    setCarrier(actor, false, 0.0f);
}

int CHotPotato::packNetState(uint8_t* record, int capacity, int word1, int word2)
{
    const int size = CFlag::packNetState(record, capacity, word1, word2);
    if (size < 0)
    {
        return -1;
    }
    putLittle32(record + 16, uint32_t(int32_t(remaining * 1000.0f)));
    return size;
}

int CHotPotato::unpackNetState(const uint8_t* record, int size, double sendTime)
{
    // Calls CFlag directly, passing over the capture handling of the team flag.
    if (CFlag::unpackNetState(record, size, sendTime) < 0)
    {
        return -1;
    }
    // The call above set timer to the seconds since sending, so 12500 ms received 0.2 s late
    // leaves 12.3 s.
    remaining = float(int32_t(getLittle32(record + 16))) / 1000.0f - timer;
    return FLAG_STATE_SIZE;
}
