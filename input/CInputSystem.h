#pragma once

#include "core/CList.h"
#include "core/CRefCounted.h"
#include "input/CControls.h"
#include "input/CInputBinding.h"
#include "input/CInputDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInput;
class CInputControl;

// Turns the keyboard, the mouse and the joysticks into the player's named bindings. There is one
// per program (gInputSystem); every set-up builds the devices, the controls, the player's controls
// record and the bindings anew and binds them as "bindings.usr" or else "bindings.def" says.
class CInputSystem
{
  public:
    CInputSystem() = default;
    CInputSystem(const CInputSystem&) = delete;
    CInputSystem& operator=(const CInputSystem&) = delete;
    ~CInputSystem();

    // The whole set-up through the platform's input service; the result of loadBindings(true).
    bool setup();
    // Devices and their controls, written to the listing "control.txt".
    void initDirectInput();

    // A new single binding at the end of the bindings list.
    CInputBinding* addBinding(const char* name, int32_t kind);
    // A new analog pair: the first half joins the list, the second half hangs from it. Null, with
    // a message, for any other kind.
    CInputBinding* createBinding(const char* firstName, const char* secondName, int32_t kind);
    // By name without regard to case, second halves included; the first match in list order.
    CInputBinding* findBinding(const char* name);
    // By device and control name without regard to case; the newest control first.
    CInputControl* findControl(const char* deviceName, const char* controlName) const;
    // Unbinds every other binding bound to the control.
    void unbindOthers(CInputBinding* binding, CInputControl* control);
    // Reads the binding file; false, with the bindings as they were, when none can be loaded.
    bool loadBindings(bool useUserFile);
    // The binding file's text: quoted strings in triples of binding, device and control name.
    void readBindings(std::string text);

    // One 3D frame: every device, then (while enabled) every binding.
    void update();
    // Switching updates off makes every binding read 0.0; either change updates them twice, so
    // that keys held across it fire no press.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled != 0; }

    // Points gKeyState at the keyboard's state; the main loop calls it once per pass.
    void cacheKeyboardState();

    CInputControl* addControl(const char* name, int32_t type, int32_t offset, CInputDevice* device);
    void appendListing(const std::string& text) { m_listing += text; }

    CInputDevice* devices() const { return m_devices.get(); }

  private:
    void createBindings();
    void releaseAll();
    void writeListing();
    template <typename Visit> void forEachBinding(Visit visit);

    CList<CInputBinding> m_bindings;              // holds one reference on each entry
    std::vector<CRef<CInputBinding>> m_unslotted; // creation references of bindings without a slot
    CRef<CControls> m_playerControls;
    CInputControl* m_firstControl = nullptr; // newest first; one reference each
    std::unique_ptr<CInputDevice> m_devices; // newest first
    CKeyboardDevice* m_keyboard = nullptr;
    std::string m_listing;
    uint8_t m_enabled = 1;
};

extern CInputSystem* gInputSystem; // null until the editor sets up input

extern const uint8_t* gKeyState; // the keyboard's 256-byte state by key code; null before set-up
extern CKeyboardDevice* gKeyboardDevice;

// The bindings that the cameras and the vehicles read directly.
extern CInputBinding* gLookLeftBinding; // the "Look Left" / "Look Right" pair
extern CInputBinding* gWeaponFireBinding;
extern CInputBinding* gToggleBinocularsBinding;
extern CInputBinding* gFreeEyeDescentBinding;
extern CInputBinding* gFreeEyeAscentBinding;
extern CInputBinding* gViewNextEntityBinding;
extern CInputBinding* gViewLastEntityBinding;
extern CInputBinding* gViewUserEntityBinding;

// The response curve of analog values: sign(x) x^2 outside the dead zone.
float analogResponse(float x);
