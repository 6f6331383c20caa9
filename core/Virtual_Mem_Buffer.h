#pragma once

#include "core/CRefCounted.h"

#include <cstddef>
#include <cstdint>

// A read/write block between two inaccessible guards, [guard][block][guard], each rounded up to
// whole pages, so that a run past either end faults at once instead of corrupting its
// neighbours. The terrain keeps one as its working buffer.
class Virtual_Mem_Buffer : public CRefCounted
{
  public:
    // Throws std::runtime_error with "Virtual_Mem_Buffer: Unable to allocate Virtual Memory"
    // when the address space cannot be reserved, or "...Unable to commit Virtual Memory" when
    // the block cannot be made read/write.
    Virtual_Mem_Buffer(size_t size, size_t guard);
    ~Virtual_Mem_Buffer() override;

    uint8_t* start() const { return m_start; }
    uint8_t* base() const { return m_base; }
    size_t reservedBytes() const { return m_reservedBytes; }

  private:
    uint8_t* m_start; // first usable byte: base + the rounded guard
    uint8_t* m_base;  // first byte of the reservation
    size_t m_reservedBytes;
};

// A region committed a step at a time as faults reach into it.
struct OnDemandRegion : CRefCounted
{
    size_t regionSize = 0; // bytes
    size_t commitStep = 0; // bytes committed per fault
    uint8_t* regionBase = nullptr;
    size_t committedBytes = 0; // from regionBase on
    OnDemandRegion* next = nullptr;
};

extern OnDemandRegion* gOnDemandRegions; // null: no region is registered

constexpr uint32_t ACCESS_VIOLATION = 0xC0000005u;
constexpr int FILTER_CONTINUE_EXECUTION = -1;
constexpr int FILTER_CONTINUE_SEARCH = 0;

struct FaultInfo
{
    uint32_t code;
    uintptr_t address; // the faulting data address
};

// For an access violation inside a registered region, commits the region's next step and asks
// for the faulting instruction to run again; when no whole step is left before the region's end
// it reports "Virtual Access Violation Error cr2=%p" ("Varnu Error") and passes the fault on.
// Every other fault is passed on.
int accessViolationFilter(const FaultInfo& fault);
