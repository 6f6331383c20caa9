#pragma once

#include <cstdio>
#include <string>

// An output file written in the folder of its final name and renamed over it only once it is
// complete and on the disk, so a failed or killed write never destroys the previous file and
// leaves no temporary behind.
class CAtomicFile
{
  public:
    CAtomicFile() = default;
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    ~CAtomicFile(); // an uncommitted file is removed

    bool open(const std::string& path);
    bool isOpen() const { return m_file != nullptr; }
    bool write(const void* data, size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // Closes the file and puts it in place; false when any write or the rename failed.
    bool commit();
    // The system's words for the failure of the step that failed.
    const char* reason() const;

  private:
    void keepError(bool ok);
    void abandon();

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_temporary;
    bool m_failed = false;
    bool m_named = false; // the temporary exists under its name
    int m_error = 0;      // errno of the step that failed
};
