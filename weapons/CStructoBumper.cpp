/*
 * Loads one fixed weapon file whatever the tag, and replaces the weapon's update with the plain
 * node's step.
 */
#include "weapons/CStructoBumper.h"

#include "weapons/CWeaponBuilder.h"

#include <cstdio>

namespace
{
using CStructoBumperBuilder = CWeaponBuilderFor<CStructoBumper>;

CStructoBumperBuilder gStructoBumperBuilder("Structo_Bumper");
} // namespace

CStructoBumper::CStructoBumper(const char* tag, int32_t mount) : CWeapon(tag, mount)
{
    // The name must be in place before loadFile, which takes no argument.
    std::snprintf(fileName, sizeof(fileName), "gBumper.wdf");
    loadFile();
    m_hitSound = CRecord("structo.wav");
}

void CStructoBumper::update(float dt) { CHierarchyNode::update(dt); }
