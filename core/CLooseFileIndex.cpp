#include "core/CLooseFileIndex.h"

#include "core/AsciiCase.h"
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <linux/io_uring.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

constexpr uint32_t WATCHED_CHANGES = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint64_t POLL_TAG = 1;   // the completion of the poll
constexpr uint64_t CANCEL_TAG = 2; // the completion of its cancel
constexpr std::chrono::milliseconds CANCEL_WAIT{100};

} // namespace

// A one-shot poll of the inotify descriptor kept armed in an io_uring of our own. The kernel
// queues a report within the call that makes the change, and within that call wakes the poll,
// which marks the ring's shared flags: its completion waits, deferred, for our next entry. While
// neither the mark nor a completion shows, no report has been queued since the poll was armed.
// The reports are read to the last before it is armed again, and a poll armed while some are
// pending completes at once, so none goes unseen between.
class CLooseFileIndex::CReportPoll
{
  public:
    explicit CReportPoll(int changes);
    CReportPoll(const CReportPoll&) = delete;
    CReportPoll& operator=(const CReportPoll&) = delete;
    ~CReportPoll();

    // False when the kernel offers no such ring; the poll is not to be used then.
    bool isArmed() const { return m_armed; }
    // False only when no report has been queued since the poll was armed.
    bool mayHavePending() const
    {
        return (__atomic_load_n(m_sqFlags, __ATOMIC_ACQUIRE) & IORING_SQ_TASKRUN) != 0 ||
               __atomic_load_n(m_cqTail, __ATOMIC_ACQUIRE) != *m_cqHead;
    }
    // Takes the poll's completion before the pending reports are read; false when the ring fails
    // or the poll itself failed.
    bool takeCompletion();
    // Arms the poll again once the pending reports are read; false when the ring fails.
    bool rearm();

  private:
    bool submit(uint8_t opcode, uint64_t tag);
    // Waits until count completions are ready to take, or the limit has passed.
    void waitForCompletions(unsigned count, std::chrono::milliseconds limit);
    // The ring takes entries only from the thread that made it, and not from a forked child,
    // which shares its memory: an entry queued there would be taken as the maker's own.
    bool isMaker() const
    {
        return pthread_equal(m_thread, pthread_self()) != 0 && getpid() == m_process;
    }

    int m_changes;
    int m_ring = -1;
    void* m_rings = MAP_FAILED;
    size_t m_ringsBytes = 0;
    void* m_sqes = MAP_FAILED;
    size_t m_sqesBytes = 0;
    unsigned* m_sqTail = nullptr;
    unsigned* m_sqArray = nullptr;
    unsigned* m_sqFlags = nullptr;
    unsigned* m_cqHead = nullptr;
    unsigned* m_cqTail = nullptr;
    const io_uring_cqe* m_cqes = nullptr;
    unsigned m_sqMask = 0;
    unsigned m_cqMask = 0;
    bool m_armed = false;
    pthread_t m_thread = pthread_self();
    pid_t m_process = getpid();
};

