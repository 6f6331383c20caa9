#pragma once

#include <cstdint>
#include <cstdio>

constexpr int MAX_COMPONENTS = 16;
constexpr int COMPONENT_CODE_SIZE = 8;

// A vehicle's armour and internal point pools and its internal components, each with a health
// state from states - 1 (intact) down to 0 (destroyed).
class CVehicleDamage
{
  public:
    void setArmor(float points) { armor = maxArmor = points; }
    void setInternal(float points) { internal = maxInternal = points; }
    // Raises the maximum and fills the current points to it.
    void addArmor(float points) { armor = maxArmor += points; }
    void addInternal(float points) { internal = maxInternal += points; }
    // A definition file's "Armor" or "Internal": a chassis sets the pool, a vehicle's own block
    // adds to it.
    void applyPool(bool armour, bool fromChassis, float points)
    {
        if (armour)
        {
            fromChassis ? setArmor(points) : addArmor(points);
        }
        else
        {
            fromChassis ? setInternal(points) : addInternal(points);
        }
    }
    // A code already present and a seventeenth component are ignored.
    void addComponent(const char* code, int32_t states);
    // The component's state, -1 when the vehicle has none of that code.
    int32_t componentLevel(const char* code) const;
    int componentCount() const { return count; }
    // From index on, cyclically, the first component with a level left loses levels (not below
    // 0); nothing happens when every component is destroyed or the index is out of range.
    void damageComponentFrom(int32_t index, int32_t levels);
    // The same from the component of that code on; nothing without such a component.
    void damageComponent(const char* code, int32_t levels);
    // A received state: taken only when the vehicle has the component and the state lies
    // below the component's count of states.
    void setComponentLevel(const char* code, int32_t level);
    // Spreads percent of all the points over the internal points first, then the armour; the
    // internal points missing count as taken.
    void setHealthPercent(float percent);

    // componentCount, (kind, state) per component, then the five pools.
    bool save(FILE* stream) const;
    // A count above 16, a kind the vehicle lacks or a state out of its range fails the load.
    bool load(FILE* stream);

    float armor = 0.0f;
    float internal = 0.0f;
    float internalTaken = 0.0f;
    float maxArmor = 0.0f;
    float maxInternal = 0.0f;

  private:
    struct Component
    {
        char code[COMPONENT_CODE_SIZE + 1] = {};
        int32_t states = 0;
        int32_t state = 0;
        int32_t kind = 0; // 12 engine, 11 transmission, 13 suspension, 14 others
    };
    Component components[MAX_COMPONENTS];
    int32_t count = 0;
};
