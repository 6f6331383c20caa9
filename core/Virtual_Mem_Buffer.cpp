/*
 * Reserves guarded memory blocks, and answers access violations in regions that grow on demand. A
 * buffer reserves its whole range and then commits just the middle, which leaves the guards
 * uncommitted. Separately, accessViolationFilter walks the gOnDemandRegions list and extends the
 * region that holds the faulting address.
 */
#include "core/Virtual_Mem_Buffer.h"

#include "platform/CPlatform.h"
#include "platform/VirtualMemory.h"

#include <cstdio>
#include <stdexcept>

OnDemandRegion* gOnDemandRegions = nullptr;

Virtual_Mem_Buffer::Virtual_Mem_Buffer(size_t size, size_t guard)
{
    const size_t guardBytes = roundToPages(guard);
    const size_t blockBytes = roundToPages(size);
    // With 4096-byte pages, size 5000 and guard 100 reserve 8192 + 2 * 4096 = 16384 bytes, and the
    // block starts 4096 bytes in.
    m_reservedBytes = 2 * guardBytes + blockBytes;
    m_base = static_cast<uint8_t*>(reserveVirtual(m_reservedBytes));
    if (m_base == nullptr)
    {
        throw std::runtime_error("Virtual_Mem_Buffer: Unable to allocate Virtual Memory");
    }
    m_start = m_base + guardBytes;
    if (!commitVirtual(m_start, blockBytes))
    {
        // A destructor does not run when its constructor throws, so the reservation must be given
        // back here.
        releaseVirtual(m_base, m_reservedBytes);
        throw std::runtime_error("Virtual_Mem_Buffer: Unable to commit Virtual Memory");
    }
}

Virtual_Mem_Buffer::~Virtual_Mem_Buffer() { releaseVirtual(m_base, m_reservedBytes); }

int accessViolationFilter(const FaultInfo& fault)
{
    if (fault.code != ACCESS_VIOLATION)
    {
        return FILTER_CONTINUE_SEARCH;
    }
    for (OnDemandRegion* region = gOnDemandRegions; region != nullptr; region = region->next)
    {
        const uintptr_t base = reinterpret_cast<uintptr_t>(region->regionBase);
        if (fault.address < base || fault.address - base >= region->regionSize)
        {
            continue;
        }
        uint8_t* const committedEnd = region->regionBase + region->committedBytes;
        // The step goes on at the committed end, wherever the fault lies, so a fault further in
        // comes back until the steps reach it. The test is strict: with 65536 bytes and steps of
        // 4096, growth stops at 61440.
        if (region->committedBytes + region->commitStep < region->regionSize &&
            commitVirtual(committedEnd, region->commitStep))
        {
            region->committedBytes += region->commitStep;
            return FILTER_CONTINUE_EXECUTION;
        }
        char text[64];
        std::snprintf(text, sizeof(text), "Virtual Access Violation Error cr2=%p",
                      static_cast<void*>(committedEnd));
        showMessageBox(text, "Varnu Error", MessageButtons::OK_CANCEL);
        return FILTER_CONTINUE_SEARCH;
    }
    return FILTER_CONTINUE_SEARCH;
}
