/*
 * Binds the spellings found in three kinds of sound text file to the ids of SoundKeywords.h, one
 * table per kind.
 */
#include "sound/SoundKeywords.h"

namespace
{

// The row with the null name closes the list, so a new keyword goes above it.
const KeywordEntry SOUND_DATA_ENTRIES[] = {
    {"}", 1},
    {"{", 2},
    {"Sound_Data", SOUND_DATA},
    {"Profanity_Data", PROFANITY_DATA},
    {"Poetry_Data", POETRY_DATA},
    {"SoundName", SOUND_NAME},
    {"SoundVolume", SOUND_VOLUME},
    {"SoundType", SOUND_TYPE},
    {nullptr, 0},
};

const KeywordEntry SUBTITLE_ENTRIES[] = {
    {"}", 1},
    {"{", 2},
    {"color", SUBTITLE_COLOR},
    {"actor", SUBTITLE_ACTOR},
    {"text", SUBTITLE_TEXT},
    {nullptr, 0},
};

const KeywordEntry SURFACE_SOUND_ENTRIES[] = {
    {"}", 1},     {"{", 2}, {"Surface_Sound", SURFACE_SOUND}, {"Name", SURFACE_SOUND_NAME},
    {nullptr, 0},
};

} // namespace

// Built from the arrays above, which therefore stand earlier in the file.
const KeywordTable gSoundDataKeywords(SOUND_DATA_ENTRIES);
const KeywordTable gSubtitleKeywords(SUBTITLE_ENTRIES);
const KeywordTable gSurfaceSoundKeywords(SURFACE_SOUND_ENTRIES);
