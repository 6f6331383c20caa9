#include "input/CInputSystem.h"

#include "core/CRecord.h"
#include "input/CControls.h"
#include "input/CInputControl.h"
#include "input/CInputDevice.h"
#include "input/QuotedStrings.h"
#include "platform/CPlatform.h"
#include "platform/Files.h"

#include <cmath>
#include <strings.h>

CInputSystem* gInputSystem = nullptr;
const uint8_t* gKeyState = nullptr;
CKeyboardDevice* gKeyboardDevice = nullptr;
CInputBinding* gLookLeftBinding = nullptr;
CInputBinding* gWeaponFireBinding = nullptr;
CInputBinding* gToggleBinocularsBinding = nullptr;
CInputBinding* gFreeEyeDescentBinding = nullptr;
CInputBinding* gFreeEyeAscentBinding = nullptr;
CInputBinding* gViewNextEntityBinding = nullptr;
CInputBinding* gViewLastEntityBinding = nullptr;
CInputBinding* gViewUserEntityBinding = nullptr;

namespace
{

constexpr int NO_SLOT = -1;
constexpr float ANALOG_DEAD_ZONE = 0.0f;
constexpr float ANALOG_RANGE = 1.0f;

struct BindingDefinition
{
    const char* name;
    const char* secondName; // the second half of an analog pair, else null
    int32_t kind;
    int slot;
    CInputBinding** global;
};

constexpr int32_t P = BINDTYPE_PRESS;
constexpr int32_t H = BINDTYPE_HOLD;
constexpr int32_t A = BINDTYPE_ANALOG;

// In creation order.
const BindingDefinition BINDINGS[] = {
    {"Accelerate", "Brake", A, 0, nullptr},
    {"Steer Left", "Steer Right", A, 1, nullptr},
    {"Reverse", nullptr, P, 2, nullptr},
    {"Weapon Fire", nullptr, H, 3, &gWeaponFireBinding},
    {"Weapon Cycle", nullptr, P, 4, nullptr},
    {"Weapon Link", nullptr, P, 5, nullptr},
    {"Start Engine", nullptr, P, 6, nullptr},
    {"Show Map", nullptr, P, 7, nullptr},
    {"Show Scores", nullptr, P, 8, nullptr},
    {"Show Notepad", nullptr, P, 9, nullptr},
    {"Toggle Binoculars", nullptr, P, 10, &gToggleBinocularsBinding},
    {"Horn", nullptr, H, 11, nullptr},
    {"E Brake", nullptr, H, 12, nullptr},
    {"Headlights On/Off", nullptr, P, 13, nullptr},
    {"Enemy Target", nullptr, P, 14, nullptr},
    {"Friendly Target", nullptr, P, 15, nullptr},
    {"Pause", nullptr, P, 16, nullptr},
    {"Poetry", nullptr, P, 17, nullptr},
    {"Hardpoint 1 Fire", nullptr, H, 18, nullptr},
    {"Hardpoint 2 Fire", nullptr, H, 19, nullptr},
    {"Hardpoint 3 Fire", nullptr, H, 20, nullptr},
    {"Hardpoint 4 Fire", nullptr, H, 21, nullptr},
    {"Hardpoint 5 Fire", nullptr, H, 22, nullptr},
    {"Hardpoint 6 Fire", nullptr, H, 23, nullptr},
    {"Special Use", nullptr, P, 24, nullptr},
    {"Special Cycle", nullptr, P, 25, nullptr},
    {"Special 1", nullptr, P, 26, nullptr},
    {"Special 2", nullptr, P, 27, nullptr},
    {"Special 3", nullptr, P, 28, nullptr},
    {"Special 4", nullptr, P, 29, nullptr},
    {"Special 5", nullptr, P, 30, nullptr},
    {"Special 6", nullptr, P, 31, nullptr},
    {"Free Eye Descent", nullptr, H, 32, &gFreeEyeDescentBinding},
    {"Free Eye Ascent", nullptr, H, 33, &gFreeEyeAscentBinding},
    {"Enter/Exit Vehicle", nullptr, P, 34, nullptr},
    {"Look Left", "Look Right", A, 35, &gLookLeftBinding},
    {"Look Back", nullptr, H, 36, nullptr},
    {"Ped Roll Left", nullptr, P, 37, nullptr},
    {"Ped Roll Right", nullptr, P, 38, nullptr},
    {"Escape Menu", nullptr, P, 39, nullptr},
    {"Chat Input", nullptr, P, NO_SLOT, nullptr},
    {"Team Chat Input", nullptr, P, NO_SLOT, nullptr},
    {"Track Distance Plus", nullptr, H, 41, nullptr},
    {"Track Distance Minus", nullptr, H, 42, nullptr},
    {"View Next Entity", nullptr, P, NO_SLOT, &gViewNextEntityBinding},
    {"View Last Entity", nullptr, P, NO_SLOT, &gViewLastEntityBinding},
    {"View User Entity", nullptr, P, NO_SLOT, &gViewUserEntityBinding},
    {"Interior View", nullptr, P, NO_SLOT, nullptr},
    {"Chase View", nullptr, P, NO_SLOT, nullptr},
    {"Target View", nullptr, P, NO_SLOT, nullptr},
    {"Cinematic View", nullptr, P, NO_SLOT, nullptr},
    {"Free Eye View", nullptr, P, NO_SLOT, nullptr},
    {"View Next Target", nullptr, P, NO_SLOT, nullptr},
    {"View Last Target", nullptr, P, NO_SLOT, nullptr},
    {"Shift LOD Up", nullptr, P, NO_SLOT, nullptr},
    {"Shift LOD Down", nullptr, P, NO_SLOT, nullptr},
    {"Command Console Toggle", nullptr, P, NO_SLOT, nullptr},
};

const char* const LOAD_CAPTION = "CInputSystem::loadBindings";

std::string messageText(const char* format, const char* argument)
{
    const int length = std::snprintf(nullptr, 0, format, argument);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, argument);
    return text;
}

} // namespace

