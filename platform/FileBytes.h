#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Room for bytes read from files. The kernel's copy of a read runs many times slower on some
// processors (AMD Zen among them: about 9x for a 3 MB file) when the bytes land 1 to 31 bytes
// past the place they hold in their page of the file, and the C library puts large blocks 16
// bytes past a page boundary: exactly there for a file read whole. Blocks of FILE_BYTES_ALIGNED
// bytes or more start on a 64-byte boundary, so a read from a file's start lands at a multiple
// of 64; smaller ones come from the plain heap, which serves them faster, and whose copies are
// short anyway.
constexpr size_t FILE_BYTES_ALIGNMENT = 64;
constexpr size_t FILE_BYTES_ALIGNED = 16384;

// Uninitialised room for the bytes, given back by free; throws std::bad_alloc when there is none.
inline void* allocateFileBytes(size_t count)
{
    void* const room = count >= FILE_BYTES_ALIGNED
                           ? std::aligned_alloc(FILE_BYTES_ALIGNMENT,
                                                (count + FILE_BYTES_ALIGNMENT - 1) /
                                                    FILE_BYTES_ALIGNMENT * FILE_BYTES_ALIGNMENT)
                           : std::malloc(count == 0 ? 1 : count);
    if (room == nullptr)
    {
        throw std::bad_alloc();
    }
    return room;
}

template <typename T> struct FileBytesAllocator
{
    using value_type = T;

    FileBytesAllocator() = default;
    template <typename U> FileBytesAllocator(const FileBytesAllocator<U>&) noexcept {}

    T* allocate(size_t count) { return static_cast<T*>(allocateFileBytes(count * sizeof(T))); }
    void deallocate(T* bytes, size_t) noexcept { std::free(bytes); }

    template <typename U> bool operator==(const FileBytesAllocator<U>&) const noexcept
    {
        return true;
    }
};

using FileBytes = std::vector<uint8_t, FileBytesAllocator<uint8_t>>;

struct FileBytesDelete
{
    void operator()(uint8_t* bytes) const noexcept { std::free(bytes); }
};

// A block of bytes in the same room, left uninitialised.
using FileBytesBlock = std::unique_ptr<uint8_t[], FileBytesDelete>;

inline FileBytesBlock newFileBytes(size_t count)
{
    return FileBytesBlock(static_cast<uint8_t*>(allocateFileBytes(count)));
}
