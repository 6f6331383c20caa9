/*
 * Keeps the component table in the order of adding and spreads hits over it; codes are matched on
 * their first CODE_LENGTH characters only.
 */
#include "physics/CVehicleDamage.h"

#include <algorithm>
#include <cstring>

void CVehicleDamage::addComponent(const char* code, float points)
{
    if (componentCount >= MAX_COMPONENTS || findComponent(code) >= 0)
    {
        return;
    }
    Component& added = components[componentCount];
    // strncpy writes no terminator when the code fills all eight characters, so one is set by
    // hand.
    std::strncpy(added.code, code, CODE_LENGTH);
    added.code[CODE_LENGTH] = '\0';
    added.maximum = points;
    added.points = points - 1.0f;
    ++componentCount;
}

int32_t CVehicleDamage::findComponent(const char* code) const
{
    for (int32_t i = 0; i < componentCount; ++i)
    {
        if (std::strncmp(components[i].code, code, CODE_LENGTH) == 0)
        {
            return i;
        }
    }
    return -1;
}

float CVehicleDamage::damageInternal(float amount)
{
    internal -= amount;
    internalTaken += amount;
    return internalTaken;
}

void CVehicleDamage::damageComponentFrom(int32_t index, float amount)
{
    for (int32_t step = 0; step < componentCount; ++step)
    {
        Component& component = components[(index + step) % componentCount];
        if (component.points > 0.0f)
        {
            // Damage beyond the points left is not passed on: 5 against 3 leaves 0 and the other 2
            // are lost. With no components the loop never runs, so the modulo never divides by
            // zero.
            component.points = std::max(component.points - amount, 0.0f);
            return;
        }
    }
}
