#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>

// The names in the folders loose records are looked for in, lower-cased, each folder's listing
// kept while the folder is unchanged (same inode and modification time), so that a record that is
// not there loose costs one stat of its folder rather than a scan of it. A listing made within
// two seconds of the folder's last change is not kept, as a file added in the same clock tick
// would not move the time.
class CLooseFileIndex
{
  public:
    // False only when the folder (as the file functions resolve it, "" for the current one)
    // surely holds no file of that name in any case; true when it may.
    bool mayHold(const std::string& folder, const std::string& name);

  private:
    struct Listing
    {
        uint64_t inode = 0;
        timespec modified{};
        std::set<std::string> names;
    };
    std::map<std::string, Listing> m_listings;
};
