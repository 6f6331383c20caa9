#pragma once

#include <cstdint>
#include <utility>

// The root of the engine's shared objects: built with one reference, which belongs to the
// creator, and destroyed through its virtual destructor when the last reference is released.
class CRefCounted
{
  public:
    CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;
    virtual ~CRefCounted() = default;

    // Loops over objects drop those that answer false.
    virtual bool isAlive() const { return m_alive != 0; }

    void addRef() { ++m_refCount; }

    // The new count; at 0 the object is destroyed and must not be touched again.
    int32_t release()
    {
        const int32_t count = --m_refCount;
        if (count == 0)
        {
            delete this;
        }
        return count;
    }

    int32_t refCount() const { return m_refCount; }

  protected:
    // A class's die operation clears the flag; revival sets it again.
    void setAlive(bool alive) { m_alive = alive ? 1 : 0; }

  private:
    int32_t m_refCount = 1;
    uint8_t m_alive = 1;
};

// A counted reference held by its owner: copying adds a reference, destruction releases it, so
// nobody pairs the calls by hand.
template <typename T> class CRef
{
  public:
    CRef() = default;
    // Takes over a reference the caller already holds (the one a new object is built with).
    static CRef adopt(T* object)
    {
        CRef ref;
        ref.m_object = object;
        return ref;
    }
    // Adds a reference of its own.
    explicit CRef(T* object) : m_object(object)
    {
        if (m_object != nullptr)
        {
            m_object->addRef();
        }
    }
    CRef(const CRef& other) : CRef(other.m_object) {}
    CRef(CRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    CRef& operator=(CRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~CRef() { reset(); }

    void reset()
    {
        if (T* object = std::exchange(m_object, nullptr))
        {
            object->release();
        }
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

  private:
    T* m_object = nullptr;
};
