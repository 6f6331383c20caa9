/*
 * Checks the exchange functions that carry values between the text of a dialog field and a
 * variable, then a whole modal dialog built on them. The name argument picks the direction: null
 * writes the value into the field, while a name reads the text, checks its range and appears in
 * the message box when the entry is refused. Dialog answers are queued beforehand on the headless
 * user interface, which also records the boxes and dialogs shown. The tests read the outcome from
 * those records.
 */
#include "editor/CDialogObject.h"

#include "platform/headless/CHeadlessPlatform.h"

#include <gtest/gtest.h>

namespace
{

DialogField editField(int controlId, const char* label, const char* text = "")
{
    DialogField field;
    field.controlId = controlId;
    field.label = label;
    field.text = text;
    return field;
}

ScriptedDialog pressed(bool ok, const std::map<int, std::string>& texts)
{
    ScriptedDialog dialog;
    dialog.ok = ok;
    dialog.texts = texts;
    return dialog;
}

struct CDialogTest : testing::Test
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CHeadlessUserInterface& ui = platform.userInterface();

    // Also checks that each box has an empty caption, so a test that calls this covers captions as
    // well as texts.
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : ui.messageBoxes())
        {
            EXPECT_EQ(box.caption, "");
            texts.push_back(box.text);
        }
        return texts;
    }
};

// A dialog editing one byte and one bounded float.
class CColourDialog : public CDialogObject
{
  public:
    int templateId() const override { return 119; }
    // Fills the fields from the members first, then attaches validators. These capture this, so
    // the dialog object must outlive the description.
    void describe(DialogDescription& dialog) override
    {
        dialog.title = "Colour";
        dialog.fields = {editField(1001, "Red"), editField(1002, "Intensity")};
        exchangeDlgByte(dialog.fields[0], nullptr, &red);
        exchangeDlgFloat(dialog.fields[1], nullptr, &intensity, nullptr, nullptr);
        dialog.fields[0].validator = [this](DialogField& field)
        {
            // A local copy takes the parsed number, so checking an entry leaves red alone; accept
            // is what stores it. The validator passes on only whether the entry was good, along
            // with any corrected text and message box.
            int32_t value = red;
            return exchangeDlgByte(field, "Red", &value) != 0;
        };
        dialog.fields[1].validator = [this](DialogField& field)
        {
            float value = intensity;
            const float low = 0.0f;
            const float high = 1.0f;
            return exchangeDlgFloat(field, "Intensity", &value, &low, &high) != 0;
        };
    }
    // Looks fields up by control id and dereferences the result, so the ids must match those given
    // in describe. The bounds must match the validator's too, or an entry that passed there could
    // be refused here.
    void accept(DialogDescription& dialog) override
    {
        exchangeDlgByte(*dialog.field(1001), "Red", &red);
        const float low = 0.0f;
        const float high = 1.0f;
        exchangeDlgFloat(*dialog.field(1002), "Intensity", &intensity, &low, &high);
    }

    int32_t red = 10;
    float intensity = 0.5f;
};

} // namespace

