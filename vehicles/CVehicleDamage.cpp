/*
 * Keeps a vehicle's armour and internal points and its component states, and writes them to and
 * reads them from a stream. Components are added first and looked up by code afterwards; damage,
 * received levels and loaded records only change components that already exist. The array is
 * filled from the front, and searches cover its first count entries.
 */
#include "vehicles/CVehicleDamage.h"

#include "core/ArchiveStream.h"
#include "core/CNamedObject.h"

#include <algorithm>
#include <cstring>

void CVehicleDamage::addComponent(const char* code, int32_t states)
{
    if (componentLevel(code) >= 0 || count >= MAX_COMPONENTS)
    {
        return;
    }
    Component& component = components[count++];
    copyText(component.code, code);
    component.states = states;
    component.state = states - 1;
    // The stream holds this number in place of the code.
    component.kind = std::strcmp(code, "ENGINE__") == 0   ? 12
                     : std::strcmp(code, "TRANSMIS") == 0 ? 11
                     : std::strcmp(code, "SUSPENSI") == 0 ? 13
                                                          : 14;
}

// The code only picks where the damage starts: a component already at 0 passes it on to the next
// one with a level left.
void CVehicleDamage::damageComponent(const char* code, int32_t levels)
{
    for (int i = 0; i < count; ++i)
    {
        if (std::strncmp(components[i].code, code, COMPONENT_CODE_SIZE) == 0)
        {
            damageComponentFrom(i, levels);
            return;
        }
    }
}

void CVehicleDamage::setComponentLevel(const char* code, int32_t level)
{
    for (int i = 0; i < count; ++i)
    {
        if (std::strncmp(components[i].code, code, COMPONENT_CODE_SIZE) == 0)
        {
            if (level >= 0 && level < components[i].states)
            {
                components[i].state = level;
            }
            return;
        }
    }
}

// With maxArmor 100 and maxInternal 50, 80 percent makes 120 points, so internal is 50 and armour
// 70; 20 percent makes 30, so armour is 0, internal 30 and internalTaken 20. A negative percent
// counts as 0, and above 100 the armour stops at its maximum.
void CVehicleDamage::setHealthPercent(float percent)
{
    const float points = (maxArmor + maxInternal) * std::max(0.0f, percent) / 100.0f;
    if (points > maxInternal)
    {
        armor = std::min(points - maxInternal, maxArmor);
        internal = maxInternal;
        internalTaken = 0.0f;
    }
    else
    {
        armor = 0.0f;
        internal = points;
        internalTaken = maxInternal - points;
    }
}

int32_t CVehicleDamage::componentLevel(const char* code) const
{
    for (int i = 0; i < count; ++i)
    {
        if (std::strncmp(components[i].code, code, COMPONENT_CODE_SIZE) == 0 &&
            std::strlen(code) >= std::strlen(components[i].code))
        {
            return components[i].state;
        }
    }
    return -1;
}

void CVehicleDamage::damageComponentFrom(int32_t index, int32_t levels)
{
    if (index < 0 || index >= count)
    {
        return;
    }
    for (int32_t step = 0; step < count; ++step)
    {
        Component& component = components[(index + step) % count];
        if (component.state > 0)
        {
            // The excess is dropped, not carried on: 2 levels off a state of 1 leave 0 and the
            // next component untouched.
            component.state = component.state > levels ? component.state - levels : 0;
            return;
        }
    }
}

bool CVehicleDamage::save(FILE* stream) const
{
    bool ok = writeInt(stream, count);
    for (int i = 0; i < count; ++i)
    {
        ok = ok && writeInt(stream, components[i].kind) && writeInt(stream, components[i].state);
    }
    return ok && writeFloat(stream, armor) && writeFloat(stream, internal) &&
           writeFloat(stream, internalTaken) && writeFloat(stream, maxArmor) &&
           writeFloat(stream, maxInternal);
}

// Components must have been added beforehand, since records are matched to them and create none.
// Reading stops at the first bad record, and the states set before it remain.
bool CVehicleDamage::load(FILE* stream)
{
    int32_t records = 0;
    if (!readInt(stream, records) || records < 0 || records > MAX_COMPONENTS)
    {
        return false;
    }
    for (int32_t i = 0; i < records; ++i)
    {
        int32_t kind = 0;
        int32_t state = 0;
        if (!readInt(stream, kind) || !readInt(stream, state))
        {
            return false;
        }
        Component* match = nullptr;
        for (int j = 0; j < count && match == nullptr; ++j)
        {
            match = components[j].kind == kind ? &components[j] : nullptr;
        }
        if (match == nullptr || state < 0 || state >= match->states)
        {
            return false;
        }
        match->state = state;
    }
    return readFloat(stream, armor) && readFloat(stream, internal) &&
           readFloat(stream, internalTaken) && readFloat(stream, maxArmor) &&
           readFloat(stream, maxInternal);
}
