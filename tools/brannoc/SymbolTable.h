#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t SYMTAB_BUCKETS = 109; // a prime
constexpr size_t MAX_NAME_LENGTH = 39;   // names are 40-byte fields with their NUL

// Only the first and the fifth character decide the bucket.
inline uint32_t symtabHash(const std::string& name)
{
    char key[8] = {};
    std::memcpy(key, name.data(), std::min<size_t>(name.size(), sizeof key));
    const int32_t x = static_cast<int8_t>(key[0]) ^ static_cast<int8_t>(key[4]);
    return (1741u * static_cast<uint32_t>(x) + 2731u) % SYMTAB_BUCKETS;
}

template <typename Record> struct SymbolEntry
{
    std::string name;
    int32_t kind = 0;
    std::unique_ptr<Record> value;
};

// A chained hash table of names, each entry owning its compile record. A bucket's chain is kept
// with its head at the back of the vector, so the newest entry of a name is found first.
template <typename Record> struct SymbolTable
{
    int32_t count = 0; // insertions since the last clear
    std::vector<std::unique_ptr<SymbolEntry<Record>>> buckets[SYMTAB_BUCKETS];
};

template <typename Record> void symtabClear(SymbolTable<Record>& table)
{
    for (auto& bucket : table.buckets)
    {
        bucket.clear();
    }
    table.count = 0;
}

template <typename Record>
void symtabInsert(SymbolTable<Record>& table, const std::string& name, int32_t kind)
{
    auto entry = std::make_unique<SymbolEntry<Record>>();
    entry->name = name.substr(0, MAX_NAME_LENGTH);
    entry->kind = kind;
    table.buckets[symtabHash(entry->name)].push_back(std::move(entry));
    ++table.count;
}

template <typename Record>
SymbolEntry<Record>* symtabFind(SymbolTable<Record>& table, const std::string& name, int32_t kind)
{
    auto& bucket = table.buckets[symtabHash(name)];
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
    {
        if ((*it)->name == name && (*it)->kind == kind)
        {
            return it->get();
        }
    }
    return nullptr;
}

template <typename Record>
bool symtabContains(SymbolTable<Record>& table, const std::string& name, int32_t kind)
{
    return symtabFind(table, name, kind) != nullptr;
}

template <typename Record>
Record* symtabGet(SymbolTable<Record>& table, const std::string& name, int32_t kind)
{
    SymbolEntry<Record>* entry = symtabFind(table, name, kind);
    return entry != nullptr ? entry->value.get() : nullptr;
}

template <typename Record>
bool symtabSet(SymbolTable<Record>& table,
               const std::string& name,
               int32_t kind,
               std::unique_ptr<Record> value)
{
    SymbolEntry<Record>* entry = symtabFind(table, name, kind);
    if (entry == nullptr)
    {
        return false;
    }
    entry->value = std::move(value);
    return true;
}

template <typename Record> int32_t symtabCount(const SymbolTable<Record>& table)
{
    return table.count;
}

// Buckets 0 to 108, each chain from its head.
template <typename Record, typename Function>
void symtabForEach(SymbolTable<Record>& table, Function function)
{
    for (auto& bucket : table.buckets)
    {
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
        {
            function(**it, (*it)->value.get());
        }
    }
}
