#pragma once

#include <cstdint>
#include <string>

constexpr int MESH_FILE_VERSION = 9;
constexpr uint32_t MESH_FLAG_SRT = 0x1;
constexpr uint32_t MESH_FLAG_UV = 0x2;
constexpr uint32_t MESH_FLAG_VERTEX = 0x4;

// Field groups of the mesh file in its text form (typed, commented lines) or its binary form
// (the same values packed little-endian, strings ended by one zero byte, no separators).
class CMeshFieldWriter
{
  public:
    explicit CMeshFieldWriter(bool text) : m_text(text) {}

    void writeBytes(const uint8_t* values, int count, const std::string& comment);
    void writeWords(const int* values, int count, const std::string& comment);
    void writeLongs(const uint32_t* values, int count, const std::string& comment);
    void writeFloats(const float* values, int count, const std::string& comment);
    void writeString(const std::string& text, int width, const std::string& comment);
    void writeWord(int value, const std::string& comment) { writeWords(&value, 1, comment); }
    void writeLong(uint32_t value, const std::string& comment) { writeLongs(&value, 1, comment); }
    void writeFloat(float value, const std::string& comment) { writeFloats(&value, 1, comment); }
    void separator();
    const std::string& bytes() const { return m_out; }

  private:
    template <typename T, typename F>
    void
    writeGroup(const char* type, const T* values, int count, const std::string& comment, F&& text);
    void putLittleEndian(uint32_t value, int bytes);

    bool m_text;
    std::string m_out;
};

// Writes the exported-object and material tables as a mesh file; 0, or 46 when the file cannot
// be written (the previous file of that name then stays).
int writeMeshFile(const std::string& path);
// The comment column: n tabs and the text.
std::string comment(int tabs, const std::string& text);
