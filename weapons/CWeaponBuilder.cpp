/*
 * Keeps a list of weapon builders and finds the one for a tag. Constructors add to the list and
 * destructors remove from it, so a builder can be found exactly as long as it lives.
 */
#include "weapons/CWeaponBuilder.h"

#include "platform/CPlatform.h"

#include <cstdio>
#include <strings.h>
#include <vector>

namespace
{
// Builders in registration order; the first of two with one name wins. Made by the first
// registration and freed with the last builder.
std::vector<CWeaponBuilder*>* gWeaponBuilders = nullptr;
} // namespace

CWeaponBuilder::CWeaponBuilder(const char* builderName)
{
    std::snprintf(name, sizeof(name), "%s", builderName != nullptr ? builderName : "");
    // The pointer starts as a constant null, so static builders in other source files can register
    // in whatever order they are constructed.
    if (gWeaponBuilders == nullptr)
    {
        gWeaponBuilders = new std::vector<CWeaponBuilder*>();
    }
    gWeaponBuilders->push_back(this);
}

CWeaponBuilder::~CWeaponBuilder()
{
    if (gWeaponBuilders == nullptr)
    {
        return;
    }
    std::erase(*gWeaponBuilders, this);
    if (gWeaponBuilders->empty())
    {
        delete gWeaponBuilders;
        gWeaponBuilders = nullptr;
    }
}

CWeapon* CWeaponBuilder::build(const char*, int32_t) { return nullptr; }

CWeapon* CWeaponBuilder::createWeapon(const char* tag, const char*, int32_t mountKind)
{
    const char* wanted = tag != nullptr ? tag : "";
    if (gWeaponBuilders != nullptr)
    {
        for (CWeaponBuilder* builder : *gWeaponBuilders)
        {
            if (strcasecmp(builder->name, wanted) == 0)
            {
                // Builders get the requested spelling of the tag, not their registered one, and a
                // null result is passed on without a message.
                return builder->build(wanted, mountKind);
            }
        }
    }
    char message[160];
    std::snprintf(message, sizeof(message), "Can't find builder for weapon tag \"%s\"", wanted);
    showMessageBox(message, "Loader problem", MessageButtons::OK_CANCEL);
    return nullptr;
}
