#pragma once

#include "core/CEntity.h"

#include <cstdint>

// A placed building or prop; the ground probes drive on it only when it is "Driveable", and the
// obstacle probe passes through it when it is "Driveable" or "Breakaway".
class CStructure : public CEntity
{
  public:
    static constexpr uint32_t TAG = typeTag("STRU");

    using CEntity::CEntity;

    bool isKindOf(uint32_t tag) const override { return tag == TAG || CEntity::isKindOf(tag); }

    uint8_t driveable = 0;
    uint8_t breakaway = 0;
};

// Tag of the capture-the-flag bases.
constexpr uint32_t CTF_BASE_TAG = typeTag("CTFB");
