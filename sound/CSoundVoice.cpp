/*
 * Plays three kinds of sound through the audio driver that the voice pool wraps. For a voice in
 * START_PENDING, service() calls start(), which takes a sample or stream from the pool, hands over
 * the stored settings and begins playback; later service() calls notice the end and give the
 * resource back. The volume setters store their value first and pass it on only while there is
 * something to play it on, so start() can apply what was set earlier. Sample voices keep a pool id
 * instead of a driver handle, because the pool may pass their sample to another voice.
 */
#include "sound/CSoundVoice.h"

#include "core/CRecord.h"
#include "sound/CVoicePool.h"

#include <cstring>

namespace
{

bool poolActive() { return gVoicePool != nullptr && gVoicePool->active; }

// Needs a pool: callers get here only after poolActive(), a nonzero handle or a direct null test
// has shown that one exists.
CAudio& driver() { return gVoicePool->driver(); }

} // namespace

CSoundVoice::CSoundVoice(const char* soundName, bool loadSample)
{
    if (soundName != nullptr)
    {
        // The name array is zero-filled and one byte longer than NAME_LENGTH, so a longer name is
        // cut to 31 characters and still ends in a null.
        std::strncpy(name, soundName, NAME_LENGTH);
    }
    if (loadSample && name[0] != '\0')
    {
        sampleData = loadRecord(name, &sampleSize);
    }
}

CSoundVoice::~CSoundVoice()
{
    // Only a successful load is paired with a release; streams and missing files leave sampleData
    // null.
    if (sampleData != nullptr)
    {
        releaseRecord(name);
    }
}

AudioSample CSampleVoice::handle() const
{
    // Looked up afresh for every use, since the id may have lost its sample to a higher priority;
    // 0 then makes the callers skip the driver.
    return gVoicePool != nullptr ? gVoicePool->sampleHandle(id) : 0;
}

void CSampleVoice::setPosition(const CVector3&) {}

void CSampleVoice::setVolume(int32_t newVolume)
{
    volume = newVolume;
    if (const AudioSample sample = handle())
    {
        driver().setSampleVolume(sample, volume);
    }
}

void CSampleVoice::setDistances(int32_t, int32_t) {}

void CSampleVoice::setRate(int32_t percent)
{
    rate = percent;
    if (const AudioSample sample = handle())
    {
        // With a native rate of 22050, 50 percent gives 50 * 22050 / 100 = 11025; dividing last
        // keeps the integer arithmetic from losing the fraction early.
        driver().setSamplePlaybackRate(sample, rate * nativeRate / 100);
    }
}

void CSampleVoice::stop()
{
    if (!poolActive())
    {
        return;
    }
    state = STOPPED;
    if (id != -1)
    {
        gVoicePool->freeSample(id);
        id = -1;
    }
}

void CSampleVoice::pause(bool on)
{
    const AudioSample sample = handle();
    if (sample == 0)
    {
        return;
    }
    const AudioStatus status = driver().sampleStatus(sample);
    // The driver's status decides, not the state field, so pausing twice or resuming a voice that
    // is not halted changes nothing.
    if (on && status == AudioStatus::PLAYING)
    {
        state = PAUSED;
        driver().stopSample(sample);
    }
    else if (!on && status == AudioStatus::STOPPED)
    {
        state = PLAYING;
        driver().resumeSample(sample);
    }
}

void CSampleVoice::service()
{
    if (state == START_PENDING)
    {
        // When no sample or file is available start() sets STOPPED, which ends the attempts; with
        // the pool inactive it leaves START_PENDING, so the next call tries again.
        if (start())
        {
            state = PLAYING;
        }
        return;
    }
    const AudioSample sample = handle();
    // Handle 0 covers a sample lost to another voice as well as none at all. A paused sample
    // reports STOPPED rather than DONE, so it is kept.
    if (sample == 0 || driver().sampleStatus(sample) == AudioStatus::DONE)
    {
        state = STOPPED;
        if (gVoicePool != nullptr)
        {
            // Needed for a lost id too: the pool keeps it reserved until its voice frees it.
            gVoicePool->freeSample(id);
        }
        id = -1;
    }
}

