/*
 * Covers loading an object from a text file whose first word names the builder to use. Builders
 * enter a shared table when constructed, loadObject finds one by tag and hands it a cursor past
 * the first line, and a null result becomes a message box. The two builders here can be told to
 * fail, one directly and one through a part it needs, so the tests can check which file gets the
 * blame. The tag reader is compared with recScanf on awkward input.
 */
#include "core/CObjectBuilder.h"

#include "EntityTestSupport.h"
#include "core/CRecordCursor.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Remembers the line its cursor starts on; makes a plain object unless told to fail.
class CProbeBuilder : public CObjectBuilder
{
  public:
    CProbeBuilder(const char* builderTag, bool succeed)
        : CObjectBuilder(builderTag), succeeds(succeed)
    {
    }

    CObjectHeader* build(const char* path, CRecordCursor* cursor) override
    {
        char word[64] = {};
        // The width of 63 leaves room for the terminator in the 64 bytes. The word is read before
        // the outcome is decided, so it is recorded for failing builds too.
        recScanf(*cursor, "%63s", word);
        nextWord = word;
        return succeeds ? new CObjectHeader(path) : nullptr;
    }

    bool succeeds;
    std::string nextWord;
};

// Fails the way an object whose part cannot be had fails: the part's loader notes the part.
class CPartBuilder : public CObjectBuilder
{
  public:
    CPartBuilder(const char* builderTag, const char* partFile, bool succeed)
        : CObjectBuilder(builderTag), part(partFile), succeeds(succeed)
    {
    }

    // A part ending in .stf is loaded through loadObject, so its own builder runs inside this one
    // and may note a failure deeper down; other parts are simply noted as failed. The result
    // depends on succeeds alone, which lets a build succeed although a part was noted.
    CObjectHeader* build(const char* path, CRecordCursor*) override
    {
        if (std::string(part).ends_with(".stf"))
        {
            CObjectHeader* inner = loadObject(part);
            if (inner != nullptr)
            {
                // The inner object is wanted just for the effect of loading it, so the reference
                // loadObject returned is given back at once.
                inner->release();
            }
        }
        else
        {
            noteFailedPart(part);
        }
        return succeeds ? new CObjectHeader(path) : nullptr;
    }

    // Just the pointer is stored, so the text must outlive the builder; the globals below pass
    // string literals.
    const char* part;
    bool succeeds;
};

CPartBuilder gTexturedBuilder("Textured_Object", "obbark.bmp", false);
// Loading its part runs gTexturedBuilder, which gives a failure two levels deep.
CPartBuilder gNestedBuilder("Nested_Object", "textured.stf", false);
CPartBuilder gToleratedBuilder("Tolerated_Object", "spare.bmp", true);

CProbeBuilder gCrateBuilder("Crate_Object", true);
CProbeBuilder gBrokenBuilder("Broken_Object", false);
// Globals in one file are constructed in the order they are defined, so gCrateBuilder registers
// before this one. If this one won the tag, loading crate.stf would give null.
CProbeBuilder gSecondCrateBuilder("Crate_Object", false); // the first one keeps the tag

class CObjectBuilderLoad : public CEntityFiles
{
};
} // namespace

TEST_F(CObjectBuilderLoad, BuildsWithTheBuilderTheFirstWordNames)
{
    // The blank lines and leading spaces must be skipped before the tag is read.
    files({{"crate.stf", "\n\n   Crate_Object  more words\nnext line\n"}});
    CObjectHeader* crate = loadObject("crate.stf");
    ASSERT_NE(crate, nullptr);
    EXPECT_STREQ(crate->name(), "crate.stf");
    EXPECT_EQ(gCrateBuilder.nextWord, "next"); // the rest of the first line is never seen
    EXPECT_TRUE(boxTexts().empty());
    crate->release();
}

