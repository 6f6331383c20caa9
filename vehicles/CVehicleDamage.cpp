#include "vehicles/CVehicleDamage.h"

#include <cstdio>
#include <cstring>

void CVehicleDamage::addComponent(const char* code, int32_t points)
{
    if (componentLevel(code) >= 0 || count >= MAX_COMPONENTS)
    {
        return;
    }
    Component& component = components[count++];
    std::snprintf(component.code, sizeof component.code, "%s", code);
    component.points = points;
    component.level = COMPONENT_INTACT;
}

int32_t CVehicleDamage::componentLevel(const char* code) const
{
    for (int i = 0; i < count; ++i)
    {
        if (std::strncmp(components[i].code, code, COMPONENT_CODE_SIZE) == 0)
        {
            return components[i].level;
        }
    }
    return -1;
}