bool CSampleVoice::start()
{
    if (!poolActive())
    {
        return false;
    }
    if (handle() != 0 && isLooping())
    {
        return true; // already looping: keep playing
    }
    // Give back whatever the voice holds, a lost id included, before taking a new one.
    gVoicePool->freeSample(id);
    id = gVoicePool->allocSample(priority);
    if (id == -1)
    {
        state = STOPPED;
        return false;
    }
    state = PLAYING;
    if (sampleData == nullptr)
    {
        gVoicePool->freeSample(id);
        id = -1;
        state = STOPPED;
        return false;
    }
    CAudio& audio = driver();
    const AudioSample sample = handle();
    // The driver sample may have played another sound before, so it is reset before it gets a file
    // and settings.
    audio.initSample(sample);
    audio.setSampleFile(sample, sampleData, sampleSize);
    // Read only once the file is set, because the rate comes from it and the percentage below
    // needs it.
    nativeRate = audio.samplePlaybackRate(sample);
    audio.setSampleVolume(sample, volume);
    if (rate != 0)
    {
        audio.setSamplePlaybackRate(sample, rate * nativeRate / 100);
    }
    if (isLooping())
    {
        audio.setSampleLoopCount(sample, 0);
    }
    audio.startSample(sample);
    return true;
}

AudioSample3D CSample3DVoice::handle() const
{
    return gVoicePool != nullptr ? gVoicePool->sample3DHandle(id) : 0;
}

void CSample3DVoice::passDistances(AudioSample3D sample) const
{
    const float farValue = static_cast<float>(farDistance);
    const float nearValue = static_cast<float>(nearDistance);
    // One near and far pair fills both halves of the call: with the defaults the driver receives
    // 100, 15, 100, 15.
    driver().set3DSampleDistances(sample, farValue, nearValue, farValue, nearValue);
}

void CSample3DVoice::passPosition(AudioSample3D sample) const
{
    // The driver's x axis points the other way.
    driver().set3DSamplePosition(sample, {-position.x, position.y, position.z});
}

void CSample3DVoice::setPosition(const CVector3& newPosition)
{
    position = newPosition;
    if (const AudioSample3D sample = handle())
    {
        passPosition(sample);
    }
}

void CSample3DVoice::setVolume(int32_t newVolume)
{
    volume = newVolume;
    if (const AudioSample3D sample = handle())
    {
        driver().set3DSampleVolume(sample, volume);
    }
}

void CSample3DVoice::setDistances(int32_t newNear, int32_t newFar)
{
    nearDistance = newNear;
    farDistance = newFar;
    if (const AudioSample3D sample = handle())
    {
        passDistances(sample);
    }
}

void CSample3DVoice::setRate(int32_t percent)
{
    rate = percent;
    if (const AudioSample3D sample = handle())
    {
        driver().set3DSamplePlaybackRate(sample, rate * nativeRate / 100);
    }
}

void CSample3DVoice::stop()
{
    if (!poolActive())
    {
        return;
    }
    state = STOPPED;
    if (id != -1)
    {
        gVoicePool->free3DSample(id);
        id = -1;
    }
}

void CSample3DVoice::pause(bool on)
{
    const AudioSample3D sample = handle();
    if (sample == 0)
    {
        return;
    }
    const AudioStatus status = driver().sample3DStatus(sample);
    if (on && status == AudioStatus::PLAYING)
    {
        state = PAUSED;
        driver().stop3DSample(sample);
    }
    else if (!on && status == AudioStatus::STOPPED)
    {
        state = PLAYING;
        driver().resume3DSample(sample);
    }
}

