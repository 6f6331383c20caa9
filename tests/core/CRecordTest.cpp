/*
 * Follows records from name to bytes: where they are looked for, how they are decoded, and how
 * long they stay in the cache. A test writes files into a temporary folder, starts the file system
 * on it, and then loads and releases records by name. A successful load counts one use that must
 * be given back under the same name, in whatever case. The file system, the cache and the last
 * failure message are global, so what one step loads or misses can change what the next one sees.
 */
#include "core/CRecord.h"

#include "core/ResourceFiles.h"
#include "tests/core/ResourceFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace
{

std::string text(const char* fileName)
{
    // The bytes are copied before the release, since the last release may free them. A failed load
    // counts no use, so that path returns without releasing.
    uint32_t size = 0;
    const uint8_t* const data = loadRecord(fileName, &size);
    if (data == nullptr)
    {
        return "<none>";
    }
    const std::string result(reinterpret_cast<const char*>(data), size);
    releaseRecord(fileName);
    return result;
}

} // namespace

TEST(CRecord, FindsWorkingDirectoryThenWhereDirectoriesThenArchives)
{
    CResourceFolder folder;
    // A line gives an extension and its folders, parted by semicolons and searched in that order.
    // Letter case and the kind of slash do not matter, but the blank after "First" belongs to the
    // folder's name.
    folder.write("where", "stf=Objects\\First ;objects/second\nwdf=weapons\n");
    folder.write("TANK.STF", "working tank");
    folder.write("objects/first /tank.stf", "first tank");
    folder.write("objects/first /Jeep.stf", "first jeep");
    folder.write("objects/second/jeep.stf", "second jeep");
    folder.write("objects/second/van.stf", "second van");
    // This file lies in a folder listed for stf, not for wdf, so it must be passed over in favour
    // of the archive's gun.
    folder.write("objects/second/gun.wdf", "wrong folder gun");
    folder.writeArchive("a.vmz", {{"tank.stf", "archive tank"},
                                  {"jeep.stf", "archive jeep"},
                                  {"van.stf", "archive van"},
                                  {"bus.stf", "archive bus"},
                                  {"gun.wdf", "archive gun"}});
    folder.start();
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"tank.stf", "working tank"}, {"JEEP.STF", "first jeep"}, {"Van.stf", "second van"},
        {"bus.stf", "archive bus"},   {"gun.wdf", "archive gun"}, {"car.stf", "<none>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.name), c.text);
    }
    // The message tells of the last lookup, car.stf, and gives the name in upper case.
    EXPECT_EQ(lastRecordFailure(), "Couldn't find record \"CAR.STF\"");
}

// A file dialog moves the working directory to the chosen file's folder: the where folders
// still lie under the folder the file system started in.
TEST(CRecord, FindsWhereDirectoriesAfterTheWorkingDirectoryMoves)
{
    CResourceFolder folder;
    folder.write("where", "six=meshes\n");
    folder.write("meshes/hut.six", "hut mesh");
    folder.write("objects/hut.stf", "hut object");
    folder.write("objects/own.six", "own mesh");
    folder.start();
    std::filesystem::current_path(folder / "objects");
    // hut.six is found through the meshes folder under the start folder, though the working
    // directory is now objects. own.six shows that the new working directory is searched too.
    EXPECT_EQ(text("hut.six"), "hut mesh");
    EXPECT_EQ(text("own.six"), "own mesh");
    // The working directory belongs to the whole process, so the test moves it out of objects
    // again.
    std::filesystem::current_path(folder.path());
}

