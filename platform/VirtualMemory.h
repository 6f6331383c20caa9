#pragma once

#include <cstddef>
#include <cstdint>

// Address space reserved with no access, committed (made read/write) in whole pages.

size_t virtualPageSize();

// Rounds up to a whole number of pages.
size_t roundToPages(size_t bytes);

// Reserves the pages with no access; null on failure.
void* reserveVirtual(size_t bytes);

// Makes pages inside a reservation read/write.
bool commitVirtual(void* address, size_t bytes);

// Gives back a whole reservation made by reserveVirtual (or reserveGuarded's base and total).
bool releaseVirtual(void* base, size_t bytes);

// A read/write block between two no-access guards: [guard][block][guard], each a whole number
// of pages, so a run past either end faults at once.
struct GuardedBlock
{
    uint8_t* base = nullptr;  // first byte of the reservation
    uint8_t* start = nullptr; // first usable byte, base + guard bytes
    size_t blockBytes = 0;    // usable bytes, rounded up to pages
    size_t guardBytes = 0;    // bytes of each guard, rounded up to pages
    size_t reservedBytes = 0; // 2 * guardBytes + blockBytes
};

// False (and nothing reserved) when the reservation or the commit fails.
bool reserveGuarded(size_t bytes, size_t guard, GuardedBlock& block);