void CSample3DVoice::service()
{
    if (state == START_PENDING)
    {
        if (start())
        {
            state = PLAYING;
        }
        return;
    }
    const AudioSample3D sample = handle();
    if (sample == 0 || driver().sample3DStatus(sample) == AudioStatus::DONE)
    {
        state = STOPPED;
        if (gVoicePool != nullptr)
        {
            gVoicePool->free3DSample(id);
        }
        id = -1;
    }
}

bool CSample3DVoice::start()
{
    if (!poolActive())
    {
        return false;
    }
    if (handle() != 0 && isLooping())
    {
        return true;
    }
    gVoicePool->free3DSample(id);
    id = gVoicePool->alloc3DSample(priority);
    if (id == -1)
    {
        state = STOPPED;
        return false;
    }
    if (sampleData == nullptr)
    {
        gVoicePool->free3DSample(id);
        id = -1;
        state = STOPPED;
        return false;
    }
    state = PLAYING;
    CAudio& audio = driver();
    const AudioSample3D sample = handle();
    audio.set3DSampleFile(sample, sampleData, sampleSize);
    nativeRate = audio.sample3DPlaybackRate(sample);
    audio.set3DSampleVolume(sample, volume);
    if (farDistance != 0)
    {
        passDistances(sample);
    }
    if (rate != 0)
    {
        audio.set3DSamplePlaybackRate(sample, rate * nativeRate / 100);
    }
    // The position has to be in place before playback, or the sound could begin wherever the
    // driver sample was last put.
    passPosition(sample);
    if (isLooping())
    {
        audio.set3DSampleLoopCount(sample, 0);
    }
    audio.start3DSample(sample);
    return true;
}

void CStreamVoice::setPosition(const CVector3&) {}

void CStreamVoice::setVolume(int32_t newVolume)
{
    volume = newVolume;
    if (stream != 0 && gVoicePool != nullptr)
    {
        driver().setStreamVolume(stream, volume);
    }
}

void CStreamVoice::setDistances(int32_t, int32_t) {}

void CStreamVoice::setRate(int32_t) {}

void CStreamVoice::stop()
{
    if (!poolActive())
    {
        return;
    }
    state = STOPPED;
    if (stream != 0)
    {
        gVoicePool->closeStream(stream);
        stream = 0;
    }
}

void CStreamVoice::pause(bool on)
{
    if (stream == 0 || gVoicePool == nullptr)
    {
        return;
    }
    const AudioStatus status = driver().streamStatus(stream);
    if (on && status == AudioStatus::PLAYING)
    {
        state = PAUSED;
        driver().pauseStream(stream, true);
    }
    else if (!on && status == AudioStatus::STOPPED)
    {
        state = PLAYING;
        driver().pauseStream(stream, false);
    }
}

void CStreamVoice::service()
{
    if (state == START_PENDING)
    {
        if (start())
        {
            state = PLAYING;
        }
        return;
    }
    // A voice with no stream keeps its state here, unlike the sample voices, since the pool does
    // not take streams away for a higher priority.
    if (stream != 0 && gVoicePool != nullptr && driver().streamStatus(stream) == AudioStatus::DONE)
    {
        state = STOPPED;
        gVoicePool->closeStream(stream);
        stream = 0;
    }
}

bool CStreamVoice::start()
{
    if (!poolActive())
    {
        return false;
    }
    // A stream the voice already holds stays its own, so that stopping it still closes it.
    const AudioStream opened = gVoicePool->openStream(name);
    // The pool opens one stream at a time, so this also fails while another voice's stream is
    // open; the voice is then stopped and does not retry.
    if (opened == 0)
    {
        state = STOPPED;
        return false;
    }
    stream = opened;
    state = PLAYING;
    CAudio& audio = driver();
    nativeRate = audio.streamPlaybackRate(stream);
    audio.setStreamVolume(stream, volume);
    if (rate != 0)
    {
        audio.setStreamPlaybackRate(stream, rate * nativeRate / 100);
    }
    if (isLooping())
    {
        audio.setStreamLoopCount(stream, 0);
    }
    audio.startStream(stream);
    return true;
}
