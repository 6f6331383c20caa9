/*
 * Queues voices on a channel up to its capacity, takes them off again when they are stopped, and
 * keeps count equal to the length of the borrowed list.
 */
#include "sound/CSoundChannel.h"

#include "sound/CSoundVoice.h"

namespace
{

// Leaves the list's cursor on the first node holding the voice; false when none does.
bool findVoice(CPtrList<CSoundVoice>& voices, const CSoundVoice* voice)
{
    for (CSoundVoice* item = voices.first(); item != nullptr; item = voices.next())
    {
        if (item == voice)
        {
            return true;
        }
    }
    return false;
}

} // namespace

bool CSoundChannel::start(CSoundVoice* voice)
{
    if (voice == nullptr || count == capacity)
    {
        return false;
    }
    // Copied at the start, so a later change of the channel's priority does not alter how
    // startInstance() ranks this voice.
    voice->priority = priority;
    voice->state = CSoundVoice::START_PENDING;
    voices.append(voice);
    ++count;
    return true;
}

void CSoundChannel::stop(CSoundVoice* voice)
{
    if (voice == nullptr)
    {
        return;
    }
    voice->stop();
    while (findVoice(voices, voice))
    {
        voices.removeCurrent();
    }
    // Recounted rather than decremented, because the loop above may have removed no node or
    // several.
    count = 0;
    for (CSoundVoice* item = voices.first(); item != nullptr; item = voices.next())
    {
        ++count;
    }
}

void CSoundChannel::stopAll()
{
    for (CSoundVoice* item = voices.first(); item != nullptr; item = voices.next())
    {
        item->stop();
    }
    voices.removeAll();
    count = 0;
}

void CSoundChannel::setVolume(CSoundVoice* voice, int32_t v) const
{
    const int32_t masterVolume = master != nullptr ? *master : 100;
    // Multiplying before dividing keeps precision: 40 at 50 and 90 percent gives 180000 / 10000 =
    // 18.
    voice->setVolume(v * volume * masterVolume / 10000);
}
