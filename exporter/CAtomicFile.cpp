#include "exporter/CAtomicFile.h"

#include "platform/TemporaryNames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

CAtomicFile::~CAtomicFile() { abandon(); }

// The file is unnamed while it is written, so a killed export leaves nothing behind; where the
// file system has no unnamed files it is created under its temporary name, exclusively. The
// temporary's name is this run's own, and what killed runs left under the file's temporary
// names is cleared first, so nothing left behind blocks an export.
bool CAtomicFile::open(const std::string& path)
{
    abandon();
    m_path = path;
    m_temporary = temporaryName(path);
    m_failed = false;
    m_error = 0;
    const size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    removeStaleTemporaries(path);
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
    {
        fd =
            ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        m_named = fd >= 0;
    }
    if (fd >= 0)
    {
        m_file = fdopen(fd, "wb");
        if (m_file == nullptr)
        {
            m_error = errno;
            ::close(fd);
            abandon();
        }
    }
    else
    {
        m_error = errno;
    }
    return m_file != nullptr;
}

bool CAtomicFile::write(const void* data, size_t size)
{
    if (m_file == nullptr || m_failed)
    {
        return false;
    }
    m_failed = size != 0 && std::fwrite(data, 1, size, m_file) != size;
    if (m_failed)
    {
        m_error = errno != 0 ? errno : EIO;
    }
    return !m_failed;
}

// Flushed to the disk, then given its temporary name (failing on anything already there rather than
// writing through it), then renamed over the final name.
bool CAtomicFile::commit()
{
    if (m_file == nullptr)
    {
        return false;
    }
    const int fd = fileno(m_file);
    errno = 0;
    bool ok = !m_failed && std::fflush(m_file) == 0 && std::ferror(m_file) == 0 && fsync(fd) == 0;
    if (ok && !m_named)
    {
        char handle[32];
        std::snprintf(handle, sizeof handle, "/proc/self/fd/%d", fd);
        m_named = linkat(AT_FDCWD, handle, AT_FDCWD, m_temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
        ok = m_named;
    }
    keepError(ok);
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    keepError(ok);
    ok = ok && std::rename(m_temporary.c_str(), m_path.c_str()) == 0;
    keepError(ok);
    if (ok)
    {
        m_named = false;
        return true;
    }
    abandon();
    return false;
}

const char* CAtomicFile::reason() const { return std::strerror(m_error); }

// The first failing step's errno is the one kept.
void CAtomicFile::keepError(bool ok)
{
    if (!ok && m_error == 0)
    {
        m_error = errno != 0 ? errno : EIO;
    }
}

void CAtomicFile::abandon()
{
    if (m_file != nullptr)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (m_named)
    {
        unlink(m_temporary.c_str());
        m_named = false;
    }
}
