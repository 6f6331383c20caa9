/*
 * Builds small archives and folders on disk, mounts them in a CFileSystem and checks which records
 * can then be found and read, and with what bytes. A test writes its archive, sound or damaged by
 * a cut or an overwritten field, mounts it by file or by view, and then looks at the mount's
 * result, lastFailure(), findEntry() and readRecord(). The last test compares findEntry() with a
 * plain search of the same sorted table, over thousands of keys.
 */
#include "core/CFileSystem.h"

#include "tests/core/ResourceFolder.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace
{

std::string recordText(const RecordData& data)
{
    return data.bytes ? std::string(reinterpret_cast<const char*>(data.bytes.get()), data.size)
                      : "<none>";
}

std::string recordName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "r%d.txt", i);
    return name;
}

// Several tests rely on this order: entry 0 is the one that gets damaged, and entry 2 is the one
// left over when the count is cut to 2.
const std::vector<VmzEntry> GOOD = {
    {"tank.stf", "tank data"},
    {"gun.wdf", "gun"},
    {"longrecordname.stf", "long"},
};

} // namespace

// A large record's room starts on a 64-byte boundary (reads land there at full speed), and every
// record's padding is zero.
TEST(CFileSystem, MakesRecordRoomAlignedAndPadded)
{
    // Size 0 must still give room, since the padding check then reads from the very first byte.
    for (const uint32_t size : {0u, 1u, 63u, 4096u, 16384u, 300000u, 3000000u})
    {
        SCOPED_TRACE(size);
        const RecordData data = makeRecordData(size);
        EXPECT_EQ(data.size, size);
        // Below FILE_BYTES_ALIGNED bytes a record passes at whatever address it has; the alignment
        // is demanded only from that size on.
        EXPECT_TRUE(size < FILE_BYTES_ALIGNED ||
                    reinterpret_cast<uintptr_t>(data.bytes.get()) % FILE_BYTES_ALIGNMENT == 0);
        EXPECT_TRUE(std::all_of(data.bytes.get() + size, data.bytes.get() + size + RECORD_PADDING,
                                [](uint8_t byte) { return byte == 0; }));
    }
}

TEST(CFileSystem, ReadsArchiveRecordsByFileAndByView)
{
    CResourceFolder folder;
    folder.writeArchive("Good.vmz", GOOD);
    for (const bool byView : {false, true})
    {
        SCOPED_TRACE(byView);
        CFileSystem fileSystem;
        ASSERT_TRUE(fileSystem.mount("GOOD.VMZ", byView)) << fileSystem.lastFailure();
        const RecordData tank = fileSystem.readRecord("TANK.STF");
        EXPECT_EQ(recordText(tank), "tank data");
        // Reads 16 bytes beyond the 9 of "tank data"; they belong to the padding and must be zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(tank.bytes.get()) + tank.size, 16),
                  std::string(16, '\0'));
        EXPECT_EQ(recordText(fileSystem.readRecord("Gun.Wdf")), "gun");
        // Names are significant to 15 characters.
        EXPECT_EQ(recordText(fileSystem.readRecord("LONGRECORDNAME.XYZ")), "long");
        EXPECT_EQ(recordText(fileSystem.readRecord("NONE.STF")), "<none>");
        EXPECT_EQ(fileSystem.lastFailure(), "Couldn't find record \"NONE.STF\"");
    }
}

