#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A whole file mapped read-only into memory; the view lasts as long as the object.
class CMappedFile
{
  public:
    CMappedFile() = default;
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;
    ~CMappedFile();

    // Maps the file (name matched without regard to case); on failure the error says why.
    bool open(const std::string& path, std::string& error);
    void close();

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    // True when the pointer lies inside the view.
    bool contains(const void* pointer) const;

  private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    void* m_view = nullptr;
};
