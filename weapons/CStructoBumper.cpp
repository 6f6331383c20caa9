#include "weapons/CStructoBumper.h"

#include "weapons/CWeaponBuilder.h"

#include <cstdio>

namespace
{
class CStructoBumperBuilder : public CWeaponBuilder
{
  public:
    using CWeaponBuilder::CWeaponBuilder;
    CWeapon* build(const char* tag, int32_t mountKind) override
    {
        return new CStructoBumper(tag, mountKind);
    }
};

CStructoBumperBuilder gStructoBumperBuilder("Structo_Bumper");
} // namespace

CStructoBumper::CStructoBumper(const char* tag, int32_t mount) : CWeapon(tag, mount)
{
    std::snprintf(fileName, sizeof(fileName), "gBumper.wdf");
    loadFile();
    m_hitSound = CRecord("structo.wav");
}

void CStructoBumper::update(float dt) { CHierarchyNode::update(dt); }
