#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int MESH_FILE_VERSION = 9;
constexpr uint32_t MESH_FLAG_SRT = 0x1;
constexpr uint32_t MESH_FLAG_UV = 0x2;
constexpr uint32_t MESH_FLAG_VERTEX = 0x4;

// The comment column of a text line: tabs and a text, then, where a number is given, blanks, a
// label and the number (";time" + 17 blanks + "UV Key 3"). The texts are not copied: they must
// outlive the write they are given to.
struct MeshNote
{
    MeshNote(const char* line) : text(line) {}
    MeshNote(int tabCount,
             std::string_view line,
             int blankCount = 0,
             std::string_view numberLabel = {},
             int64_t value = -1)
        : tabs(tabCount), text(line), blanks(blankCount), label(numberLabel), number(value)
    {
    }

    int tabs = 0;
    std::string_view text;
    int blanks = 0;
    std::string_view label;
    int64_t number = -1; // none when negative
};

// Field groups of the mesh file in its text form (typed, commented lines) or its binary form
// (the same values packed little-endian, strings ended by one zero byte, no separators). Values
// are printed straight into the output, which keeps spare room at its end for them.
class CMeshFieldWriter
{
  public:
    explicit CMeshFieldWriter(bool text) : m_text(text) {}

    void writeBytes(const uint8_t* values, int count, const MeshNote& note);
    void writeWords(const int* values, int count, const MeshNote& note);
    void writeLongs(const uint32_t* values, int count, const MeshNote& note);
    void writeFloats(const float* values, int count, const MeshNote& note);
    void writeString(const std::string& text, int width, const MeshNote& note);
    void writeWord(int value, const MeshNote& note) { writeWords(&value, 1, note); }
    void writeLong(uint32_t value, const MeshNote& note) { writeLongs(&value, 1, note); }
    void writeFloat(float value, const MeshNote& note) { writeFloats(&value, 1, note); }
    void separator();
    void reserve(size_t bytes) { m_out.reserve(bytes); }
    // Everything written so far.
    const std::string& bytes();

  private:
    static constexpr size_t PIECE_MAX = 64; // the most one printed value takes

    template <typename T, typename F>
    void writeGroup(const char* type, const T* values, int count, const MeshNote& note, F&& put);
    // Room for that many bytes after what is written; the caller moves the end past what it
    // wrote with done().
    char* room(size_t bytes = PIECE_MAX);
    void done(char* end) { m_used = static_cast<size_t>(end - m_out.data()); }
    void putText(std::string_view text);
    void putRepeated(char c, int count);
    void putNote(const MeshNote& note);
    void putLittleEndian(uint32_t value, int bytes);

    bool m_text;
    std::string m_out; // the bytes written, then spare room
    size_t m_used = 0; // the bytes written
};

// Writes the exported-object and material tables as a mesh file; 0, or 46 when the file cannot
// be written (the previous file of that name then stays, and reason holds the system's words).
int writeMeshFile(const std::string& path, std::string& reason);
// The comment column: n tabs and the text.
inline MeshNote comment(int tabs, std::string_view text) { return MeshNote(tabs, text); }
