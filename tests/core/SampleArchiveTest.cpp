/*
 * Rebuilds the sample archive from its two source texts, compares it byte for byte with the stored
 * one, then mounts a copy in a temporary folder and reads an entry back.
 */
#include "core/CRecord.h"
#include "tests/core/ResourceFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace
{

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string SOURCES = std::string(GS_SOURCE_DIR) + "/tests/fixtures/core/sample_vmz/";

} // namespace

// data/SAMPLE.vmz is made by make_vmz from tests/fixtures/core/sample_vmz; this keeps the two in
// step and proves the archive mounts.
TEST(SampleArchive, MatchesItsSourcesAndMounts)
{
    const std::string archive = readFile(std::string(GS_SOURCE_DIR) + "/data/SAMPLE.vmz");
    const std::vector<VmzEntry> entries = {
        {"archive.txt", readFile(SOURCES + "archive.txt")},
        {"sample.def", readFile(SOURCES + "sample.def")},
    };
    ASSERT_EQ(archive, buildVmz(entries));

    CResourceFolder folder;
    folder.write("SAMPLE.vmz", archive);
    folder.start();
    // Declared after the folder, the record is destroyed before the folder shuts the file system
    // down. The upper-case name must find the entry stored as archive.txt.
    const CRecord record("ARCHIVE.TXT");
    ASSERT_TRUE(record);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()), record.size()),
              entries[0].bytes);
}
