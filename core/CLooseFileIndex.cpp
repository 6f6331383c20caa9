#include "core/CLooseFileIndex.h"

#include "core/AsciiCase.h"
#include "platform/Files.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{

constexpr uint32_t WATCHED_CHANGES = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

CLooseFileIndex::~CLooseFileIndex()
{
    if (m_changes >= 0)
    {
        close(m_changes);
    }
}

void CLooseFileIndex::forget()
{
    ++m_stamp;
    m_listings.clear();
    if (m_changes >= 0)
    {
        close(m_changes); // drops every watch with it
        m_changes = -1;
    }
}

void CLooseFileIndex::readChanges()
{
    if (m_changes < 0)
    {
        m_changes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    if (m_changes >= 0)
    {
        dropChanged();
    }
}

void CLooseFileIndex::dropChanged()
{
    alignas(inotify_event) char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(m_changes, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got <= 0)
        {
            return; // EAGAIN: nothing pending
        }
        for (ssize_t at = 0; at < got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_Q_OVERFLOW) != 0)
            {
                m_listings.clear();
                ++m_stamp;
            }
            if (std::erase_if(m_listings, [event](const auto& entry)
                              { return entry.second.watch == event->wd; }) > 0)
            {
                ++m_stamp;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

CLooseFileIndex::FolderState CLooseFileIndex::list(const std::string& folder, Listing& listing)
{
    if (!folder.empty() && !resolvePath(folder, listing.actual))
    {
        return FolderState::MISSING;
    }
    const std::string directory = folder.empty() ? "." : listing.actual;
    if (m_changes >= 0)
    {
        listing.watch = inotify_add_watch(m_changes, directory.c_str(), WATCHED_CHANGES);
    }
    if (listing.watch < 0 && !isDirectory(directory))
    {
        return FolderState::MISSING;
    }
    std::vector<DirectoryEntry> entries;
    if (!listDirectory(directory, "*", entries))
    {
        return FolderState::UNREADABLE;
    }
    for (const DirectoryEntry& entry : entries)
    {
        const auto [at, added] = listing.names.emplace(asciiLowerCase(entry.name), entry.name);
        if (!added)
        {
            at->second.clear();
        }
    }
    return FolderState::LISTED;
}

bool CLooseFileIndex::mayHoldAsListed(const std::string& folder,
                                      const std::string& name,
                                      std::string& path)
{
    path.clear();
    if (name.find_first_of("/\\") != std::string::npos)
    {
        ++m_stamp;
        return true; // a path of its own: left to the full lookup
    }
    Listing fresh;
    const Listing* listing = nullptr;
    if (const auto kept = m_listings.find(folder); kept != m_listings.end())
    {
        listing = &kept->second;
    }
    else
    {
        const FolderState state = list(folder, fresh);
        if (state != FolderState::LISTED)
        {
            ++m_stamp;
            return state == FolderState::UNREADABLE;
        }
        // Without a watch nothing would report a change: that listing answers this question only.
        if (fresh.watch < 0)
        {
            ++m_stamp;
        }
        listing = fresh.watch >= 0 ? &(m_listings[folder] = std::move(fresh)) : &fresh;
    }
    const auto found = listing->names.find(asciiLowerCase(name));
    if (found == listing->names.end())
    {
        return false;
    }
    if (!found->second.empty())
    {
        path = listing->actual.empty() ? found->second : listing->actual + "/" + found->second;
    }
    return true;
}