TEST(CFileSystem, RefusesMalformedArchives)
{
    const std::string good = buildVmz(GOOD);
    // Gives a copy of the sound archive with one 32-bit field overwritten at a byte offset, so
    // that a case has a single fault and the shared text stays intact.
    auto twin = [&](size_t at, uint32_t value)
    {
        std::string bad = good;
        setU32(bad, at, value);
        return bad;
    };
    // The offsets are header fields: 4 is the version, 8 the name width and 24 the place of the
    // first block. The case "block past the end" starts its block 100 bytes before the end of the
    // file, so a check of the start alone would let it through.
    const struct
    {
        const char* name;
        std::string archive;
        const char* failure;
    } cases[] = {
        {"short header", good.substr(0, 20), "Could not read header of file \"x.vmz\""},
        {"bad magic", std::string("VMZ4") + good.substr(4), "Invalid header in file \"x.vmz\""},
        {"version 2", twin(4, 2), "Invalid header in file \"x.vmz\""},
        {"name width 32", twin(8, 32), "Invalid header in file \"x.vmz\""},
        {"block past the end", twin(24, static_cast<uint32_t>(good.size() - 100)),
         "File \"x.vmz\" is corrupt"},
        {"block cut short", good.substr(0, good.size() - 1), "File \"x.vmz\" is corrupt"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder and file system for each case keep an earlier mount or failure text out of
        // the checks.
        CResourceFolder folder;
        folder.write("x.vmz", c.archive);
        CFileSystem fileSystem;
        EXPECT_FALSE(fileSystem.mount("x.vmz", false));
        EXPECT_EQ(fileSystem.lastFailure(), c.failure);
        EXPECT_EQ(fileSystem.mountCount(), 1);
        EXPECT_EQ(fileSystem.findEntry("TANK.STF"), nullptr);
    }
}

TEST(CFileSystem, StopsOnANextBlockCycle)
{
    std::string archive = buildVmz(GOOD);
    // The four bytes before a block's first entry hold the offset of the next block. Pointing them
    // at the block itself gives a chain without an end, and three records can't satisfy a count of
    // 1000 in one pass, so the mount has to notice the loop.
    const size_t block = vmzEntryOffset(archive, 0) - 4;
    setU32(archive, block, static_cast<uint32_t>(block)); // the block names itself as next
    setU32(archive, 16, 1000);                            // and the count asks for more
    CResourceFolder folder;
    folder.write("x.vmz", archive);
    CFileSystem fileSystem;
    EXPECT_FALSE(fileSystem.mount("x.vmz", true));
    EXPECT_EQ(fileSystem.lastFailure(), "File \"x.vmz\" is corrupt");

    // A chain of 1000 overlapping blocks, 8 bytes apart, that names no record and ends well.
    std::string crawl = buildVmz({}).substr(0, 28);
    setU32(crawl, 16, 1);
    setU32(crawl, 24, 28);
    // The last block starts at 28 + 8 * 999 = 8020 and the file ends at 28 + 8000 + 3604 = 11632,
    // which leaves 3612 bytes from that start.
    crawl.append(8 * 1000 + 3604, '\0');
    // Links blocks 0 to 998 to the block 8 bytes further on, so offset 28 receives 36. Block 999
    // keeps its zero, which ends the chain.
    for (uint32_t k = 0; k + 1 < 1000; ++k)
    {
        setU32(crawl, 28 + 8 * k, 28 + 8 * (k + 1));
    }
    folder.write("y.vmz", crawl);
    CFileSystem crawled;
    EXPECT_FALSE(crawled.mount("y.vmz", false));
    EXPECT_EQ(crawled.lastFailure(), "File \"y.vmz\" is corrupt");
}

TEST(CFileSystem, RefusesEntriesOutsideTheFileAndTakesNoMoreThanTheCount)
{
    std::string archive = buildVmz(GOOD);
    // A value as large as the whole file in this field of the first entry puts tank.stf beyond the
    // end.
    setU32(archive, vmzEntryOffset(archive, 0) + 24, static_cast<uint32_t>(archive.size()));
    CResourceFolder folder;
    folder.write("x.vmz", archive);
    CFileSystem fileSystem;
    // A bad entry is left out without failing the mount. The result is true while lastFailure()
    // names the entry, so a true result doesn't mean that every entry was taken.
    EXPECT_TRUE(fileSystem.mount("x.vmz", false));
    EXPECT_EQ(fileSystem.lastFailure(), "Record \"tank.stf\" lies outside \"x.vmz\"");
    EXPECT_EQ(fileSystem.findEntry("TANK.STF"), nullptr);
    EXPECT_NE(fileSystem.findEntry("GUN.WDF"), nullptr);

    // The refused tank.stf still uses up one of the two places: gun.wdf is second and is found,
    // the long name is third and is not. If only good entries were counted, the long name would be
    // found too.
    setU32(archive, 16, 2); // the third entry is beyond the count
    folder.write("y.vmz", archive);
    CFileSystem counted;
    EXPECT_TRUE(counted.mount("y.vmz", false));
    EXPECT_NE(counted.findEntry("GUN.WDF"), nullptr);
    EXPECT_EQ(counted.findEntry("LONGRECORDNAME.STF"), nullptr);
}

TEST(CFileSystem, MountsOtherPathsAsDirectories)
{
    CResourceFolder folder;
    // Both objects.vmzz and missing.vmz.old contain ".vmz" but don't end in it, so they are
    // mounted as folders.
    folder.write("objects.vmzz/Tank.stf", "loose tank");
    folder.write("objects.vmzz/.hidden", "");
    std::filesystem::create_directories(folder / "empty");
    CFileSystem fileSystem;
    EXPECT_TRUE(fileSystem.mount("objects.vmzz", false));
    EXPECT_EQ(fileSystem.mountCount(), 1);
    const RecordData tank = fileSystem.readRecord("TANK.STF");
    EXPECT_EQ(recordText(tank), "loose tank");
    EXPECT_EQ(tank.bytes[tank.size], 0);
    EXPECT_EQ(fileSystem.findEntry(".hidden"), nullptr);

    EXPECT_TRUE(fileSystem.mount("empty", false));
    // A missing folder doesn't fail the mount either; it shows only in lastFailure(), and the
    // mount count stays at 1.
    EXPECT_TRUE(fileSystem.mount("missing.vmz.old", false));
    EXPECT_EQ(fileSystem.lastFailure(), "Couldn't find \"missing.vmz.old/*.*\"");
    EXPECT_EQ(fileSystem.mountCount(), 1);
}

// Records read in file order come through the bytes read ahead; out of order, larger than the
// read-ahead share, or across its end they come from the file: every way gives each record's
// own bytes, padded.
TEST(CFileSystem, ReadsEveryRecordWholeInAnyOrder)
{
    std::vector<VmzEntry> entries;
    for (int i = 0; i < 120; ++i)
    {
        // Sizes are scattered below 3000 bytes: record 0 is empty, record 1 has 97 bytes and
        // record 31 has 3007 % 3000 = 7. Record 60 alone has ARCHIVE_READ_AHEAD bytes.
        const size_t size = i == 60 ? ARCHIVE_READ_AHEAD : static_cast<size_t>(i * 97 % 3000);
        // Neighbouring records get different letters, so bytes taken from the record next door
        // don't pass as the right ones.
        entries.push_back({recordName(i), std::string(size, char('a' + i % 26))});
    }
    CResourceFolder folder;
    folder.writeArchive("Many.vmz", entries);
    CFileSystem fileSystem;
    ASSERT_TRUE(fileSystem.mount("MANY.VMZ", false)) << fileSystem.lastFailure();
    std::vector<int> order;
    for (int i = 0; i < 120; ++i)
    {
        order.push_back(i);
    }
    for (int i = 119; i >= 0; --i)
    {
        order.push_back(i);
    }
    // 37 and 120 share no factor, so this visits each record once in jumps: 0, 37, 74, 111, 28 and
    // so on.
    for (int i = 0; i < 120; ++i)
    {
        order.push_back(i * 37 % 120);
    }
    for (const int i : order)
    {
        SCOPED_TRACE(i);
        const RecordData data = fileSystem.readRecord(recordName(i));
        ASSERT_EQ(recordText(data), entries[static_cast<size_t>(i)].bytes);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.bytes.get()) + data.size, 16),
                  std::string(16, '\0'));
    }
}

