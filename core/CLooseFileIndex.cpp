#include "core/CLooseFileIndex.h"

#include "core/AsciiCase.h"
#include "platform/Files.h"

#include <cerrno>
#include <sys/inotify.h>
#include <sys/ioctl.h>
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
        // Asking how many bytes are queued costs less than a read that finds none, the usual case.
        int pending = 0;
        if (ioctl(m_changes, FIONREAD, &pending) == 0 && pending == 0)
        {
            return;
        }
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
    const bool resolved = folder.empty() || resolvePath(folder, listing.actual);
    const std::string directory = folder.empty() ? "." : listing.actual;
    if (resolved && m_changes >= 0)
    {
        listing.watch = inotify_add_watch(m_changes, directory.c_str(), WATCHED_CHANGES);
    }
    if (!resolved || (listing.watch < 0 && !isDirectory(directory)))
    {
        return watchFromAbove(folder, listing);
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

CLooseFileIndex::FolderState CLooseFileIndex::watchFromAbove(const std::string& folder,
                                                             Listing& listing)
{
    listing = {};
    if (m_changes < 0)
    {
        return FolderState::MISSING;
    }
    std::string above = folder;
    std::string actual;
    do
    {
        above = enclosingFolder(above);
    } while (!above.empty() && !(resolvePath(above, actual) && isDirectory(actual)));
    listing.watch =
        inotify_add_watch(m_changes, above.empty() ? "." : actual.c_str(), WATCHED_CHANGES);
    // Looked for again once the watch stands: a folder made just before it would go unreported.
    std::string now;
    if (listing.watch < 0 || (resolvePath(folder, now) && isDirectory(now)))
    {
        listing.watch = -1;
        return FolderState::MISSING;
    }
    return FolderState::LISTED;
}

std::string CLooseFileIndex::enclosingFolder(const std::string& folder)
{
    const size_t end = folder.find_last_not_of("/\\");
    if (end == std::string::npos)
    {
        return "";
    }
    const size_t slash = folder.find_last_of("/\\", end);
    if (slash == std::string::npos)
    {
        return "";
    }
    return slash == 0 ? folder.substr(0, 1) : folder.substr(0, slash);
}

bool CLooseFileIndex::mayHoldAsListed(const std::string& folder,
                                      const std::string& name,
                                      std::string& path)
{
    path.clear();
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
    {
        // A path of its own: asked of the folder it leads to, as the file functions would open it.
        const std::string leaf = name.substr(slash + 1);
        if (leaf.empty() || leaf == "." || leaf == "..")
        {
            ++m_stamp;
            return true; // names a folder: left to the full lookup
        }
        const std::string within = name.substr(0, slash == 0 ? 1 : slash);
        return mayHoldAsListed(folder.empty() ? within : folder + "/" + within, leaf, path);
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