CInputSystem::~CInputSystem() { releaseAll(); }

// The previous set-up's record, bindings, controls and devices go first: each set-up replaces
// them all.
void CInputSystem::releaseAll()
{
    gPlayerControls = nullptr;
    gKeyState = nullptr;
    gKeyboardDevice = nullptr;
    for (const BindingDefinition& definition : BINDINGS)
    {
        if (definition.global != nullptr)
        {
            *definition.global = nullptr;
        }
    }
    m_playerControls.reset();
    m_unslotted.clear();
    for (CInputBinding* binding = m_bindings.first(); binding != nullptr;
         binding = m_bindings.next())
    {
        binding->release();
    }
    m_bindings.removeAll();
    while (m_firstControl != nullptr)
    {
        CInputControl* control = m_firstControl;
        m_firstControl = static_cast<CInputControl*>(control->next);
        control->release(); // unlinks it
    }
    m_keyboard = nullptr;
    m_devices.reset();
}

bool CInputSystem::setup()
{
    releaseAll();
    m_playerControls = CRef<CControls>::adopt(new CControls);
    gPlayerControls = m_playerControls.get();
    initDirectInput();
    createBindings();
    return loadBindings(true);
}

void CInputSystem::createBindings()
{
    for (const BindingDefinition& definition : BINDINGS)
    {
        CInputBinding* binding =
            definition.secondName != nullptr
                ? createBinding(definition.name, definition.secondName, definition.kind)
                : addBinding(definition.name, definition.kind);
        if (binding == nullptr)
        {
            continue; // the Controls heap is exhausted
        }
        if (definition.global != nullptr)
        {
            *definition.global = binding;
        }
        // The creation reference goes to the player's record, or stays here without a slot.
        if (definition.slot != NO_SLOT && gPlayerControls != nullptr)
        {
            gPlayerControls->slots[definition.slot] = binding;
        }
        else
        {
            m_unslotted.push_back(CRef<CInputBinding>::adopt(binding));
        }
    }
}

void CInputSystem::initDirectInput()
{
    gMouseAxisScale = 50.0f;
    m_enabled = 1;
    m_listing.clear();
    CInput* input = gPlatform != nullptr ? gPlatform->input() : nullptr;
    if (input == nullptr)
    {
        showMessageBox("Unable to create DirectInput object", "Fatal DirectInput Error");
    }
    auto keyboard = std::make_unique<CKeyboardDevice>(*this, input);
    m_keyboard = keyboard.get();
    gKeyboardDevice = m_keyboard;
    keyboard->next = std::move(m_devices);
    m_devices = std::move(keyboard);
    auto mouse = std::make_unique<CMouseDevice>(*this, input);
    mouse->next = std::move(m_devices);
    m_devices = std::move(mouse);
    if (input != nullptr)
    {
        int count = 0;
        if (!input->countJoysticks(count))
        {
            showMessageBox("Joystick enumeration failure", "Fatal DirectInput Error");
        }
        for (int index = 0; index < count; ++index)
        {
            // A joystick that cannot be opened or switched to foreground is skipped silently.
            std::unique_ptr<CInputPort> port =
                input->createDevice(InputDeviceKind::JOYSTICK, index);
            if (port == nullptr || !port->setForeground(true))
            {
                continue;
            }
            auto joystick = std::make_unique<CJoystickDevice>(*this, std::move(port));
            joystick->next = std::move(m_devices);
            m_devices = std::move(joystick);
        }
    }
    writeListing();
}

// The listing is written whole, replacing the previous one only once it is complete; without it
// set-up goes on.
void CInputSystem::writeListing()
{
    std::string error;
    replaceFile("control.txt", m_listing.data(), m_listing.size(), error);
    m_listing.clear();
}

CInputBinding* CInputSystem::addBinding(const char* name, int32_t kind)
{
    auto* binding = new CInputBinding(*this, name, kind);
    if (binding == nullptr)
    {
        return nullptr;
    }
    binding->addRef(); // the list's reference
    m_bindings.append(binding);
    return binding;
}