// A record found nowhere is remembered as missing only until a folder it was looked for in
// changes: the next look after the file is written finds it, wherever it lands.
TEST(CRecord, FindsARecordWrittenAfterItWasMissed)
{
    const struct
    {
        const char* where;
        const char* file;  // written after the misses
        const char* moved; // then renamed to this, when not null
    } cases[] = {
        {"stf=objects\n", "TANK.STF", nullptr},
        {"stf=objects\n", "objects/Tank.stf", nullptr},
        {"stf=objects\n", "objects/tank.tmp", "objects/tank.stf"},
        {"stf=objects\n", "elsewhere/tank.stf", "objects/tank.stf"},
        {"stf=objects;later\n", "later/tank.STF", nullptr}, // the folder made with the file
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CResourceFolder folder;
        folder.write("where", c.where);
        folder.write("objects/jeep.stf", "jeep");
        folder.writeArchive("a.vmz", {{"van.stf", "archive van"}});
        folder.start();
        for (int look = 0; look < 2; ++look) // the second from the remembered miss
        {
            EXPECT_EQ(text("tank.stf"), "<none>");
            EXPECT_EQ(lastRecordFailure(), "Couldn't find record \"TANK.STF\"");
        }
        folder.write(c.file, "tank");
        if (c.moved != nullptr)
        {
            // The file exists by now, but under another name or in a folder that is not searched,
            // so the record is still missing.
            EXPECT_EQ(text("tank.stf"), "<none>");
            // A rename changes the folder without writing to the file, and that alone must be
            // enough to end the remembered miss.
            std::filesystem::rename(folder / c.file, folder / c.moved);
        }
        EXPECT_EQ(text("tank.stf"), "tank");
        // Archive records must still be found after the folders have been looked at afresh.
        EXPECT_EQ(text("van.stf"), "archive van");
    }
}

// Inside a lookup step the folders are taken as they were when it began; the first look after
// the outermost step ends finds a file written during it, wherever it lands.
TEST(CRecord, FindsARecordWrittenDuringALookupStepOnceTheStepEnds)
{
    const struct
    {
        const char* where;
        const char* file; // written inside the step, after the misses
        int steps;        // nested
    } cases[] = {
        {"stf=objects\n", "TANK.STF", 1},
        {"stf=objects\n", "objects/Tank.stf", 1},
        {"stf=objects\n", "objects/tank.stf", 2},
        {"stf=objects;later\n", "later/tank.STF", 1}, // the folder made with the file
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CResourceFolder folder;
        folder.write("where", c.where);
        folder.write("objects/jeep.stf", "jeep");
        folder.start();
        {
            const CRecordLookupStep outer;
            // An optional lets the inner step end on its own while the outer one is still in
            // force.
            std::optional<CRecordLookupStep> inner;
            if (c.steps > 1)
            {
                inner.emplace();
            }
            EXPECT_EQ(text("tank.stf"), "<none>");
            folder.write(c.file, "tank");
            // The file is on disk now, but the step still answers from the folder contents it
            // began with.
            EXPECT_EQ(text("tank.stf"), "<none>");
            // A file that was there when the step began is found as usual, so a step holds back
            // changes and not lookups.
            EXPECT_EQ(text("jeep.stf"), "jeep");
            inner.reset(); // the outer step still stands
            EXPECT_EQ(text("tank.stf"), "<none>");
        }
        EXPECT_EQ(text("tank.stf"), "tank");
    }
}

// A new start forgets the misses: the records of archives mounted then are found.
TEST(CRecord, ForgetsMissesWhenStartedAgain)
{
    CResourceFolder folder;
    folder.start();
    EXPECT_EQ(text("van.stf"), "<none>");
    // Archives are mounted at the start, so the file system has to be shut down and started again
    // for the new one to count.
    shutdownFileSystem();
    folder.writeArchive("a.vmz", {{"van.stf", "archive van"}});
    folder.start();
    EXPECT_EQ(text("van.stf"), "archive van");
}