CLooseFileIndex::CReportPoll::CReportPoll(int changes) : m_changes(changes)
{
    // The deferred completions run only when this thread enters the ring, so the mark stays set
    // until then; asked from another thread or process, the caller stops using the ring.
    io_uring_params params{};
    params.flags =
        IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
    m_ring = static_cast<int>(syscall(__NR_io_uring_setup, 2, &params));
    if (m_ring < 0 || (params.features & IORING_FEAT_SINGLE_MMAP) == 0)
    {
        return;
    }
    m_ringsBytes = std::max(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                            params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
    m_rings = mmap(nullptr, m_ringsBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_ring,
                   IORING_OFF_SQ_RING);
    m_sqesBytes = params.sq_entries * sizeof(io_uring_sqe);
    m_sqes = mmap(nullptr, m_sqesBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_ring,
                  IORING_OFF_SQES);
    if (m_rings == MAP_FAILED || m_sqes == MAP_FAILED)
    {
        return;
    }
    auto* const base = static_cast<uint8_t*>(m_rings);
    const auto field = [base](uint32_t offset)
    { return reinterpret_cast<unsigned*>(base + offset); };
    m_sqTail = field(params.sq_off.tail);
    m_sqArray = field(params.sq_off.array);
    m_sqFlags = field(params.sq_off.flags);
    m_sqMask = *field(params.sq_off.ring_mask);
    m_cqHead = field(params.cq_off.head);
    m_cqTail = field(params.cq_off.tail);
    m_cqMask = *field(params.cq_off.ring_mask);
    m_cqes = reinterpret_cast<const io_uring_cqe*>(base + params.cq_off.cqes);
    m_armed = submit(IORING_OP_POLL_ADD, POLL_TAG);
}

CLooseFileIndex::CReportPoll::~CReportPoll()
{
    // Cancelled and waited for, a short while at most: the poll holds the inotify descriptor
    // open, and the ring's own teardown runs later, in the kernel's time. A poll being woken as
    // it is cancelled may never answer the cancel, hence the limit.
    if (m_armed && submit(IORING_OP_POLL_REMOVE, CANCEL_TAG))
    {
        waitForCompletions(2, CANCEL_WAIT);
    }
    if (m_sqes != MAP_FAILED)
    {
        munmap(m_sqes, m_sqesBytes);
    }
    if (m_rings != MAP_FAILED)
    {
        munmap(m_rings, m_ringsBytes);
    }
    if (m_ring >= 0)
    {
        close(m_ring);
    }
}

bool CLooseFileIndex::CReportPoll::submit(uint8_t opcode, uint64_t tag)
{
    if (!isMaker())
    {
        return false;
    }
    const unsigned tail = *m_sqTail;
    const unsigned slot = tail & m_sqMask;
    io_uring_sqe& entry = static_cast<io_uring_sqe*>(m_sqes)[slot];
    entry = {};
    entry.opcode = opcode;
    entry.user_data = tag;
    if (opcode == IORING_OP_POLL_ADD)
    {
        entry.fd = m_changes;
        entry.poll32_events = POLLIN;
    }
    else
    {
        entry.fd = -1;
        entry.addr = POLL_TAG;
    }
    m_sqArray[slot] = slot;
    __atomic_store_n(m_sqTail, tail + 1, __ATOMIC_RELEASE);
    long entered;
    do
    {
        entered = syscall(__NR_io_uring_enter, m_ring, 1, 0, 0, nullptr, 0);
    } while (entered < 0 && errno == EINTR);
    return entered == 1;
}

void CLooseFileIndex::CReportPoll::waitForCompletions(unsigned count,
                                                      std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        const unsigned ready = __atomic_load_n(m_cqTail, __ATOMIC_ACQUIRE) - *m_cqHead;
        const auto left = until - std::chrono::steady_clock::now();
        if (ready >= count || left <= std::chrono::steady_clock::duration::zero())
        {
            return;
        }
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        __kernel_timespec timeout{nanoseconds / 1000000000, nanoseconds % 1000000000};
        io_uring_getevents_arg wait{};
        wait.ts = reinterpret_cast<uintptr_t>(&timeout);
        const long entered =
            syscall(__NR_io_uring_enter, m_ring, 0, count - ready,
                    IORING_ENTER_GETEVENTS | IORING_ENTER_EXT_ARG, &wait, sizeof wait);
        if (entered < 0 && errno != EINTR)
        {
            return; // the time is up, or the ring refuses to wait
        }
    }
}

bool CLooseFileIndex::CReportPoll::takeCompletion()
{
    if (!isMaker())
    {
        return false;
    }
    // Runs the deferred work that posts the completion.
    long entered;
    do
    {
        entered = syscall(__NR_io_uring_enter, m_ring, 0, 0, IORING_ENTER_GETEVENTS, nullptr, 0);
    } while (entered < 0 && errno == EINTR);
    if (entered < 0)
    {
        return false;
    }
    const unsigned tail = __atomic_load_n(m_cqTail, __ATOMIC_ACQUIRE);
    bool polled = true;
    for (unsigned head = *m_cqHead; head != tail; ++head)
    {
        const io_uring_cqe& completion = m_cqes[head & m_cqMask];
        if (completion.user_data == POLL_TAG)
        {
            m_armed = false;
            polled = polled && completion.res >= 0; // a poll the kernel refused tells nothing
        }
    }
    __atomic_store_n(m_cqHead, tail, __ATOMIC_RELEASE);
    return polled;
}

bool CLooseFileIndex::CReportPoll::rearm()
{
    if (!m_armed)
    {
        m_armed = submit(IORING_OP_POLL_ADD, POLL_TAG);
    }
    return m_armed;
}

CLooseFileIndex::CLooseFileIndex(bool pollReports) : m_pollReports(pollReports) {}

CLooseFileIndex::~CLooseFileIndex()
{
    m_poll.reset();
    if (m_changes >= 0)
    {
        close(m_changes);
    }
}

void CLooseFileIndex::forget()
{
    ++m_stamp;
    m_listings.clear();
    m_poll.reset();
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
        if (m_changes >= 0 && m_pollReports)
        {
            m_poll = std::make_unique<CReportPoll>(m_changes);
            if (!m_poll->isArmed())
            {
                m_poll.reset();
            }
        }
    }
    if (m_changes < 0 || (m_poll && !m_poll->mayHavePending()))
    {
        return;
    }
    if (m_poll && !m_poll->takeCompletion())
    {
        m_poll.reset(); // asked from another thread or process: every read asks from now on
    }
    dropChanged();
    if (m_poll && !m_poll->rearm())
    {
        m_poll.reset();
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
    // The last separator, by a plain loop: find_last_of makes a library call per character.
    size_t leafStart = name.size();
    while (leafStart > 0 && name[leafStart - 1] != '/' && name[leafStart - 1] != '\\')
    {
        --leafStart;
    }
    if (leafStart > 0)
    {
        const size_t slash = leafStart - 1;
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
