#include "exporter/CAtomicFile.h"

CAtomicFile::~CAtomicFile() { abandon(); }

bool CAtomicFile::open(const std::string& path)
{
    abandon();
    m_path = path;
    m_temporary = path + ".tmp";
    m_failed = false;
    m_file = std::fopen(m_temporary.c_str(), "wb");
    return m_file != nullptr;
}

bool CAtomicFile::write(const void* data, size_t size)
{
    if (m_file == nullptr || m_failed)
    {
        return false;
    }
    m_failed = size != 0 && std::fwrite(data, 1, size, m_file) != size;
    return !m_failed;
}

bool CAtomicFile::commit()
{
    if (m_file == nullptr)
    {
        return false;
    }
    const bool flushed = std::fflush(m_file) == 0 && std::ferror(m_file) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (m_failed || !flushed || !closed || std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
    {
        std::remove(m_temporary.c_str());
        return false;
    }
    return true;
}

void CAtomicFile::abandon()
{
    if (m_file != nullptr)
    {
        std::fclose(m_file);
        m_file = nullptr;
        std::remove(m_temporary.c_str());
    }
}
