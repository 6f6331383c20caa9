#pragma once

#include "core/CHashTable.h"
#include "core/CRefCounted.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Objects by name and by sequential id, in the order of registration. The editor's one registry
// is the shared cache of loaded mesh files: users look a file up by its full name, load it only
// when it is absent and register it, so each file is loaded once. Nothing is removed; the
// registry holds one reference to each registered object until it is destroyed.
class CNameRegistry
{
  public:
    CNameRegistry();
    CNameRegistry(const CNameRegistry&) = delete;
    CNameRegistry& operator=(const CNameRegistry&) = delete;
    // Gives back the registry's reference to every object, in id order.
    ~CNameRegistry();

    // Registers the object under the whole name, with the next id, and takes a reference to it;
    // false, and nothing changes, when the name is already registered. Names differing only in
    // case are different names.
    bool registerObject(CRefCounted* object, const std::string& name);

    CRefCounted* findByName(const std::string& name) const;
    CRefCounted* findById(uint32_t id) const;
    // The walk in id order; null at the end.
    CRefCounted* first();
    CRefCounted* next();

    uint32_t count() const { return static_cast<uint32_t>(m_entries.size()); }

  private:
    struct Entry
    {
        std::string name;
        uint32_t id;
        CRef<CRefCounted> object;
    };

    static constexpr uint32_t BUCKETS = 256;

    CHashTable m_byName;                           // keys point into the entries' names
    std::vector<std::unique_ptr<Entry>> m_entries; // by id: ids are dense
    uint32_t m_cursor = 0;                         // id at which first / next stand
};

// Made by the program entry, destroyed at shut-down.
extern CNameRegistry* gNameRegistry;
