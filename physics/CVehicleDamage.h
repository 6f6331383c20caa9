#pragma once

#include <cstdint>

// A vehicle's damage model: armour and internal points, and up to 16 internal components, each
// with a health level from its maximum down to 0.
class CVehicleDamage
{
  public:
    static constexpr int32_t MAX_COMPONENTS = 16;
    static constexpr int32_t CODE_LENGTH = 8;

    struct Component
    {
        char code[CODE_LENGTH + 1] = {};
        float points = 0.0f;
        float maximum = 0.0f;
    };

    // Ignores a code already present and a seventeenth component; a component of n points
    // starts one below its maximum.
    void addComponent(const char* code, float points);
    int32_t findComponent(const char* code) const;
    void setArmor(float value) { armor = maxArmor = value; }
    void setInternal(float value) { internal = maxInternal = value; }
    float getArmor() const { return armor; }
    float getInternal() const { return internal; }
    void damageArmor(float amount) { armor -= amount; }
    // Returns the internal damage accumulated since it was last cleared.
    float damageInternal(float amount);
    void clearInternalDamageTaken() { internalTaken = 0.0f; }
    // From index on, cyclically, the first component with points left loses amount (not below 0).
    void damageComponentFrom(int32_t index, float amount);

    float armor = 0.0f;
    float maxArmor = 0.0f;
    float internal = 0.0f;
    float maxInternal = 0.0f;
    float internalTaken = 0.0f;
    int32_t componentCount = 0;
    Component components[MAX_COMPONENTS];
};