TEST_F(CObjectBuilderLoad, ReportsEachFailureAndGoesOn)
{
    files({{"lower.stf", "crate_object\n"},
           {"empty.stf", ""},
           {"broken.stf", "Broken_Object\n"},
           {"crate.stf", "Crate_Object\n"},
           {"textured.stf", "Textured_Object\n"},
           {"nested.stf", "Nested_Object\n"},
           {"tolerated.stf", "Tolerated_Object\n"}});
    // An empty box text means that the load must succeed without a message. The order matters:
    // broken.stf comes again right after tolerated.stf, where a leftover note of spare.bmp would
    // show up in its message.
    const struct
    {
        const char* path;
        const char* box;
    } cases[] = {
        {"nowhere.stf", ": I can't find the object file nowhere.stf"},
        {"lower.stf", "Loader problem: Can't find builder for object tag \"crate_object\""},
        {"empty.stf", "Loader problem: Can't find builder for object tag \"\""},
        {"broken.stf", "Loader problem: Missing or damaged file \"broken.stf\"?"},
        // The file that failed is named, with the object that needed it.
        {"textured.stf",
         "Loader problem: Missing or damaged file \"obbark.bmp\"? (needed by \"textured.stf\")"},
        {"nested.stf",
         "Loader problem: Missing or damaged file \"obbark.bmp\"? (needed by \"textured.stf\")\n"
         "Loader problem: Missing or damaged file \"obbark.bmp\"? (needed by \"nested.stf\")"},
        // A part noted by a build that went on to succeed is not blamed later.
        {"tolerated.stf", ""},
        {"broken.stf", "Loader problem: Missing or damaged file \"broken.stf\"?"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Boxes pile up in the platform's interface, so without this a case would also see those
        // of the cases before it.
        platform.userInterface().clearMessageBoxes();
        CObjectHeader* object = loadObject(c.path);
        EXPECT_EQ(object == nullptr, c.box[0] != '\0');
        if (object != nullptr)
        {
            object->release();
        }
        std::string boxes;
        for (const std::string& box : boxTexts())
        {
            // Several boxes are joined by line breaks in the order shown, so the nested case
            // expects the inner object's message before the outer one's.
            boxes += (boxes.empty() ? "" : "\n") + box;
        }
        EXPECT_EQ(boxes, c.box);
    }
    // After the failures a good file must still load.
    CObjectHeader* crate = loadObject("crate.stf");
    EXPECT_NE(crate, nullptr);
    crate->release();
}

TEST(CObjectBuilder, RemakesItsTableAfterTheLastBuilderGoes)
{
    CObjectBuilder* first = CObjectBuilder::find("Crate_Object");
    EXPECT_EQ(first, &gCrateBuilder);
    {
        // The builder lives for this scope alone. Its destructor must take the tag out of the
        // table, or find() would return a dangling pointer, and the other builders must stay
        // findable.
        auto extra = std::make_unique<CObjectBuilder>("Extra_Object");
        EXPECT_EQ(CObjectBuilder::find("Extra_Object"), extra.get());
    }
    EXPECT_EQ(CObjectBuilder::find("Extra_Object"), nullptr);
    EXPECT_EQ(CObjectBuilder::find("Crate_Object"), &gCrateBuilder);
}

// The tag and the cursor after it are those recScanf's "%32s" gives, for every kind of first line.
TEST(CObjectBuilder, ReadsTheTagAsRecScanfDoes)
{
    // The two texts with a zero byte inside are given explicit lengths, since a plain literal
    // would end at that byte. The runs of 40 and 32 letters lie over and exactly at the tag limit,
    // and the 2000 letters make a very long first line.
    const std::string lines[] = {
        "Tank_Object\nrest",
        "  \t\r\nTank_Object  extra\nrest",
        "\x80\xFFTank\nrest",
        "Ta\x80nk\x7F\n",
        std::string(40, 'A') + "\nrest",
        std::string(32, 'B') + " C\n",
        "Tank\r\n",
        "Tank\vX\fY\n",
        "",
        "\n\n",
        "   ",
        "Tank",
        std::string("\0Tank\n", 6),
        std::string("Ta\0nk\nrest", 10),
        std::string(2000, 'x') + "\nrest",
    };
    for (const std::string& line : lines)
    {
        SCOPED_TRACE(line);
        const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
        // Two cursors over the same bytes let both readers start from the beginning, so the
        // distance each has moved can be compared as well as the tag.
        CRecordCursor scanned(bytes, line.size());
        CRecordCursor read(bytes, line.size());
        char expected[BUILDER_TAG_SIZE + 1] = {};
        char tag[BUILDER_TAG_SIZE + 1] = {};
        recScanf(scanned, "%32s", expected);
        readBuilderTag(read, tag);
        EXPECT_STREQ(tag, expected);
        // Equal tags are not enough: a builder reads on from this position, so a different one
        // would change what it sees.
        EXPECT_EQ(read.position - bytes, scanned.position - bytes);
    }
}
