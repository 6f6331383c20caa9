/*
 * Runs scripts held in memory through the compiler and builds the binary inputs and expected bytes
 * that tests compare with. compileText leaves its result in the global gTables, which disassemble
 * then prints, so a listing describes the last script compiled. CTempFolder changes the working
 * directory of the whole process, so relative file names resolve inside it while it lives.
 */
#include "tests/tools/brannoc/BrannocTestUtil.h"

#include "tools/brannoc/CodeGenerator.h"
#include "tools/brannoc/CompilerLog.h"
#include "tools/brannoc/ScriptParser.h"

#include <bit>
#include <fstream>
#include <iterator>
#include <unistd.h>

void appendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// The name must fit in 40 bytes, as the copy does not check. A shorter one is padded with zeros;
// one of exactly 40 has no terminator.
void appendName(std::vector<uint8_t>& out, const std::string& name)
{
    std::vector<uint8_t> field(40, 0);
    std::copy(name.begin(), name.end(), field.begin());
    out.insert(out.end(), field.begin(), field.end());
}

uint32_t floatBits(float value) { return std::bit_cast<uint32_t>(value); }

// A label takes 40 + 4 + 4 = 48 bytes, a path 44 plus 12 for each point. pointCount is written as
// given and not derived from the coordinates.
std::vector<uint8_t> buildLinkFile(const std::vector<TestLabel>& labels,
                                   const std::vector<TestPath>& paths)
{
    std::vector<uint8_t> out;
    appendU32(out, static_cast<uint32_t>(labels.size()));
    for (const TestLabel& label : labels)
    {
        appendName(out, label.name);
        appendU32(out, label.first);
        appendU32(out, label.second);
    }
    appendU32(out, static_cast<uint32_t>(paths.size()));
    for (const TestPath& path : paths)
    {
        appendName(out, path.name);
        appendU32(out, static_cast<uint32_t>(path.pointCount));
        for (const float coordinate : path.coordinates)
        {
            appendU32(out, floatBits(coordinate));
        }
    }
    return out;
}

FILE* openText(const std::string& text)
{
    // The stream reads from its own copy, which lives until the stream is closed.
    FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    // Returns to the start and lets the stream switch from writing to reading.
    std::rewind(file);
    return file;
}

std::string compileText(const std::string& text)
{
    clearLog();
    compileScript(openText(text));
    return logText();
}

std::string disassemble()
{
    // Indexed by opcode, so the order must follow the opcode numbers: 8 is JUMP, 13 is CEXEC.
    static const char* const names[] = {"NOOP",      "PUSHI",   "PUSH",      "PUSHR", "CPUSH",
                                        "CPUSHR",    "RESERVE", "POP",       "JUMP",  "BRANCH",
                                        "INTERRUPT", "FSMCALL", "FSMRETURN", "CEXEC", "NOT"};
    std::string text;
    for (const Instruction& instruction : gTables.code)
    {
        char line[48];
        std::snprintf(line, sizeof line, "%s %d\n",
                      instruction.opcode < std::size(names) ? names[instruction.opcode] : "?",
                      instruction.operand);
        text += line;
    }
    return text;
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CTempFolder::CTempFolder()
{
    static int counter = 0;
    // The process id keeps parallel test programs apart, the counter keeps folders of one program
    // apart.
    m_path = std::filesystem::temp_directory_path() /
             ("brannoc_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_path);
}

CTempFolder::~CTempFolder()
{
    // The folder is left before it is deleted, and the error code keeps a failed removal from
    // throwing out of the destructor.
    std::filesystem::current_path(m_previous);
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}
