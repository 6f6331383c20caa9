/*
 * Writes the filled compile tables as one byte sequence: functions, IDs, resource ids, paths,
 * instances, data and code, each led by a 32-bit count. The link file is read once from front to
 * back, labels for the ID table first and paths later, so the open stream is handed from
 * writeIdTable to writePathTable. When the link file cannot be used, its tables are written with a
 * count of zero, so the seven tables keep their places.
 */
#include "tools/brannoc/CompiledScript.h"

#include "tools/brannoc/CodeGenerator.h"
#include "tools/brannoc/CompilerLog.h"
#include "tools/brannoc/LinkFile.h"
#include "tools/brannoc/ScriptLexer.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{

// Closes the link file on every way out; unique_ptr does not call it for a null pointer.
struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};

using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Lowest byte first on any host: 0x12345678 becomes 78 56 34 12.
void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// A name fills a fixed field of LINK_NAME_SIZE bytes. A longer one is cut so that at least one
// zero byte ends it.
void putName(std::vector<uint8_t>& out, const std::string& name)
{
    uint8_t field[LINK_NAME_SIZE] = {};
    for (size_t i = 0; i < name.size() && i < LINK_NAME_SIZE - 1; ++i)
    {
        field[i] = static_cast<uint8_t>(name[i]);
    }
    out.insert(out.end(), field, field + sizeof field);
}

void putCount(std::vector<uint8_t>& out, size_t count)
{
    putU32(out, static_cast<uint32_t>(count));
}

void writeEmptyTable(std::vector<uint8_t>& out) { putU32(out, 0); }

void writeNameTable(std::vector<uint8_t>& out, const std::vector<std::string>& names)
{
    putCount(out, names.size());
    for (const std::string& name : names)
    {
        putName(out, name);
    }
}

void writeFunctionTable(std::vector<uint8_t>& out) { writeNameTable(out, gTables.functionImports); }

void writeResourceIdTable(std::vector<uint8_t>& out) { writeNameTable(out, gTables.resourceIds); }

// Answers the link file, left open at its path part, or none when its labels were unusable.
FilePtr writeIdTable(std::vector<uint8_t>& out, const char* linkName)
{
    bool notRegular = false;
    FilePtr link(openSourceFile(linkName, notRegular));
    std::vector<LinkLabel> labels;
    if (link == nullptr && notRegular)
    {
        logMessage("Link file %s is not a regular file\n", linkName);
    }
    else if (link == nullptr)
    {
        logMessage("Could not open link file %s\n", linkName);
    }
    else if (!readLinkLabels(link.get(), linkName, labels))
    {
        // Closing the file here lets the check below treat unusable labels like a file that did
        // not open.
        link.reset();
    }
    if (link == nullptr)
    {
        writeEmptyTable(out);
        return link;
    }
    putCount(out, gTables.ids.size());
    for (const std::string& id : gTables.ids)
    {
        const LinkLabel* label = findLinkLabel(labels, id);
        if (label == nullptr)
        {
            logMessage("\"%s\" in not found found in link file %s\n", id.c_str(), linkName);
        }
        // An ID without a label is still written, with two zeros, because instructions and data
        // refer to IDs by their place in this table.
        putName(out, id);
        putU32(out, label != nullptr ? label->first : 0);
        putU32(out, label != nullptr ? label->second : 0);
    }
    return link;
}

// Expects the stream where reading the labels left it.
void writePathTable(std::vector<uint8_t>& out, FILE* link)
{
    std::vector<LinkPath> paths;
    if (!readLinkPaths(link, paths))
    {
        writeEmptyTable(out);
        return;
    }
    putCount(out, gTables.paths.size());
    for (const std::string& name : gTables.paths)
    {
        putName(out, name);
        const LinkPath* path = findLinkPath(paths, name);
        if (path == nullptr)
        {
            logMessage("path %s not found in ixp file\n", name.c_str());
            // A missing path keeps its entry with no points, so the indices of the paths after it
            // do not shift.
            putU32(out, 0);
            continue;
        }
        // The count is in points of three words each: 12 words make 4 points.
        putCount(out, path->points.size() / 3);
        for (const uint32_t word : path->points)
        {
            putU32(out, word);
        }
    }
}

void writeInstanceTable(std::vector<uint8_t>& out)
{
    putCount(out, gTables.instances.size());
    for (const FsmInstance& instance : gTables.instances)
    {
        putU32(out, static_cast<uint32_t>(instance.entryAddress));
        putU32(out, instance.parameterCount);
        // Goes over the whole array, not just the used parameters, so each instance takes 42
        // words.
        for (const uint32_t index : instance.parameters)
        {
            putU32(out, index);
        }
    }
}

void writeDataTable(std::vector<uint8_t>& out)
{
    putCount(out, gTables.data.size());
    for (const uint32_t word : gTables.data)
    {
        putU32(out, word);
    }
}

void writeCode(std::vector<uint8_t>& out)
{
    putCount(out, gTables.code.size());
    for (const Instruction& instruction : gTables.code)
    {
        putU32(out, instruction.opcode);
        putU32(out, static_cast<uint32_t>(instruction.operand));
    }
}

} // namespace

std::vector<uint8_t> buildCompiledScript(const char* linkName)
{
    std::vector<uint8_t> out;
    writeFunctionTable(out);
    FilePtr link;
    if (linkName != nullptr)
    {
        link = writeIdTable(out, linkName);
    }
    else
    {
        logMessage("The second argument must be an IXP link file\n");
        writeEmptyTable(out);
    }
    // This table stands between the two that need the link file, which therefore stays open across
    // this call.
    writeResourceIdTable(out);
    if (link != nullptr)
    {
        writePathTable(out, link.get());
    }
    else
    {
        writeEmptyTable(out);
    }
    writeInstanceTable(out);
    writeDataTable(out);
    writeCode(out);
    return out;
}