TEST_F(CDialogTest, ByteFieldsAcceptZeroTo255AndCorrectTheRest)
{
    // Text without a number counts as 0 and is accepted, and accepted text stays as typed, leading
    // space included. A refused entry leaves the variable at 7 but replaces the text with the
    // nearer bound, even for a number too long for an integer: 256 becomes "255", -1 becomes "0".
    const struct
    {
        const char* typed;
        int32_t result;
        int32_t value;
        const char* shown;
    } cases[] = {
        {"255", 1, 255, "255"}, {" 0", 1, 0, " 0"}, {"abc", 1, 0, "abc"},
        {"256", 0, 7, "255"},   {"-1", 0, 7, "0"},  {"99999999999999999999", 0, 7, "255"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ui.clearMessageBoxes();
        DialogField field = editField(1, "Red", c.typed);
        int32_t value = 7;
        EXPECT_EQ(exchangeDlgByte(field, "Red", &value), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(field.text, c.shown);
        const std::vector<std::string> expected =
            c.result == 1
                ? std::vector<std::string>{}
                : std::vector<std::string>{"Please enter a number between 0 and 255 for Red"};
        EXPECT_EQ(boxTexts(), expected);
    }
}

TEST_F(CDialogTest, RealFieldsExplainTheirBounds)
{
    const float low = 0.0f;
    const float high = 1.0f;
    // The message has three forms: both bounds, minimum only and maximum only. Bounds are
    // inclusive, so 1.0 and 0 pass and keep their typed form, while a corrected text is written
    // with three decimals. With both bounds given, 1.5 and -5 bring the same message but are
    // corrected to different ends.
    const struct
    {
        const char* typed;
        const float* minimum;
        const float* maximum;
        int32_t result;
        float value;
        const char* shown;
        const char* message;
    } cases[] = {
        {"1.5", &low, &high, 0, 9.0f, "1.000",
         "The minumum value for Fog is 0.000.  The mamimum is 1.000.  Please adjust Fog"},
        {"-2", &low, nullptr, 0, 9.0f, "0.000",
         "0.000 is the minimum value for Fog.  Please adjust Fog"},
        {"3", nullptr, &high, 0, 9.0f, "1.000",
         "1.000 is the maximum value for Fog.  Please adjust Fog"},
        {"-5", &low, &high, 0, 9.0f, "0.000",
         "The minumum value for Fog is 0.000.  The mamimum is 1.000.  Please adjust Fog"},
        {"1.0", &low, &high, 1, 1.0f, "1.0", nullptr},
        {"0", &low, &high, 1, 0.0f, "0", nullptr},
        {"junk", nullptr, nullptr, 1, 0.0f, "junk", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ui.clearMessageBoxes();
        DialogField field = editField(1, "Fog", c.typed);
        float value = 9.0f;
        EXPECT_EQ(exchangeDlgFloat(field, "Fog", &value, c.minimum, c.maximum), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(field.text, c.shown);
        EXPECT_EQ(boxTexts(), c.message != nullptr ? std::vector<std::string>{c.message}
                                                   : std::vector<std::string>{});

        // The double version must agree in result and text. It runs after the boxes have been
        // compared, since a refusal here adds a box of its own; the next round clears it. The 0.0
        // fallbacks are never passed on, because a missing bound goes in as null.
        double wide = 9.0;
        const double wideLow = c.minimum != nullptr ? *c.minimum : 0.0;
        const double wideHigh = c.maximum != nullptr ? *c.maximum : 0.0;
        DialogField twin = editField(1, "Fog", c.typed);
        EXPECT_EQ(exchangeDlgDouble(twin, "Fog", &wide, c.minimum != nullptr ? &wideLow : nullptr,
                                    c.maximum != nullptr ? &wideHigh : nullptr),
                  c.result);
        EXPECT_EQ(twin.text, c.shown);
    }
}

TEST_F(CDialogTest, WritesNumbersIntoFieldsAndIgnoresNullValues)
{
    DialogField field;
    float half = 0.5f;
    EXPECT_EQ(exchangeDlgFloat(field, nullptr, &half, nullptr, nullptr), 1);
    EXPECT_EQ(field.text, "0.500");
    // A null variable gives 0 like a refused entry, but without a message box.
    EXPECT_EQ(exchangeDlgByte(field, "Red", nullptr), 0);
    EXPECT_EQ(exchangeDlgDouble(field, "Fog", nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(ui.messageBoxes().empty());
}

// A refused entry keeps the dialog open; the next OK with a good entry ends it.
TEST_F(CDialogTest, ModalDialogsCopyBackOnlyOnOk)
{
    CColourDialog dialog;
    // One runModal uses up both answers: 300 is refused with a box and the dialog stays open, then
    // 42 and 0.25 are accepted.
    ui.queueDialog(pressed(true, {{1001, "300"}}));
    ui.queueDialog(pressed(true, {{1001, "42"}, {1002, "0.25"}}));
    EXPECT_EQ(dialog.runModal(), 1);
    EXPECT_EQ(dialog.red, 42);
    EXPECT_EQ(dialog.intensity, 0.25f);
    EXPECT_EQ(boxTexts(),
              std::vector<std::string>{"Please enter a number between 0 and 255 for Red"});

    ui.queueDialog(pressed(false, {{1001, "7"}}));
    EXPECT_EQ(dialog.runModal(), 0);
    EXPECT_EQ(dialog.red, 42);
    EXPECT_EQ(dialog.runModal(), 0); // nothing scripted: cancelled
    // Three runs leave three records, although the first run took two answers. Its record holds
    // the final text, 42, and not the refused 300.
    ASSERT_EQ(ui.dialogs().size(), 3u);
    EXPECT_EQ(ui.dialogs()[0].templateId, 119);
    EXPECT_EQ(ui.dialogs()[0].fields[0].text, "42");
}
