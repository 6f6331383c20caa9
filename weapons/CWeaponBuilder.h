#pragma once

#include <cstddef>
#include <cstdint>

class CWeapon;

// Creates the weapons of one family for the hard points of vehicle and bunker definitions;
// registered under the weapon tag it serves. Builders are static objects.
class CWeaponBuilder
{
  public:
    static constexpr size_t NAME_SIZE = 32;

    explicit CWeaponBuilder(const char* builderName);
    virtual ~CWeaponBuilder();
    CWeaponBuilder(const CWeaponBuilder&) = delete;
    CWeaponBuilder& operator=(const CWeaponBuilder&) = delete;

    // A new weapon named by the tag with one reference owned by the caller, or null.
    virtual CWeapon* build(const char* tag, int32_t mountKind);

    // The weapon of the first builder registered under the tag (compared without regard to
    // case); null after a "Loader problem" box when no builder has that name. frameName, the
    // hard-point frame the caller found, does not change the result.
    static CWeapon* createWeapon(const char* tag, const char* frameName, int32_t mountKind);

    char name[NAME_SIZE] = {};
};

// The builder of a weapon class constructed from (tag, mountKind), as every family's is.
template <typename Weapon> class CWeaponBuilderFor : public CWeaponBuilder
{
  public:
    using CWeaponBuilder::CWeaponBuilder;
    CWeapon* build(const char* tag, int32_t mountKind) override
    {
        return new Weapon(tag, mountKind);
    }
};
