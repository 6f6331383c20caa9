#pragma once

#include <cstring>

// The sound a mission attaches to one object ("Sticky_Sound:" line): a short name and three
// numbers.
struct CStickySoundRecord
{
    static constexpr size_t MAX_NAME = 12; // characters

    // A name longer than 12 characters leaves the name empty.
    CStickySoundRecord(const char* soundName,
                       double firstValue,
                       double secondValue,
                       double thirdValue)
        : first(firstValue), second(secondValue), third(thirdValue)
    {
        if (std::strlen(soundName) <= MAX_NAME)
        {
            std::strcpy(name, soundName);
        }
    }

    char name[16] = {};
    double first;
    double second;
    double third;
};
