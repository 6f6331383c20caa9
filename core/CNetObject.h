#pragma once

#include "core/CHierarchyNode.h"

// The hierarchy-node layer that carries what an object's network state records need.
class CNetObject : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("NETO");

    explicit CNetObject(const char* objectName);

    bool isKindOf(uint32_t tag) const override;

    void addNetEvents(uint16_t bits, bool clearFirst);
    uint16_t getNetEvents() const { return pendingEvents; }

    int32_t networkId = 0;
    uint16_t pendingEvents = 0; // one-shot events the next state record carries
    int32_t remoteWord = 0;     // non-zero for an object driven from elsewhere
};