namespace
{

// The answer of a search of the sorted table: the first entry of the lower-cased key, else of its
// first 15 characters.
const FileSystemRecord* sortedSearch(const CFileSystem& fileSystem, const std::string& key)
{
    const std::vector<FileSystemRecord>& table = fileSystem.entries();
    const auto find = [&table](const std::string& name) -> const FileSystemRecord*
    {
        // Needs the table sorted by name. Of several equal names lower_bound gives the first,
        // which settles what a name held twice must resolve to.
        const auto at = std::lower_bound(table.begin(), table.end(), name,
                                         [](const FileSystemRecord& entry, const std::string& probe)
                                         { return entry.name < probe; });
        return at != table.end() && at->name == name ? &*at : nullptr;
    };
    std::string lower = key;
    for (char& c : lower)
    {
        // Folds A to Z only, so the byte 0xE9 stays as it is in any locale. Folding has to come
        // before the search, because '_' sorts after the capitals but before the small letters.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (const FileSystemRecord* const entry = find(lower))
    {
        return entry;
    }
    return lower.size() > ARCHIVE_NAME_CHARS ? find(lower.substr(0, ARCHIVE_NAME_CHARS)) : nullptr;
}

} // namespace

// Archives holding a name twice, names cut to 15 characters, a folder holding names that differ
// only in case, over several mounts: every generated key finds the entry a search of the sorted
// table finds.
TEST(CFileSystem, FindsEachKeyAsASearchOfTheSortedTableDoes)
{
    // The fixed seed gives the same names on each run, so a failing key can be reproduced.
    std::mt19937 random(11);
    const std::string letters = "aAbBzZ09._-~\xE9";
    const auto generatedName = [&]()
    {
        std::string name;
        // Lengths of 1 to 20 fall on both sides of the 15-character limit.
        const size_t length = 1 + random() % 20;
        for (size_t k = 0; k < length; ++k)
        {
            name += letters[random() % letters.size()];
        }
        return name;
    };
    CResourceFolder folder;
    std::vector<std::string> names;
    for (int archive = 0; archive < 3; ++archive)
    {
        std::vector<VmzEntry> entries;
        for (int i = 0; i < 250; ++i)
        {
            // About one name in five repeats an earlier one. The list grows over all three
            // archives, so the repeat may come from a previous archive, and the list later serves
            // as keys.
            const bool again = !names.empty() && random() % 5 == 0;
            names.push_back(again ? names[random() % names.size()] : generatedName());
            entries.push_back({names.back(), std::to_string(i), random() % 9 == 0 ? 1u : 0u});
        }
        char archiveName[16];
        std::snprintf(archiveName, sizeof archiveName, "a%d.vmz", archive);
        folder.writeArchive(archiveName, entries);
    }
    for (const char* name : {"Twice.txt", "TWICE.TXT", "twice.txt", "other.txt"})
    {
        folder.write(std::string("loose/") + name, name);
    }
    CFileSystem fileSystem;
    // All mounts come before the first lookup, since the entries compared below are pointers into
    // the table.
    EXPECT_TRUE(fileSystem.mount("a0.vmz", false));
    EXPECT_TRUE(fileSystem.mount("loose", false));
    EXPECT_TRUE(fileSystem.mount("a1.vmz", true));
    EXPECT_TRUE(fileSystem.mount("a2.vmz", false));
    for (const char* name : {"twice.TXT", "OTHER.TXT", ""})
    {
        names.push_back(name);
    }
    // The length of 11 keeps the embedded zero and the x behind it. A lookup that stopped at the
    // zero would wrongly find twice.txt.
    names.push_back(std::string("twice.txt\0x", 11));
    for (int i = 0; i < 3000; ++i)
    {
        names.push_back(generatedName());
    }
    for (const std::string& key : names)
    {
        SCOPED_TRACE(key);
        // Compares addresses, not names, so another entry with an equal name fails. For an unknown
        // key both sides must give null.
        EXPECT_EQ(fileSystem.findEntry(key), sortedSearch(fileSystem, key));
    }
}
