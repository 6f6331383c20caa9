#pragma once

#include "platform/CInput.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CInputSystem;

constexpr size_t DEVICE_NAME_CHARS = 259;
constexpr size_t KEY_TRANSLATION_ENTRIES = 256; // 128 pairs: key string, translation string
constexpr size_t KEYBOARD_EVENTS = 32;          // buffered key events read per frame

// One device of the input system's device list. Each reads its whole state once per frame into
// its own buffer, which its controls read. Deleting a device deletes the rest of the list.
class CInputDevice
{
  public:
    explicit CInputDevice(const std::string& name);
    CInputDevice(const CInputDevice&) = delete;
    CInputDevice& operator=(const CInputDevice&) = delete;
    virtual ~CInputDevice() = default;

    virtual void loadKeyTranslation(const char* fileName) { (void)fileName; }
    virtual void update() {}
    virtual const uint8_t* getState() const { return nullptr; }
    virtual size_t stateSize() const { return 0; }
    virtual int translateKey(int character, bool shifted) const;

    const char* name() const { return m_name; }

    std::unique_ptr<CInputDevice> next;

  protected:
    void setName(const std::string& name);

    std::array<std::string, KEY_TRANSLATION_ENTRIES> m_keyTranslation; // empty: none

  private:
    char m_name[DEVICE_NAME_CHARS + 1] = {};
};

// The system keyboard; its state is indexed by DirectInput key code.
class CKeyboardDevice : public CInputDevice
{
  public:
    CKeyboardDevice(CInputSystem& system, CInput* input);

    void loadKeyTranslation(const char* fileName) override;
    // The file's text: quoted strings in pairs into the table, from its first entry.
    void readKeyTranslation(std::string text);
    void update() override;
    const uint8_t* getState() const override { return m_state.data(); }
    size_t stateSize() const override { return m_state.size(); }
    int translateKey(int character, bool shifted) const override;

  private:
    InputResult readState();
    void mergeEvents();

    std::unique_ptr<CInputPort> m_device; // null when it could not be created
    std::array<uint8_t, KEYBOARD_STATE_BYTES> m_state = {};
};

class CMouseDevice : public CInputDevice
{
  public:
    CMouseDevice(CInputSystem& system, CInput* input);

    void update() override;
    const uint8_t* getState() const override { return m_state.data(); }
    size_t stateSize() const override { return m_state.size(); }

  private:
    std::unique_ptr<CInputPort> m_device;
    std::array<uint8_t, MOUSE_STATE_BYTES> m_state = {};
};

class CJoystickDevice : public CInputDevice
{
  public:
    CJoystickDevice(CInputSystem& system, std::unique_ptr<CInputPort> device);

    void update() override;
    const uint8_t* getState() const override { return m_state.data(); }
    size_t stateSize() const override { return m_state.size(); }

  private:
    std::unique_ptr<CInputPort> m_device;
    std::array<uint8_t, JOYSTICK_STATE_BYTES> m_state = {};
};

// The upper and lower case of the key translation: a to z and 0xE0 to 0xFD move down by 0x20, A
// to Z and 0xC1 to 0xDD up by 0x20; other codes stay.
int upperKeyCase(int character);
int lowerKeyCase(int character);
