#pragma once

#include <cstdint>
#include <memory>

// The reference-counted base of the plug-in's shared objects. The reference word keeps a flag in
// bit 0 (set: the object's memory is not the heap's, so release destroys without freeing) and the
// count in bits 1 to 31.
class RefObject
{
  public:
    static constexpr uint32_t TAG = 0x52454600;
    static constexpr uint32_t NOT_ON_HEAP = 1;

    RefObject() = default;
    RefObject(const RefObject&) = delete;
    RefObject& operator=(const RefObject&) = delete;
    virtual ~RefObject() = default;
    virtual bool flag() const { return m_flag != 0; }

    void addReference() { m_reference += 2; }
    // Drops one reference; at none left destroys the object and answers 0.
    uint32_t release();
    void setNotOnHeap() { m_reference |= NOT_ON_HEAP; }

  private:
    uint32_t m_tag = TAG;
    uint32_t m_reference = 2;
    uint8_t m_flag = 1;
};

// Holds one reference and gives it back when dropped.
struct RefRelease
{
    void operator()(RefObject* object) const { object->release(); }
};
template <typename T> using RefHandle = std::unique_ptr<T, RefRelease>;