TEST(CRecord, TakesTheFirstMountedArchiveAndNeverAFlaggedEntry)
{
    CResourceFolder folder;
    // The 1 flags the entry. A flagged entry does not hide the same name in a later archive, so
    // the gun comes from b.vmz, while the tank comes from A.VMZ, which is mounted first.
    folder.writeArchive("A.VMZ", {{"gun.wdf", "hidden", 1}, {"tank.stf", "a tank"}});
    folder.writeArchive("b.vmz", {{"gun.wdf", "b gun"}, {"tank.stf", "b tank"}});
    folder.writeArchive("c.vmz", {{"only.txt", "flagged", 1}});
    folder.start();
    EXPECT_EQ(text("gun.wdf"), "b gun");
    EXPECT_EQ(text("tank.stf"), "a tank");
    EXPECT_EQ(text("only.txt"), "<none>");
}

TEST(CRecord, TheSeventeenthMountFails)
{
    CResourceFolder folder;
    // The names run from a10 to a25, sixteen files that come before b.vmz. None of them is an
    // archive, yet they still use up the mounts, which leaves no place for the real one.
    for (int i = 0; i < 16; ++i)
    {
        folder.write(std::string("a") + std::to_string(10 + i) + ".vmz", "not an archive");
    }
    folder.writeArchive("b.vmz", {{"tank.stf", "tank"}});
    folder.start();
    // Stops the test before the pointer is used below.
    ASSERT_TRUE(gFileSystem);
    EXPECT_EQ(gFileSystem->mountCount(), 16);
    EXPECT_EQ(gFileSystem->lastFailure(), "Couldn't add \"b.vmz\", too many paths");
    EXPECT_EQ(text("tank.stf"), "<none>");
}

TEST(CRecord, DecodesPackedLooseFiles)
{
    CResourceFolder folder;
    // The literal is split where a letter after an escape would be read as one more hex digit. The
    // explicit length keeps the zero byte inside the string.
    folder.write("PACKED.MR~", std::string("\x01\x08\x00\x01"
                                           "ab\x40"
                                           "c",
                                           8));
    folder.write("bad.mr~", std::string("\x01\x05\x00\x80\x00", 5));
    folder.writeArchive("a.vmz", {{"stored.mr~", std::string("\x01\x08\x00\x01", 4)}});
    folder.start();
    uint32_t size = 0;
    const uint8_t* const data = loadRecord("packed.mr~", &size);
    ASSERT_NE(data, nullptr);
    // Reading 16 bytes past the size is intended: a loaded record is followed by that many zero
    // bytes, which are not part of its size.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size + 16),
              std::string("abccc") + std::string(16, '\0'));
    releaseRecord("packed.mr~");

    // Corrupt data gives no record at all, and the message says at which offset decoding stopped.
    EXPECT_EQ(loadRecord("bad.mr~"), nullptr);
    EXPECT_EQ(lastRecordFailure(), "Packed record \"BAD.MR~\" is corrupt: offset 0: back "
                                   "reference of 1 bytes at payload offset 2 reaches before the "
                                   "start");
    // Records of archives are never decoded.
    EXPECT_EQ(text("stored.mr~"), std::string("\x01\x08\x00\x01", 4));
}

TEST(CRecord, RefusesNamesThatAreNotPlainFileNames)
{
    CResourceFolder folder;
    folder.write("sub/tank.stf", "tank");
    folder.write("tank.stf", "tank");
    folder.start();
    // The limit of 255 holds for the part before the first dot and the part after it separately,
    // so this name fails on the first and the long extension further down on the second.
    const std::string tooLong = std::string(256, 'n') + ".stf";
    const struct
    {
        std::string name;
        const char* failure;
    } cases[] = {
        {"sub/tank.stf", "Record name \"sub/tank.stf\" is not a plain file name"},
        {"sub\\tank.stf", "Record name \"sub\\tank.stf\" is not a plain file name"},
        {"../tank.stf", "Record name \"../tank.stf\" is not a plain file name"},
        {"/tmp/tank.stf", "Record name \"/tmp/tank.stf\" is not a plain file name"},
        {"c:tank.stf", "Record name \"c:tank.stf\" is not a plain file name"},
        {"tank..stf", "Record name \"tank..stf\" is not a plain file name"},
        {tooLong, "Record name \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...\" is longer than 255 "
                  "characters"},
        {std::string("tank.") + std::string(256, 'e'),
         "Record name \"tank.eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"
         "...\" is longer than 255 characters"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadRecord(c.name.c_str()), nullptr);
        EXPECT_EQ(lastRecordFailure(), c.failure);
        // Releasing a name that was refused is allowed and must not disturb the valid load after
        // the loop.
        releaseRecord(c.name.c_str());
    }
    EXPECT_EQ(loadRecord(nullptr), nullptr);
    EXPECT_EQ(text("tank.stf"), "tank");
}

