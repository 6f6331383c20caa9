/*
 * Numbers the keywords from 3, because 1 and 2 are the braces in all three tables; the enums
 * overlap, so an id means something only together with its table.
 */
#pragma once

#include "core/KeywordTable.h"

// The keywords of the sound-data, subtitle and surface-sound files ("}" 1, "{" 2, default 0).
enum SoundDataKeyword : int32_t
{
    SOUND_DATA = 3,
    PROFANITY_DATA = 4,
    POETRY_DATA = 5,
    SOUND_NAME = 6,
    SOUND_VOLUME = 7,
    SOUND_TYPE = 8,
};

enum SubtitleKeyword : int32_t
{
    SUBTITLE_COLOR = 3,
    SUBTITLE_ACTOR = 4,
    SUBTITLE_TEXT = 5,
};

enum SurfaceSoundKeyword : int32_t
{
    SURFACE_SOUND = 3,
    SURFACE_SOUND_NAME = 4,
};

extern const KeywordTable gSoundDataKeywords;
extern const KeywordTable gSubtitleKeywords;
extern const KeywordTable gSurfaceSoundKeywords;
