#include "core/CLooseFileIndex.h"

#include "platform/Files.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace
{

constexpr time_t SETTLED_SECONDS = 2;

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool CLooseFileIndex::mayHold(const std::string& folder, const std::string& name)
{
    if (name.find_first_of("/\\") != std::string::npos)
    {
        return true; // a path of its own: left to the full lookup
    }
    std::string actual = ".";
    struct stat info;
    if ((!folder.empty() && !resolvePath(folder, actual)) || stat(actual.c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode))
    {
        return false;
    }
    const auto same = [&info](const Listing& l)
    {
        return l.inode == info.st_ino && l.modified.tv_sec == info.st_mtim.tv_sec &&
               l.modified.tv_nsec == info.st_mtim.tv_nsec;
    };
    const auto found = m_listings.find(actual);
    if (found != m_listings.end() && same(found->second))
    {
        return found->second.names.count(lowerCase(name)) != 0;
    }
    std::vector<DirectoryEntry> entries;
    if (!listDirectory(actual, "*", entries))
    {
        return true;
    }
    Listing listing;
    listing.inode = info.st_ino;
    listing.modified = info.st_mtim;
    for (const DirectoryEntry& entry : entries)
    {
        listing.names.insert(lowerCase(entry.name));
    }
    const bool held = listing.names.count(lowerCase(name)) != 0;
    if (std::time(nullptr) - info.st_mtim.tv_sec >= SETTLED_SECONDS)
    {
        m_listings[actual] = std::move(listing);
    }
    else
    {
        m_listings.erase(actual);
    }
    return held;
}
