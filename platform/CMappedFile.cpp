/*
 * Resolves a path, maps the file read-only and keeps the view until close(), another open() or the
 * destructor unmaps it, so pointers into it are valid only that long.
 */
#include "platform/CMappedFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

CMappedFile::~CMappedFile() { close(); }

bool CMappedFile::open(const std::string& path, std::string& error)
{
    close();
    std::string actual;
    const int fd = resolvePath(path, actual) ? ::open(actual.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
    {
        error = "cannot open \"" + path + "\"";
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = "cannot map \"" + path + "\": not a regular file";
        ::close(fd);
        return false;
    }
    m_size = static_cast<size_t>(info.st_size);
    // mmap rejects a length of zero, so an empty file opens successfully with null data and size
    // 0.
    if (m_size > 0)
    {
        m_view = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m_view == MAP_FAILED)
        {
            // The message is built before ::close, which may change errno; nulling m_view then
            // keeps close() from unmapping MAP_FAILED.
            error = "cannot map \"" + path + "\": " + std::strerror(errno);
            m_view = nullptr;
            m_size = 0;
            ::close(fd);
            return false;
        }
        m_data = static_cast<const uint8_t*>(m_view);
    }
    ::close(fd);
    return true;
}

void CMappedFile::close()
{
    if (m_view != nullptr)
    {
        munmap(m_view, m_size);
    }
    m_view = nullptr;
    m_data = nullptr;
    m_size = 0;
}

bool CMappedFile::contains(const void* pointer) const
{
    // The std::less family orders unrelated pointers too, which the built-in operators do not
    // promise.
    const std::less_equal<const void*> notAfter;
    const std::less<const void*> before;
    return m_data != nullptr && notAfter(m_data, pointer) && before(pointer, m_data + m_size);
}
