#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A label of the link file: its name and the two words copied into the ID table.
struct TestLabel
{
    std::string name;
    uint32_t first = 0;
    uint32_t second = 0;
};

// A path of the link file: its name and its points as x, y, z triples.
struct TestPath
{
    std::string name;
    int32_t pointCount = 0;
    std::vector<float> coordinates;
};

// The bytes of a link file as the editor writes it.
std::vector<uint8_t> buildLinkFile(const std::vector<TestLabel>& labels,
                                   const std::vector<TestPath>& paths);

// A read stream over the text (the caller hands it to the lexer, which closes it).
FILE* openText(const std::string& text);

// Compiles the text as a script; answers the log.
std::string compileText(const std::string& text);

// The generated code, one "MNEMONIC operand" per line.
std::string disassemble();

// Little-endian words and 40-byte names, for expected compiled files.
void appendU32(std::vector<uint8_t>& out, uint32_t value);
void appendName(std::vector<uint8_t>& out, const std::string& name);
uint32_t floatBits(float value);

void writeFile(const std::filesystem::path& path, const std::string& text);
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::filesystem::path& path);

// Makes a fresh folder the working directory for the life of the object.
class CTempFolder
{
  public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};
