/*
 * Stores objects in a vector of entries indexed by id and in a hash table keyed by name, both
 * filled by one registration, with a cursor that walks the ids.
 */
#include "core/CNameRegistry.h"

CNameRegistry* gNameRegistry = nullptr;

CNameRegistry::CNameRegistry() : m_byName(CHashTable::BORROWED_STRING, BUCKETS) {}

CNameRegistry::~CNameRegistry()
{
    // Members are destroyed in reverse order, so the entries' names would go before the table that
    // borrows them; it is emptied first.
    m_byName.clear();
    for (const auto& entry : m_entries)
    {
        entry->object.reset();
    }
}

bool CNameRegistry::registerObject(CRefCounted* object, const std::string& name)
{
    if (object == nullptr || findByName(name) != nullptr)
    {
        return false;
    }
    // count() is read before the push, so the id equals the entry's index.
    auto entry = std::make_unique<Entry>(Entry{name, count(), CRef<CRefCounted>(object)});
    m_byName.insert(entry.get(), entry->name.c_str());
    m_entries.push_back(std::move(entry));
    return true;
}

CRefCounted* CNameRegistry::findByName(const std::string& name) const
{
    const auto* entry = static_cast<const Entry*>(m_byName.find(name.c_str()));
    return entry != nullptr ? entry->object.get() : nullptr;
}

CRefCounted* CNameRegistry::findById(uint32_t id) const
{
    return id < m_entries.size() ? m_entries[id]->object.get() : nullptr;
}

CRefCounted* CNameRegistry::first()
{
    m_cursor = 0;
    return findById(m_cursor);
}

CRefCounted* CNameRegistry::next()
{
    ++m_cursor;
    return findById(m_cursor);
}
