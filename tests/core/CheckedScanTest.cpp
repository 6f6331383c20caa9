#include "core/CheckedScan.h"

#include "core/CRecordCursor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
const std::string INTEGERS = ": the field holds numbers from -2147483648 to 2147483647";
const std::string FLOATS = ": the field holds numbers from -3.40282e+38 to 3.40282e+38";

// The text as a record named "unit.stf", its cursor past the first line.
struct CUnitRecord
{
    explicit CUnitRecord(std::string bytes)
        : text(std::move(bytes)), reading("unit.stf", data(), text.size())
    {
    }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(text.data()); }
    CRecordCursor cursor() const
    {
        CRecordCursor at(data(), text.size());
        recSkipLine(at);
        return at;
    }

    const std::string text;
    const CRecordInReading reading;
};
} // namespace

// A number its field cannot hold is refused with its file, line, field and text, and converts
// nothing; every other text reads as the scan reads it, sure numbers and the scan's own readings
// of other text (a fraction cut by %d, a word that is no number) alike.
TEST(CheckedScan, RefusesOnlyNumbersTheirFieldsCannotHold)
{
    const struct
    {
        const char* line;
        const char* format;
        int result; // of the scan, 0 when refused
        const char* refusal;
    } cases[] = {
        {"Hit_Points = nan", " = %d", 0, "unit.stf:2: Hit_Points nan is out of range"},
        {"Hit_Points = -INF", " = %d", 0, "unit.stf:2: Hit_Points -INF is out of range"},
        {"Hit_Points = 99999999999", " = %d", 0,
         "unit.stf:2: Hit_Points 99999999999 is out of range"},
        {"Hit_Points = -2147483649", " = %d", 0,
         "unit.stf:2: Hit_Points -2147483649 is out of range"},
        {"Hit_Points = 0x100000000", " = %i", 0,
         "unit.stf:2: Hit_Points 0x100000000 is out of range"},
        {"Hit_Points = 1e999", " = %f", 0, "unit.stf:2: Hit_Points 1e999 is out of range"},
        {"Hit_Points = nan(7)", " = %f", 0, "unit.stf:2: Hit_Points nan is out of range"},
        {"Hit_Points = 1, inf, 3", " = %f, %f, %f", 0, "unit.stf:2: Hit_Points inf is out of"},
        {"Hit_Points = 2147483647", " = %d", 1, ""},
        {"Hit_Points = -2147483648", " = %i", 1, ""},
        {"Hit_Points = 0x7fffffff", " = %i", 1, ""},
        {"Hit_Points = 12.9", " = %d", 1, ""},
        {"Hit_Points = 3e99", " = %d", 1, ""},
        {"Hit_Points = 3.4e38", " = %f", 1, ""},
        {"Hit_Points = 1e-60", " = %f", 1, ""},
        {"Hit_Points = many", " = %d", 0, ""},
        {"Hit_Points = 1, x, inf", " = %f, %f, %f", 1, ""}, // the scan stops before the inf
        {"Hit_Points nan", " = %d", 0, ""},                 // nor does it reach the number
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        const CUnitRecord record(std::string("Unit_Object\n") + c.line + "\nnext\n");
        CRecordCursor cursor = record.cursor();
        CRecordCursor plain = cursor;
        recScanf(plain, "%*s");
        const std::string format = std::string("%*s") + c.format;
        const CValueRefusals refusals;
        int integer = 0;
        float numbers[3] = {};
        const bool floats = std::string(c.format).find('f') != std::string::npos;
        const int result = floats ? recScanfChecked(cursor, "Hit_Points", format.c_str(),
                                                    &numbers[0], &numbers[1], &numbers[2])
                                  : recScanfChecked(cursor, "Hit_Points", format.c_str(), &integer);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(refusals.first().substr(0, std::strlen(c.refusal)), c.refusal);
        EXPECT_EQ(cursor.position, plain.position); // the line is passed over either way
    }
}

// The messages name the range of the field's type; a field named by nothing takes the line's
// first word; a refusal outside every record in reading has no place.
TEST(CheckedScan, NamesTheFieldAndItsRange)
{
    const CUnitRecord record("Unit_Object\n  Files = nan\nPoints = 4294967296\n");
    CRecordCursor cursor = record.cursor();
    char word[32];
    float number = 0.0f;
    int integer = 0;
    {
        const CValueRefusals refusals;
        EXPECT_EQ(recScanf2Checked(cursor, nullptr, "%31s = %f", word, &number), 0);
        EXPECT_EQ(refusals.first(), "unit.stf:2: Files nan is out of range" + FLOATS);
    }
    {
        const CValueRefusals refusals;
        EXPECT_EQ(recScanfChecked(cursor, "Damages", "%31s = %i", word, &integer), 0);
        EXPECT_EQ(refusals.first(), "unit.stf:3: Damages 4294967296 is out of range" + INTEGERS);
    }
    const CValueRefusals refusals;
    const std::string loose = "= nan\n";
    CRecordCursor outside(reinterpret_cast<const uint8_t*>(loose.data()), loose.size());
    EXPECT_EQ(recScanfChecked(outside, "Weight", "= %f", &number), 0);
    EXPECT_EQ(refusals.first(), "Weight nan is out of range" + FLOATS);
}

// The innermost keeper keeps the first refusal made while it lives; every refusal is counted.
TEST(CheckedScan, KeepsTheFirstRefusalInTheInnermostKeeper)
{
    const CUnitRecord record("Unit_Object\nline two\nline three\n");
    const uint64_t before = valueRefusalCount();
    const CValueRefusals outer;
    refuseValue(record.data() + 12, "first");
    {
        const CValueRefusals inner;
        refuseValue(record.data() + 21, "second");
        refuseValue(record.data() + 12, "third");
        EXPECT_EQ(inner.first(), "unit.stf:3: second");
    }
    EXPECT_EQ(outer.first(), "unit.stf:2: first");
    EXPECT_EQ(valueRefusalCount(), before + 3);
}

TEST(CheckedScan, RefusesTheNameOfTheFileInReading)
{
    const CUnitRecord record("Unit_Object\nChassis = UNIT.STF\n");
    const CRecordInReading chassis("data/chassis.cdf", record.data() + 12, 8);
    const CValueRefusals refusals;
    EXPECT_FALSE(refuseOwnName(record.data() + 30, "Chassis", "chassis.cdf"));
    EXPECT_TRUE(refuseOwnName(record.data() + 30, "Chassis", "unit.stf"));
    EXPECT_TRUE(refuseOwnName(record.data() + 14, "Chassis", "CHASSIS.CDF"));
    EXPECT_EQ(refusals.first(), "unit.stf:2: Chassis unit.stf names the file it stands in");
}