CInputBinding*
CInputSystem::createBinding(const char* firstName, const char* secondName, int32_t kind)
{
    if (kind != BINDTYPE_ANALOG)
    {
        showMessageBox("Only ANALOG type is valid for a binding pair",
                       "CInputSystem::createBinding");
        return nullptr;
    }
    auto* second = new CInputBinding(*this, secondName, kind);
    if (second == nullptr)
    {
        return nullptr;
    }
    CInputBinding* first = addBinding(firstName, kind);
    if (first == nullptr)
    {
        second->release();
        return nullptr;
    }
    first->pairWith(second);
    return first;
}

template <typename Visit> void CInputSystem::forEachBinding(Visit visit)
{
    for (CInputBinding* entry = m_bindings.first(); entry != nullptr; entry = m_bindings.next())
    {
        for (CInputBinding* binding = entry; binding != nullptr; binding = binding->pairSecond())
        {
            if (visit(binding))
            {
                return;
            }
        }
    }
}

CInputBinding* CInputSystem::findBinding(const char* name)
{
    CInputBinding* found = nullptr;
    forEachBinding(
        [&](CInputBinding* binding)
        {
            if (strcasecmp(binding->name(), name) == 0)
            {
                found = binding;
            }
            return found != nullptr;
        });
    return found;
}

CInputControl* CInputSystem::findControl(const char* deviceName, const char* controlName) const
{
    for (CLinkedObject* link = m_firstControl; link != nullptr; link = link->next)
    {
        auto* control = static_cast<CInputControl*>(link);
        if (strcasecmp(control->controlName(), controlName) == 0 &&
            strcasecmp(control->device()->name(), deviceName) == 0)
        {
            return control;
        }
    }
    return nullptr;
}

void CInputSystem::unbindOthers(CInputBinding* binding, CInputControl* control)
{
    forEachBinding(
        [&](CInputBinding* other)
        {
            if (other != binding && other->control() == control)
            {
                other->bindControl(nullptr);
            }
            return false;
        });
}

// The file is quoted strings in triples: binding name, device name, control name.
bool CInputSystem::loadBindings(bool useUserFile)
{
    CRecord record;
    if (useUserFile)
    {
        record = CRecord("bindings.usr");
    }
    if (!record)
    {
        record = CRecord("bindings.def");
    }
    if (!record)
    {
        showMessageBox("Cannot open bindings file", LOAD_CAPTION);
        return false;
    }
    std::string text(reinterpret_cast<const char*>(record.data()), record.size());
    record.release();
    readBindings(std::move(text));
    return true;
}

void CInputSystem::readBindings(std::string text)
{
    CQuotedStrings strings(std::move(text));
    while (const char* bindingName = strings.next())
    {
        CInputBinding* binding = findBinding(bindingName);
        // A triple cut short by the end of the file names no device or control.
        const char* deviceName = strings.next();
        const char* controlName = deviceName != nullptr ? strings.next() : nullptr;
        if (binding == nullptr)
        {
            showMessageBox(messageText("Binding %s does not exist", bindingName), LOAD_CAPTION);
            continue;
        }
        CInputControl* control = deviceName != nullptr && controlName != nullptr
                                     ? findControl(deviceName, controlName)
                                     : nullptr;
        if (control == nullptr)
        {
            showMessageBox(
                messageText("Control %s does not exist", controlName != nullptr ? controlName : ""),
                LOAD_CAPTION);
        }
        binding->bindControl(control);
    }
}

void CInputSystem::update()
{
    for (CInputDevice* device = m_devices.get(); device != nullptr; device = device->next.get())
    {
        device->update();
    }
    if (m_enabled != 1)
    {
        return;
    }
    for (CInputBinding* binding = m_bindings.first(); binding != nullptr;
         binding = m_bindings.next())
    {
        binding->update();
    }
}

void CInputSystem::setEnabled(bool on)
{
    const uint8_t flag = on ? 1 : 0;
    if (flag == m_enabled)
    {
        return;
    }
    m_enabled = flag;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (CInputBinding* binding = m_bindings.first(); binding != nullptr;
             binding = m_bindings.next())
        {
            binding->update();
        }
    }
}

void CInputSystem::cacheKeyboardState()
{
    gKeyState = m_keyboard != nullptr ? m_keyboard->getState() : nullptr;
}

CInputControl*
CInputSystem::addControl(const char* name, int32_t type, int32_t offset, CInputDevice* device)
{
    auto* control = new CInputControl(name, type, offset, device);
    control->next = m_firstControl;
    if (m_firstControl != nullptr)
    {
        m_firstControl->previous = control;
    }
    m_firstControl = control;
    return control;
}

float analogResponse(float x)
{
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    const float magnitude = std::fabs(x);
    if (magnitude < ANALOG_DEAD_ZONE)
    {
        return 0.0f;
    }
    const float scaled = (magnitude - ANALOG_DEAD_ZONE) / ANALOG_RANGE;
    return sign * scaled * scaled;
}
