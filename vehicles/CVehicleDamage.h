#pragma once

#include <cstdint>

constexpr int MAX_COMPONENTS = 16;
constexpr int COMPONENT_CODE_SIZE = 8;
constexpr int32_t COMPONENT_INTACT = 4;

// A vehicle's armour and internal point pools and its internal components, each with a health
// level from 4 (intact) down to 0 (destroyed).
class CVehicleDamage
{
  public:
    void setArmor(int32_t points) { armor = maxArmor = points; }
    void setInternal(int32_t points) { internal = maxInternal = points; }
    // Raises the maximum and fills the current points to it.
    void addArmor(int32_t points) { armor = maxArmor += points; }
    void addInternal(int32_t points) { internal = maxInternal += points; }
    // A code already present and a seventeenth component are ignored.
    void addComponent(const char* code, int32_t points);
    // The component's level, -1 when the vehicle has none of that code.
    int32_t componentLevel(const char* code) const;
    int componentCount() const { return count; }

    int32_t armor = 0;
    int32_t maxArmor = 0;
    int32_t internal = 0;
    int32_t maxInternal = 0;

  private:
    struct Component
    {
        char code[COMPONENT_CODE_SIZE + 1] = {};
        int32_t points = 0;
        int32_t level = COMPONENT_INTACT;
    };
    Component components[MAX_COMPONENTS];
    int count = 0;
};
