/*
 * Runs the keyword tables over short texts and compares the codes they return. Keywords match in
 * any case, an opening brace gives 2, a closing one gives 1 and the end of the text gives 0. Other
 * words, numbers and comments are skipped, so the 2 after soundtype adds no code.
 */
#include "sound/SoundKeywords.h"

#include "core/CRecordCursor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(SoundKeywords, ReadTheirFilesKeywords)
{
    const struct
    {
        const KeywordTable& table;
        const char* text;
        std::vector<int32_t> codes;
    } cases[] = {
        {gSoundDataKeywords,
         "Sound_Data {\n SoundName: engine SOUNDVOLUME 80 soundtype 2 }\n"
         "Profanity_Data { } Poetry_Data",
         {SOUND_DATA, 2, SOUND_NAME, SOUND_VOLUME, SOUND_TYPE, 1, PROFANITY_DATA, 2, 1, POETRY_DATA,
          0}},
        {gSubtitleKeywords,
         "Color red // text in a comment\nACTOR Brannoc text \"hello\"",
         {SUBTITLE_COLOR, SUBTITLE_ACTOR, SUBTITLE_TEXT, 0}},
        {gSurfaceSoundKeywords,
         "Surface_Sound { Name Gravel Impact gravhit.wav }",
         {SURFACE_SOUND, 2, SURFACE_SOUND_NAME, 1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
        std::vector<int32_t> codes;
        do
        {
            // The closing 0 is stored as well, as the expected lists include it. The limit of 32
            // ends the loop if a reader never reports the end.
            codes.push_back(c.table.nextKeyword(cursor));
        } while (codes.back() != 0 && codes.size() < 32);
        EXPECT_EQ(codes, c.codes);
    }
}
