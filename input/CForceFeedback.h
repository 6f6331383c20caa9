#pragma once

#include <cstddef>
#include <cstdint>

class CInputPort;

constexpr size_t MAX_FORCE_EFFECTS = 100;
constexpr size_t EFFECT_NAME_CHARS = 8; // not terminated; "_DRIVING", "ROADVIBE", "EXPLOSIO" ...
constexpr uint32_t EFFECT_MAX_VALUE = 100;

// Change flags of an effect entry, set by the requests and cleared by flush().
constexpr uint32_t EFFECT_START = 1;
constexpr uint32_t EFFECT_MAGNITUDE_CHANGED = 2;
constexpr uint32_t EFFECT_PARAMETER_CHANGED = 8;
constexpr uint32_t EFFECT_LEVEL_CHANGED = 32;

struct ForceEffect
{
    char name[EFFECT_NAME_CHARS] = {};
    uint32_t flags = 0;
    uint32_t magnitude = 0; // at most 100
    int32_t parameter = 0;
    int32_t level = 0; // at most 100
};

// The table of named force-feedback effects that game events set, for the device to play. Every
// request names its effect by 8 characters; a name not in the table, or a service without a
// device, changes nothing. Reached through gForceFeedback, which stays null unless a device with
// effects is installed, so callers test the pointer first.
class CForceFeedback
{
  public:
    // Fills the table with the device's effects (at most 100).
    explicit CForceFeedback(CInputPort* device);

    int findEffect(const char* name) const;
    void startEffect(const char* name);
    void setEffectMagnitude(const char* name, uint32_t value);
    void setEffectParameter(const char* name, int32_t value);
    void setEffectLevel(const char* name, int32_t value);

    // Hands every changed entry to the device and clears its flags.
    void flush();

    const ForceEffect* effects() const { return m_effects; }
    size_t effectCount() const { return m_effectCount; }

  private:
    ForceEffect* find(const char* name);

    CInputPort* m_device;
    ForceEffect m_effects[MAX_FORCE_EFFECTS];
    size_t m_effectCount = 0;
};

extern CForceFeedback* gForceFeedback;
