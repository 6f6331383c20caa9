#pragma once

#include "core/CRefCounted.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies text into a character array as snprintf(out, N, "%s", text) does, without a format to
// scan: its first N - 1 characters at most, then a terminator; the rest of out stays as it was.
template <size_t N> inline void copyText(char (&out)[N], const char* text)
{
    static_assert(N > 0);
    const size_t length = strnlen(text, N - 1);
    std::memmove(out, text, length);
    out[length] = '\0';
}

// A shared object with a short name and the save, load and memory-size operations that named
// resources (terrain, lights, mesh files, configuration, game objects) override.
class CNamedObject : public CRefCounted
{
  public:
    static constexpr size_t NAME_LENGTH = 16; // characters kept of the given name

    // A null name gives an empty name; longer names keep their first 16 characters. Inline, so
    // that a constant name is copied without a call.
    explicit CNamedObject(const char* name)
    {
        if (name != nullptr)
        {
            std::strncpy(m_name, name, NAME_LENGTH);
        }
    }

    // The file is named by the object's name; the base has nothing to do and succeeds.
    virtual bool saveFile();
    virtual bool loadFile();
    virtual uint32_t memoryUsed() const;

    const char* name() const { return m_name; }
    // Replaces the name as the constructor sets it.
    void setName(const char* name);

  private:
    char m_name[NAME_LENGTH + 1] = {}; // always terminated
};

// A named object in a chain of neighbours; it leaves the chain when destroyed.
class CLinkedObject : public CNamedObject
{
  public:
    using CNamedObject::CNamedObject;
    ~CLinkedObject() override;

    CLinkedObject* previous = nullptr;
    CLinkedObject* next = nullptr;
};

// A linked object that can be told that something it watches has changed.
class CNotifyObject : public CLinkedObject
{
  public:
    using CLinkedObject::CLinkedObject;

    virtual void notify() {}
};
