/*
 * Wraps mmap, mprotect and munmap so that address space can be reserved first and made usable
 * later. reserveGuarded builds on the other functions: it reserves guard, block and guard in one
 * piece and commits just the middle.
 */
#include "platform/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

size_t virtualPageSize()
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// With 4096-byte pages, 1 becomes 4096, 4096 stays as it is and 4097 becomes 8192.
size_t roundToPages(size_t bytes)
{
    const size_t page = virtualPageSize();
    return (bytes + page - 1) / page * page;
}

void* reserveVirtual(size_t bytes)
{
    if (bytes == 0)
    {
        return nullptr;
    }
    void* const base = mmap(nullptr, roundToPages(bytes), PROT_NONE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

// The address must lie on a page boundary, as mprotect requires. Zero bytes succeed without a
// call.
bool commitVirtual(void* address, size_t bytes)
{
    return bytes == 0 || mprotect(address, roundToPages(bytes), PROT_READ | PROT_WRITE) == 0;
}

bool releaseVirtual(void* base, size_t bytes)
{
    return base != nullptr && munmap(base, roundToPages(bytes)) == 0;
}

bool reserveGuarded(size_t bytes, size_t guard, GuardedBlock& block)
{
    const size_t guardBytes = roundToPages(guard);
    const size_t blockBytes = roundToPages(bytes);
    // Keeps 2 * guardBytes + blockBytes from wrapping round to a small total.
    if (guardBytes > (SIZE_MAX - blockBytes) / 2)
    {
        return false;
    }
    const size_t total = 2 * guardBytes + blockBytes;
    uint8_t* const base = static_cast<uint8_t*>(reserveVirtual(total));
    if (base == nullptr)
    {
        return false;
    }
    if (!commitVirtual(base + guardBytes, blockBytes))
    {
        releaseVirtual(base, total);
        return false;
    }
    block = {base, base + guardBytes, blockBytes, guardBytes, total};
    return true;
}
