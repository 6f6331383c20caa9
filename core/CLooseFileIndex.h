#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The names in the folders loose records are looked for in, each folder's listing kept until the
// kernel reports a change to it (a file added, removed or renamed, the folder itself moved or
// gone), so that a record that is not there loose costs no look at the disk, and one that is
// opens by its listed name. The folders are watched from before they are listed, so no change is
// missed; pending reports are read before each question. A folder that is not there is kept as
// an empty listing, watched through the nearest folder above it that is: it cannot appear without
// a change to that one. Folders are known by the name asked for, "" being the working folder:
// forget() drops every listing when the working folder may have moved.
class CLooseFileIndex
{
  public:
    // Without pollReports every read of the changes asks the kernel, as where no ring is offered.
    explicit CLooseFileIndex(bool pollReports = true);
    CLooseFileIndex(const CLooseFileIndex&) = delete;
    CLooseFileIndex& operator=(const CLooseFileIndex&) = delete;
    ~CLooseFileIndex();

    // Takes in the kernel's pending reports, so that the answers after it see every change made
    // before it. A lookup that asks about several folders reads them once, then asks each folder
    // with mayHoldAsListed. Where the kernel offers it, a poll of the reports kept armed in an
    // io_uring tells without a call that none is pending, the usual case.
    void readChanges();
    // False only when the folder (as the file functions resolve it, "" for the current one)
    // surely holds no file of that name in any case; true when it may, with path the file to
    // open as listed, or empty when the name is left to the full case-insensitive lookup. A name
    // with a path of its own is asked of the folder that path leads to.
    bool mayHoldAsListed(const std::string& folder, const std::string& name, std::string& path);
    void forget();
    // Moves on whenever an answer given before may no longer hold: a kept listing dropped or
    // forgotten, or an answer given without a watched listing behind it (a folder unreadable or
    // that nothing could watch, a name that leads to a folder). While it stands still every
    // earlier answer holds, so a caller may keep them.
    uint64_t stamp() const { return m_stamp; }
    // True while the reads of the changes are answered by the report poll.
    bool pollsReports() const { return m_poll != nullptr; }

  private:
    class CReportPoll;
    struct Listing
    {
        int watch = -1;
        std::string actual; // the folder as resolved, "" for the working folder
        // Lower-cased name -> the name on the disk; empty when two names differ only in case.
        std::unordered_map<std::string, std::string> names;
    };
    enum class FolderState
    {
        LISTED,
        MISSING,
        UNREADABLE
    };
    // Drops the listings of the folders the kernel reported changes to.
    void dropChanged();
    // Watches the folder, then lists it.
    FolderState list(const std::string& folder, Listing& listing);
    // Makes the listing of a folder that is not there: empty, watched through the nearest folder
    // above it; MISSING when no watch could stand for it.
    FolderState watchFromAbove(const std::string& folder, Listing& listing);
    // The folder above: "" (the working folder) for a bare name, "/" for one at the root.
    static std::string enclosingFolder(const std::string& folder);

    bool m_pollReports;
    int m_changes = -1; // the inotify descriptor, made on first use
    // Made with the descriptor; null where the kernel offers no ring: then every read asks.
    std::unique_ptr<CReportPoll> m_poll;
    uint64_t m_stamp = 0;
    std::unordered_map<std::string, Listing> m_listings;
};