// The cache key of a record name by its plain rule: refused when it leaves its folder or a part
// passes 255 characters, else both parts upper-cased around the first '.'.
std::optional<std::string> referenceKey(const std::string& fileName)
{
    if (fileName.find_first_of("/\\:") != std::string::npos ||
        fileName.find("..") != std::string::npos)
    {
        return std::nullopt;
    }
    // Without a dot the whole text is the name and the extension is empty. The key still gets its
    // dot, so "noext" becomes "NOEXT.".
    const size_t dot = fileName.find('.');
    std::string name = fileName.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : fileName.substr(dot + 1);
    if (name.size() > 255 || extension.size() > 255)
    {
        return std::nullopt;
    }
    for (std::string* part : {&name, &extension})
    {
        for (char& c : *part)
        {
            // Just a to z are changed, whatever the locale, so bytes above 127 keep their value in
            // the key.
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    return name + "." + extension;
}

TEST(CRecord, KeysManyGeneratedNamesAsThePlainRuleDoes)
{
    CResourceFolder folder;
    folder.start();
    // A fixed seed gives the same names in every run, so a failure can be repeated.
    std::mt19937 random(7);
    // These letters cannot spell MSA or IXP, whose records leave the cache on their last release.
    // The loop below reads an entry after releasing it and relies on the entry still being there.
    const std::string plain = "aZm09_-~\xE9\x80";
    const std::string special = "./\\:";
    // The lengths gather around 16 and around the limit of 255, and up to 2 is added to each.
    const int lengths[] = {0, 1, 3, 8, 15, 16, 40, 254, 255, 256, 300};
    for (int i = 0; i < 3000; ++i)
    {
        std::string fileName;
        const int length = lengths[random() % std::size(lengths)] + static_cast<int>(random() % 3);
        const bool withSpecial = random() % 2 == 0;
        for (int k = 0; k < length; ++k)
        {
            fileName += withSpecial && random() % 16 == 0 ? special[random() % special.size()]
                                                          : plain[random() % plain.size()];
        }
        if (random() % 2 == 0 && fileName.size() > 4)
        {
            // Puts a dot among the last four characters about half the time, so that many names
            // have a short extension. The size check above keeps the index within the string.
            fileName[fileName.size() - 4 + random() % 4] = '.';
        }
        SCOPED_TRACE(fileName);
        const std::optional<std::string> key = referenceKey(fileName);
        if (!key)
        {
            EXPECT_EQ(loadRecord(fileName.c_str()), nullptr);
            EXPECT_NE(lastRecordFailure().find("Record name"), std::string::npos);
            continue;
        }
        if (gRecordCache->find(*key) == nullptr)
        {
            gRecordCache->insert(*key, newFileBytes(1), 0, 0);
        }
        RecordCacheEntry* const entry = gRecordCache->find(*key);
        // A short name can come up more than once, so the count is compared with its value before
        // the load.
        const int32_t uses = entry->useCount;
        EXPECT_EQ(loadRecord(fileName.c_str()), entry->data.get());
        EXPECT_EQ(entry->useCount, uses + 1);
        releaseRecord(fileName.c_str());
        EXPECT_EQ(entry->useCount, uses);
    }
}

TEST(CRecord, SharesRecordsAndDropsMissionKindsWhenTheLastUserReleases)
{
    CResourceFolder folder;
    folder.write("level.msa", "mission");
    folder.write("Tank.stf", "tank");
    folder.start();
    // Names that differ only in case share one entry, so the second load returns the same pointer
    // and raises its use count to two.
    const uint8_t* const first = loadRecord("LEVEL.MSA");
    EXPECT_EQ(loadRecord("level.msa"), first);
    releaseRecord("level.msa");
    ASSERT_NE(gRecordCache->find("LEVEL.MSA"), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(first), "mission"); // still readable
    releaseRecord("Level.Msa");
    // A record of this kind leaves the cache with its last use, while tank.stf below stays cached
    // after its release.
    EXPECT_EQ(gRecordCache->find("LEVEL.MSA"), nullptr);

    const uint8_t* const tank = loadRecord("tank.stf");
    releaseRecord("tank.stf");
    ASSERT_NE(gRecordCache->find("TANK.STF"), nullptr);
    // With the file gone, the next load can be answered from the cache alone. After the purge
    // neither source is left, and the load fails.
    std::filesystem::remove(folder / "Tank.stf");
    EXPECT_EQ(loadRecord("tank.stf"), tank); // from the cache, without the disk
    releaseRecord("tank.stf");
    purgeRecord("tank.stf");
    EXPECT_EQ(loadRecord("tank.stf"), nullptr);
}

TEST(CRecord, KeepsReleasedRecordsWithinTheBudgetDroppingTheFirstReleased)
{
    CResourceFolder folder;
    // A record is charged its size plus 16 bytes, here 1500016, so two fit the budget and three do
    // not.
    const std::string big(1500000, 'x');
    for (const char* name : {"a.tex", "b.tex", "c.tex", "d.tex"})
    {
        folder.write(name, big);
    }
    folder.start();
    loadRecord("a.tex");
    loadRecord("b.tex");
    // b was loaded after a but is released before it, which tells dropping by order of release
    // from dropping by order of loading.
    releaseRecord("b.tex");
    releaseRecord("a.tex");
    loadRecord("c.tex"); // 3 x 1500016 bytes would pass 4194304: b, released first, goes
    EXPECT_EQ(gRecordCache->find("B.TEX"), nullptr);
    EXPECT_NE(gRecordCache->find("A.TEX"), nullptr);
    EXPECT_EQ(gRecordCache->bytesCharged(), 2 * 1500016);

    loadRecord("d.tex"); // a, released, goes; c, still in use, stays
    // Releasing c drops nothing, because c and d together take 3000032 bytes and fit the budget.
    releaseRecord("c.tex");
    EXPECT_EQ(gRecordCache->find("A.TEX"), nullptr);
    EXPECT_NE(gRecordCache->find("C.TEX"), nullptr);
    EXPECT_NE(gRecordCache->find("D.TEX"), nullptr);
    releaseRecord("d.tex");
}

TEST(CRecord, HandleGivesItsUseBackAndSplitsAtTheFirstDot)
{
    CResourceFolder folder;
    folder.write("link.ixp", "link");
    folder.write("a.b.ixp", "two dots");
    folder.write("noext", "bare");
    folder.start();
    {
        // The handle holds one use for the length of this block. The cursor made from it reads the
        // same bytes, so it must not be used after the block ends.
        const CRecord record("LINK.IXP");
        ASSERT_TRUE(record);
        EXPECT_EQ(record.size(), 4u);
        EXPECT_NE(gRecordCache->find("LINK.IXP"), nullptr);
        CRecordCursor cursor = record.cursor();
        char word[8];
        EXPECT_EQ(recScanf(cursor, "%7s", word), 1);
        EXPECT_STREQ(word, "link");
    }
    // Leaving the block released the last use, and an IXP record goes at once.
    EXPECT_EQ(gRecordCache->find("LINK.IXP"), nullptr);
    // The extension is everything after the first dot: "B.IXP" is not a kind dropped at once.
    EXPECT_EQ(text("a.b.ixp"), "two dots");
    EXPECT_NE(gRecordCache->find("A.B.IXP"), nullptr);
    EXPECT_EQ(text("NOEXT"), "bare");
    EXPECT_NE(gRecordCache->find("NOEXT."), nullptr);
}

TEST(CRecord, DescramblesSaveRecordsFromLooseFilesOnly)
{
    std::string plain = "saved game state";
    std::string scrambled = plain;
    // Descrambling is its own inverse, so applying it to plain text produces the scrambled file
    // that loading must turn back.
    descrambleRecord(reinterpret_cast<uint8_t*>(scrambled.data()),
                     static_cast<uint32_t>(scrambled.size()));
    // If the bytes came out unchanged, the checks below could not tell a descrambled record from
    // an untouched one.
    ASSERT_NE(scrambled, plain);
    CResourceFolder folder;
    folder.write("game.sav", scrambled);
    folder.writeArchive("a.vmz", {{"other.sav", scrambled}});
    folder.start();
    EXPECT_EQ(text("game.sav"), plain);
    // An archive's save record comes back as stored, still scrambled.
    EXPECT_EQ(text("other.sav"), scrambled);
}

// A file chosen in a folder of its own: while the folder stands the records beside it come first,
// a released copy of the same name in the cache gives way to them, one in use stays; afterwards
// the folder is still looked in, after the data folders.
TEST(CRecord, ReadsFromTheChosenFolderFirstThenTheDataFolders)
{
    CResourceFolder folder;
    CTempFolder chosen;
    folder.write("tank.stf", "data tank");
    folder.write("hull.six", "data hull");
    folder.write("gun.wdf", "data gun");
    folder.writeArchive("a.vmz", {{"crate.stf", "archive crate"}});
    chosen.write("TANK.STF", "chosen tank");
    chosen.write("hull.six", "chosen hull");
    chosen.write("gun.wdf", "chosen gun");
    chosen.write("crate.stf", "chosen crate");
    chosen.write("turret.six", "chosen turret");
    folder.start();
    // These first lookups set the traps: a released copy in the cache, a remembered miss, and a
    // record still in use. The chosen folder has to override the first two and leave the third
    // alone.
    EXPECT_EQ(text("tank.stf"), "data tank"); // cached, released
    EXPECT_EQ(text("turret.six"), "<none>");  // missed
    const uint8_t* held = loadRecord("gun.wdf");
    ASSERT_NE(held, nullptr);
    {
        const CChosenFolder standing(chosen.path());
        EXPECT_EQ(text("tank.stf"), "chosen tank");
        EXPECT_EQ(text("TANK.STF"), "chosen tank");
        EXPECT_EQ(text("hull.six"), "chosen hull");
        EXPECT_EQ(text("crate.stf"), "chosen crate");
        EXPECT_EQ(text("turret.six"), "chosen turret");
        EXPECT_EQ(text("gun.wdf"), "data gun"); // in use: the name keeps its meaning
        EXPECT_EQ(text("missing.stf"), "<none>");
    }
    // Gives back the use held since before the folder was chosen; until now it kept the data
    // folder's gun in the cache.
    releaseRecord("gun.wdf");
    // The copies read from the chosen folder are still cached and would answer the lookups below,
    // so they are purged to force a new search.
    purgeRecord("hull.six");
    purgeRecord("turret.six");
    purgeRecord("crate.stf");
    EXPECT_EQ(text("hull.six"), "data hull");       // the data folders come first again
    EXPECT_EQ(text("crate.stf"), "archive crate");  // and the archives
    EXPECT_EQ(text("turret.six"), "chosen turret"); // the chosen folder after them
    const CChosenFolder none("");
    EXPECT_EQ(text("hull.six"), "data hull");
}
