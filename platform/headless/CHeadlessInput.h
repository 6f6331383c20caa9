#pragma once

#include "platform/CInput.h"

#include <deque>
#include <string>
#include <vector>

// One scripted device: the script sets its state between frames and can make its calls fail.
class CHeadlessDevice
{
  public:
    CHeadlessDevice(InputDeviceKind kind, std::string productName);

    InputDeviceKind kind() const { return m_kind; }
    const std::string& productName() const { return m_productName; }
    std::vector<InputObject>& objects() { return m_objects; }
    const std::vector<InputObject>& objects() const { return m_objects; }
    std::vector<uint8_t>& state() { return m_state; }

    // Keyboard: a key goes down or up (one buffered event each).
    void pressKey(uint8_t code);
    void releaseKey(uint8_t code);
    // Keyboard: down and up again before the next frame reads the state.
    void tapKey(uint8_t code);
    // Mouse: movement counts add up until the next read, which clears them.
    void moveMouse(int32_t dx, int32_t dy, int32_t dz = 0);
    // Mouse and joystick buttons by number.
    void setButton(int button, bool down);
    // Joystick: an axis (0 X ... 7 second slider) or a hat angle (HAT_CENTRED for centred).
    void setAxis(int axis, int32_t position);
    void setHat(int hat, uint32_t angle);

    // The device reports lost input until it is acquired again.
    void loseInput() { m_acquired = false; }
    bool isAcquired() const { return m_acquired; }
    bool isForeground() const { return m_foreground; }

    // Effects the joystick plays, and what it was told about them, in order.
    std::vector<std::string> effects;
    std::vector<std::pair<std::string, InputEffect>> appliedEffects;

    // Calls that fail (each stays failing until cleared).
    bool failAcquire = false;
    bool failListObjects = false;
    bool failRead = false;
    bool failPoll = false;

  private:
    friend class CHeadlessPort;

    void writeInt(int32_t offset, int32_t value);
    int32_t readInt(int32_t offset) const;

    InputDeviceKind m_kind;
    std::string m_productName;
    std::vector<InputObject> m_objects;
    std::vector<uint8_t> m_state;
    std::deque<InputEvent> m_events;
    bool m_acquired = false;
    bool m_foreground = false;
};

// Input without hardware: a keyboard with every key DirectInput names, a three-button mouse with a
// wheel, and the joysticks a test attaches. Tests and batch runs drive the devices through
// keyboard(), mouse() and joystick() between frames.
class CHeadlessInput : public CInput
{
  public:
    CHeadlessInput();

    std::unique_ptr<CInputPort> createDevice(InputDeviceKind kind, int index) override;
    bool countJoysticks(int& count) override;

    CHeadlessDevice& keyboard() { return m_keyboard; }
    CHeadlessDevice& mouse() { return m_mouse; }
    // A joystick with the given objects; with none, six axes, two sliders, one hat and eight
    // buttons named as DirectInput names them.
    CHeadlessDevice& attachJoystick(const std::string& productName,
                                    std::vector<InputObject> objects = {});
    CHeadlessDevice& joystick(int index) { return m_joysticks.at(index); }

    // Devices that cannot be opened, and a joystick enumeration that fails.
    bool failKeyboard = false;
    bool failMouse = false;
    bool failEnumeration = false;

    // Applies a text script of one command per line, "frame" ending the commands of one frame:
    //   key CODE down|up|tap     mouse DX DY [DZ]     button DEVICE N down|up
    //   axis JOYSTICK AXIS POSITION     hat JOYSTICK HAT ANGLE|centred
    // (DEVICE is "mouse" or a joystick index; numbers in C notation). Each call runs the commands
    // up to the next "frame" line and returns false once the script is used up or on a line it
    // cannot read, whose text then goes to the error.
    void loadScript(const std::string& text);
    bool runScriptFrame(std::string& error);

  private:
    bool runScriptLine(const std::string& line, std::string& error);

    CHeadlessDevice m_keyboard;
    CHeadlessDevice m_mouse;
    std::deque<CHeadlessDevice> m_joysticks; // stable addresses
    std::vector<std::string> m_script;
    size_t m_scriptLine = 0;
};
