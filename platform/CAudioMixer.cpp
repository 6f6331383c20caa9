/*
 * Lends numbered voices from three fixed pools (plain samples, 3D samples and streams) and sums
 * the playing ones into stereo output. A sound is loaded into a lent voice and started; mix() then
 * moves it along, with gains() giving its left and right factors and mixVoice() stepping its
 * cursor. The control calls and mix() share the pools and the listener, so each holds m_mutex
 * while it touches them. A handle that is out of range or not lent is ignored, or answered with 0,
 * false or FREE.
 */
#include "platform/CAudioMixer.h"

#include "platform/Files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

using Lock = std::lock_guard<std::mutex>;

const char* statusName(AudioStatus status)
{
    switch (status)
    {
    case AudioStatus::FREE:
        return "free";
    case AudioStatus::DONE:
        return "done";
    case AudioStatus::PLAYING:
        return "playing";
    case AudioStatus::STOPPED:
        return "stopped";
    }
    return "?";
}

// The order of the arguments matters: swapping them negates the result, which in gains() would
// exchange left and right.
AudioVector cross(const AudioVector& a, const AudioVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The file's bytes, or false when it cannot be read or is larger than the limit.
bool readWholeFile(const std::string& path, size_t limit, FileBytes& bytes)
{
    FILE* file = openFile(path, "rb");
    if (file == nullptr)
    {
        return false;
    }
    bool read = std::fseek(file, 0, SEEK_END) == 0;
    const long size = read ? std::ftell(file) : -1;
    // The sign is tested before the cast, since a failed ftell gives -1, and the limit before the
    // buffer is sized, so an oversized file costs no memory.
    read = size >= 0 && static_cast<unsigned long>(size) <= limit &&
           std::fseek(file, 0, SEEK_SET) == 0;
    if (read)
    {
        bytes.resize(static_cast<size_t>(size));
        // An empty file passes here, as 0 bytes wanted equals 0 bytes read; a short read fails.
        read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return read;
}

} // namespace

// The rate must not be 0, because mixVoice() divides by it.
CAudioMixer::CAudioMixer(uint32_t outputRate) : m_outputRate(outputRate) {}

// Formats one line for trace(), cut to 511 characters when longer. Callers hold m_mutex at this
// point, so an override of trace() must not call back into a locking method: std::mutex is not
// recursive.
void CAudioMixer::note(const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    trace(line);
}

// Handle 1 is index 0. The range is tested before the array is read, and the lent flag turns a
// released handle into null. The pointer may be used only while the caller holds m_mutex.
CAudioMixer::Voice* CAudioMixer::sample(AudioSample handle)
{
    return handle >= 1 && handle <= MAX_SAMPLES && m_samples[handle - 1].lent
               ? &m_samples[handle - 1]
               : nullptr;
}

// Each pool numbers its handles from 1, so one number can name a sample, a 3D sample and a stream
// at once; a handle must go to the lookup of its own pool.
CAudioMixer::Voice* CAudioMixer::sample3D(AudioSample3D handle)
{
    return handle >= 1 && handle <= MAX_3D_SAMPLES && m_samples3D[handle - 1].lent
               ? &m_samples3D[handle - 1]
               : nullptr;
}

CAudioMixer::Voice* CAudioMixer::stream(AudioStream handle)
{
    return handle >= 1 && handle <= MAX_STREAMS && m_streams[handle - 1].lent
               ? &m_streams[handle - 1]
               : nullptr;
}

// Takes the lowest slot not lent, so released numbers are used again: with 1 and 3 lent, the next
// handle is 2. A full pool gives 0, which the lookups reject.
template <size_t N> uint32_t CAudioMixer::lend(std::array<Voice, N>& voices, bool positional)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (!voices[i].lent)
        {
            reset(voices[i], positional);
            voices[i].lent = true;
            return static_cast<uint32_t>(i + 1);
        }
    }
    return 0;
}

// Drops the sound and puts every setting back to its default, but keeps the voice lent. The status
// becomes DONE because FREE is the answer for handles that are not lent.
void CAudioMixer::reset(Voice& voice, bool positional)
{
    voice = Voice{};
    voice.lent = true;
    voice.positional = positional;
    voice.status = AudioStatus::DONE;
}

// Ends whatever the voice was playing, then decodes the new image. Volume, pan, loop count and
// position survive, but the rate is overwritten with the file's own, so a custom rate has to be
// set after loading.
bool CAudioMixer::load(Voice& voice, const uint8_t* image, size_t size)
{
    std::string error;
    voice.status = AudioStatus::DONE;
    voice.cursor = 0.0;
    if (!readWav(image, size, voice.sound, error))
    {
        // Whatever a failed read left behind is replaced by a default sound, and rate 0 reports
        // that nothing is loaded.
        voice.sound = CWavSound{};
        voice.rate = 0;
        return false;
    }
    voice.rate = static_cast<int32_t>(voice.sound.sampleRate);
    return true;
}

// Rewinds and refills the loop counter even when the voice is already playing or stopped. A sound
// without frames goes straight to DONE, so mixVoice() never wraps its cursor by a length of 0.
void CAudioMixer::start(Voice& voice)
{
    voice.cursor = 0.0;
    voice.loopsLeft = voice.loopCount;
    voice.status = voice.sound.frameCount() != 0 ? AudioStatus::PLAYING : AudioStatus::DONE;
}

void CAudioMixer::setRate(Voice& voice, int32_t rate)
{
    // The lower bound of 1 keeps the cursor moving; at 0 a playing voice would stay on one frame
    // and never finish.
    voice.rate = std::clamp<int32_t>(rate, 1, 4 * CWavSound::MAX_RATE);
}

AudioSample CAudioMixer::allocateSample()
{
    const Lock lock(m_mutex);
    const AudioSample handle = lend(m_samples, false);
    note("allocateSample -> %u", handle);
    return handle;
}

// Overwriting the slot clears the lent flag and drops the decoded sound. The lock keeps mix() from
// reading that sound meanwhile.
void CAudioMixer::releaseSample(AudioSample handle)
{
    const Lock lock(m_mutex);
    note("releaseSample %u", handle);
    if (Voice* voice = sample(handle))
    {
        *voice = Voice{};
    }
}

void CAudioMixer::initSample(AudioSample handle)
{
    const Lock lock(m_mutex);
    note("initSample %u", handle);
    if (Voice* voice = sample(handle))
    {
        reset(*voice, false);
    }
}

bool CAudioMixer::setSampleFile(AudioSample handle, const uint8_t* image, size_t size)
{
    const Lock lock(m_mutex);
    Voice* voice = sample(handle);
    const bool loaded = voice != nullptr && load(*voice, image, size);
    note("setSampleFile %u %zu -> %d", handle, size, loaded);
    return loaded;
}

// Gives the file's rate until setSamplePlaybackRate() changes it, and 0 for a lent voice with
// nothing loaded and no rate set.
int32_t CAudioMixer::samplePlaybackRate(AudioSample handle)
{
    const Lock lock(m_mutex);
    const Voice* voice = sample(handle);
    const int32_t rate = voice != nullptr ? voice->rate : 0;
    note("samplePlaybackRate %u -> %d", handle, rate);
    return rate;
}

void CAudioMixer::setSamplePlaybackRate(AudioSample handle, int32_t rate)
{
    const Lock lock(m_mutex);
    note("setSamplePlaybackRate %u %d", handle, rate);
    if (Voice* voice = sample(handle))
    {
        setRate(*voice, rate);
    }
}

void CAudioMixer::setSampleVolume(AudioSample handle, int32_t volume)
{
    const Lock lock(m_mutex);
    note("setSampleVolume %u %d", handle, volume);
    if (Voice* voice = sample(handle))
    {
        // The clamp keeps the factor in gains() between 0 and 1: 200 is stored as 127, and -5 as
        // 0.
        voice->volume = std::clamp(volume, 0, MAX_VOLUME);
    }
}

void CAudioMixer::setSamplePan(AudioSample handle, int32_t pan)
{
    const Lock lock(m_mutex);
    note("setSamplePan %u %d", handle, pan);
    if (Voice* voice = sample(handle))
    {
        voice->pan = std::clamp(pan, 0, MAX_VOLUME);
    }
}

// Counts complete passes, so 1 plays once and 0 repeats without end; negative counts become 0. The
// remaining passes are copied only in start(), so during playback only the change between zero and
// nonzero matters: going from 0 to 5 ends the sound after the current pass.
void CAudioMixer::setSampleLoopCount(AudioSample handle, int32_t count)
{
    const Lock lock(m_mutex);
    note("setSampleLoopCount %u %d", handle, count);
    if (Voice* voice = sample(handle))
    {
        voice->loopCount = std::max(count, 0);
    }
}

void CAudioMixer::startSample(AudioSample handle)
{
    const Lock lock(m_mutex);
    note("startSample %u", handle);
    if (Voice* voice = sample(handle))
    {
        start(*voice);
    }
}

void CAudioMixer::stopSample(AudioSample handle)
{
    const Lock lock(m_mutex);
    note("stopSample %u", handle);
    Voice* voice = sample(handle);
    // Only a playing voice can become STOPPED, so resuming cannot revive a finished or empty
    // sound. The cursor and remaining passes stay as they are for the resume.
    if (voice != nullptr && voice->status == AudioStatus::PLAYING)
    {
        voice->status = AudioStatus::STOPPED;
    }
}

void CAudioMixer::resumeSample(AudioSample handle)
{
    const Lock lock(m_mutex);
    note("resumeSample %u", handle);
    Voice* voice = sample(handle);
    if (voice != nullptr && voice->status == AudioStatus::STOPPED)
    {
        voice->status = AudioStatus::PLAYING;
    }
}

// Unlike a stop, this cannot be resumed; the sound stays loaded and plays again from its beginning
// after startSample().
void CAudioMixer::endSample(AudioSample handle)
{
    const Lock lock(m_mutex);
    note("endSample %u", handle);
    if (Voice* voice = sample(handle))
    {
        voice->status = AudioStatus::DONE;
    }
}

AudioStatus CAudioMixer::sampleStatus(AudioSample handle)
{
    const Lock lock(m_mutex);
    const Voice* voice = sample(handle);
    const AudioStatus status = voice != nullptr ? voice->status : AudioStatus::FREE;
    note("sampleStatus %u -> %s", handle, statusName(status));
    return status;
}

// The positional flag makes gains() work from position and distances instead of the stored pan.
AudioSample3D CAudioMixer::allocate3DSample()
{
    const Lock lock(m_mutex);
    const AudioSample3D handle = lend(m_samples3D, true);
    note("allocate3DSample -> %u", handle);
    return handle;
}

void CAudioMixer::release3DSample(AudioSample3D handle)
{
    const Lock lock(m_mutex);
    note("release3DSample %u", handle);
    if (Voice* voice = sample3D(handle))
    {
        *voice = Voice{};
    }
}

// load() leaves the positional flag, position and distances alone, so they may be set before or
// after the file.
bool CAudioMixer::set3DSampleFile(AudioSample3D handle, const uint8_t* image, size_t size)
{
    const Lock lock(m_mutex);
    Voice* voice = sample3D(handle);
    const bool loaded = voice != nullptr && load(*voice, image, size);
    note("set3DSampleFile %u %zu -> %d", handle, size, loaded);
    return loaded;
}

int32_t CAudioMixer::sample3DPlaybackRate(AudioSample3D handle)
{
    const Lock lock(m_mutex);
    const Voice* voice = sample3D(handle);
    const int32_t rate = voice != nullptr ? voice->rate : 0;
    note("sample3DPlaybackRate %u -> %d", handle, rate);
    return rate;
}

void CAudioMixer::set3DSamplePlaybackRate(AudioSample3D handle, int32_t rate)
{
    const Lock lock(m_mutex);
    note("set3DSamplePlaybackRate %u %d", handle, rate);
    if (Voice* voice = sample3D(handle))
    {
        setRate(*voice, rate);
    }
}

void CAudioMixer::set3DSampleVolume(AudioSample3D handle, int32_t volume)
{
    const Lock lock(m_mutex);
    note("set3DSampleVolume %u %d", handle, volume);
    if (Voice* voice = sample3D(handle))
    {
        voice->volume = std::clamp(volume, 0, MAX_VOLUME);
    }
}

void CAudioMixer::set3DSampleDistances(
    AudioSample3D handle, float maxFront, float minFront, float maxBack, float minBack)
{
    const Lock lock(m_mutex);
    note("set3DSampleDistances %u %g %g %g %g", handle, maxFront, minFront, maxBack, minBack);
    // One sphere is heard: the front distances, as the game gives the same pair for both.
    if (Voice* voice = sample3D(handle))
    {
        voice->minDistance = std::max(minFront, 0.0f);
        // Compared with the already clamped minimum, so the maximum is never smaller. A maximum of
        // 50 with a minimum of 80 gives 80 for both: full volume inside 80, silence from there on.
        voice->maxDistance = std::max(maxFront, voice->minDistance);
    }
}

void CAudioMixer::set3DSamplePosition(AudioSample3D handle, const AudioVector& position)
{
    const Lock lock(m_mutex);
    note("set3DSamplePosition %u %g %g %g", handle, position.x, position.y, position.z);
    if (Voice* voice = sample3D(handle))
    {
        voice->position = position;
    }
}

void CAudioMixer::set3DSampleLoopCount(AudioSample3D handle, int32_t count)
{
    const Lock lock(m_mutex);
    note("set3DSampleLoopCount %u %d", handle, count);
    if (Voice* voice = sample3D(handle))
    {
        voice->loopCount = std::max(count, 0);
    }
}

void CAudioMixer::start3DSample(AudioSample3D handle)
{
    const Lock lock(m_mutex);
    note("start3DSample %u", handle);
    if (Voice* voice = sample3D(handle))
    {
        start(*voice);
    }
}

void CAudioMixer::stop3DSample(AudioSample3D handle)
{
    const Lock lock(m_mutex);
    note("stop3DSample %u", handle);
    Voice* voice = sample3D(handle);
    if (voice != nullptr && voice->status == AudioStatus::PLAYING)
    {
        voice->status = AudioStatus::STOPPED;
    }
}

void CAudioMixer::resume3DSample(AudioSample3D handle)
{
    const Lock lock(m_mutex);
    note("resume3DSample %u", handle);
    Voice* voice = sample3D(handle);
    if (voice != nullptr && voice->status == AudioStatus::STOPPED)
    {
        voice->status = AudioStatus::PLAYING;
    }
}

void CAudioMixer::end3DSample(AudioSample3D handle)
{
    const Lock lock(m_mutex);
    note("end3DSample %u", handle);
    if (Voice* voice = sample3D(handle))
    {
        voice->status = AudioStatus::DONE;
    }
}

AudioStatus CAudioMixer::sample3DStatus(AudioSample3D handle)
{
    const Lock lock(m_mutex);
    const Voice* voice = sample3D(handle);
    const AudioStatus status = voice != nullptr ? voice->status : AudioStatus::FREE;
    note("sample3DStatus %u -> %s", handle, statusName(status));
    return status;
}

// The directions need not have unit length, since gains() divides by the length of their cross
// product. A new listener is heard from the next mix() call, as gains are worked out once per
// voice and call.
void CAudioMixer::set3DListener(const AudioVector& position,
                                const AudioVector& forward,
                                const AudioVector& up)
{
    const Lock lock(m_mutex);
    note("set3DListener %g %g %g %g %g %g %g %g %g", position.x, position.y, position.z, forward.x,
         forward.y, forward.z, up.x, up.y, up.z);
    m_listenerPosition = position;
    m_listenerForward = forward;
    m_listenerUp = up;
}

AudioStream CAudioMixer::openStream(const std::string& path)
{
    // Read and decode before taking the lock, so that the mixer is not held up by the file.
    FileBytes bytes;
    // The voice is built in a local variable that no other thread can see; reset() marks it lent,
    // so moving it into a slot also claims that slot.
    Voice opened;
    reset(opened, false);
    const bool readable =
        readWholeFile(path, MAX_STREAM_BYTES, bytes) && load(opened, bytes.data(), bytes.size());
    const Lock lock(m_mutex);
    // The slot is looked for only under the lock, as other threads may open or close streams
    // during the read. With all slots taken the decoded sound is discarded and the handle stays 0.
    const auto free = std::find_if(m_streams.begin(), m_streams.end(),
                                   [](const Voice& voice) { return !voice.lent; });
    AudioStream handle = 0;
    if (readable && free != m_streams.end())
    {
        *free = std::move(opened);
        handle = static_cast<AudioStream>(free - m_streams.begin() + 1);
    }
    note("openStream %s -> %u", path.c_str(), handle);
    return handle;
}

void CAudioMixer::closeStream(AudioStream handle)
{
    const Lock lock(m_mutex);
    note("closeStream %u", handle);
    if (Voice* voice = stream(handle))
    {
        *voice = Voice{};
    }
}

int32_t CAudioMixer::streamPlaybackRate(AudioStream handle)
{
    const Lock lock(m_mutex);
    const Voice* voice = stream(handle);
    const int32_t rate = voice != nullptr ? voice->rate : 0;
    note("streamPlaybackRate %u -> %d", handle, rate);
    return rate;
}

void CAudioMixer::setStreamPlaybackRate(AudioStream handle, int32_t rate)
{
    const Lock lock(m_mutex);
    note("setStreamPlaybackRate %u %d", handle, rate);
    if (Voice* voice = stream(handle))
    {
        setRate(*voice, rate);
    }
}

void CAudioMixer::setStreamVolume(AudioStream handle, int32_t volume)
{
    const Lock lock(m_mutex);
    note("setStreamVolume %u %d", handle, volume);
    if (Voice* voice = stream(handle))
    {
        voice->volume = std::clamp(volume, 0, MAX_VOLUME);
    }
}

void CAudioMixer::setStreamLoopCount(AudioStream handle, int32_t count)
{
    const Lock lock(m_mutex);
    note("setStreamLoopCount %u %d", handle, count);
    if (Voice* voice = stream(handle))
    {
        voice->loopCount = std::max(count, 0);
    }
}

void CAudioMixer::startStream(AudioStream handle)
{
    const Lock lock(m_mutex);
    note("startStream %u", handle);
    if (Voice* voice = stream(handle))
    {
        start(*voice);
    }
}

// Switches only between PLAYING and STOPPED, so repeating a call changes nothing and a stream that
// was never started, or has finished, stays DONE.
void CAudioMixer::pauseStream(AudioStream handle, bool paused)
{
    const Lock lock(m_mutex);
    note("pauseStream %u %d", handle, paused);
    Voice* voice = stream(handle);
    if (voice != nullptr && paused && voice->status == AudioStatus::PLAYING)
    {
        voice->status = AudioStatus::STOPPED;
    }
    else if (voice != nullptr && !paused && voice->status == AudioStatus::STOPPED)
    {
        voice->status = AudioStatus::PLAYING;
    }
}

AudioStatus CAudioMixer::streamStatus(AudioStream handle)
{
    const Lock lock(m_mutex);
    const Voice* voice = stream(handle);
    const AudioStatus status = voice != nullptr ? voice->status : AudioStatus::FREE;
    note("streamStatus %u -> %s", handle, statusName(status));
    return status;
}

// Works out the factors for the two output channels. A plain voice uses its pan: 64 gives 0, 0
// gives -1 and 127 gives 63/64. A positional voice replaces that pan with its direction from the
// listener and lowers the volume with distance.
void CAudioMixer::gains(const Voice& voice, float& left, float& right) const
{
    float volume = static_cast<float>(voice.volume) / MAX_VOLUME;
    float pan = static_cast<float>(voice.pan - CENTRE_PAN) / CENTRE_PAN; // -1 left to +1 right
    if (voice.positional)
    {
        const AudioVector offset{voice.position.x - m_listenerPosition.x,
                                 voice.position.y - m_listenerPosition.y,
                                 voice.position.z - m_listenerPosition.z};
        const float distance =
            std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        // Full volume up to the minimum distance, then falling as minimum over distance, then cut
        // to silence at the maximum. With 10 and 100, a sound at 40 gets a quarter of its volume
        // and one at 100 gets none.
        if (distance >= voice.maxDistance)
        {
            volume = 0.0f;
        }
        else if (distance > voice.minDistance)
        {
            volume *= voice.minDistance / distance;
        }
        // Up cross forward points to the listener's right: the default up (0, 1, 0) and forward
        // (0, 0, 1) give (1, 0, 0).
        const AudioVector side = cross(m_listenerUp, m_listenerForward);
        const float sideLength = std::sqrt(side.x * side.x + side.y * side.y + side.z * side.z);
        // The cosine of the angle between the sound and the right-hand side: 1 fully right, 0
        // ahead or behind, -1 fully left. A sound at the listener, or parallel up and forward
        // vectors, would divide by 0 and is centred instead.
        pan = distance > 0.0f && sideLength > 0.0f
                  ? (offset.x * side.x + offset.y * side.y + offset.z * side.z) /
                        (distance * sideLength)
                  : 0.0f;
    }
    // Only the far side is lowered, so a centred sound has full volume on both: pan 0.5 gives left
    // 0.5 and right 1.
    left = volume * std::min(1.0f, 1.0f - pan);
    right = volume * std::min(1.0f, 1.0f + pan);
}

// Adds one voice to the accumulator without clearing it, and keeps the cursor for the next call.
// The voice must be playing, which start() allows only for a sound with frames.
void CAudioMixer::mixVoice(Voice& voice, float* accumulator, size_t frames)
{
    float left = 0.0f;
    float right = 0.0f;
    gains(voice, left, right);
    const size_t frameCount = voice.sound.frameCount();
    const bool stereo = voice.sound.channels == 2;
    // Source frames per output frame: a 22050 sound at an output rate of 44100 advances 0.5, so
    // each source frame is used twice.
    const double step = static_cast<double>(voice.rate) / m_outputRate;
    for (size_t i = 0; i < frames; ++i)
    {
        // Tested before reading, so the index below stays inside the sound. A sound whose last
        // frame fills the buffer therefore remains PLAYING until the next call.
        if (voice.cursor >= static_cast<double>(frameCount))
        {
            // A loop count of 0 skips the countdown and repeats without end. With 3, the counter
            // goes to 2, 1 and then 0 at the third end, which finishes after three passes.
            if (voice.loopCount != 0 && --voice.loopsLeft <= 0)
            {
                voice.status = AudioStatus::DONE;
                return;
            }
            // The overshoot is kept so that the pitch stays even across the seam: 100.5 in a sound
            // of 100 frames continues at 0.5.
            voice.cursor = std::fmod(voice.cursor, static_cast<double>(frameCount));
        }
        const size_t frame = static_cast<size_t>(voice.cursor);
        // Samples are interleaved, so the frame number is multiplied by the channel count; a mono
        // value feeds both sides.
        const int16_t* values = &voice.sound.samples[frame * voice.sound.channels];
        accumulator[2 * i] += left * values[0];
        accumulator[2 * i + 1] += right * values[stereo ? 1 : 0];
        voice.cursor += step;
    }
}

void CAudioMixer::mix(int16_t* out, size_t frames)
{
    const Lock lock(m_mutex);
    // Starts from silence, so output is written even when nothing plays.
    m_accumulator.assign(2 * frames, 0.0f);
    // A generic lambda, because the pools are arrays of different sizes and thus different types.
    const auto mixPlaying = [&](auto& voices)
    {
        for (Voice& voice : voices)
        {
            if (voice.lent && voice.status == AudioStatus::PLAYING)
            {
                mixVoice(voice, m_accumulator.data(), frames);
            }
        }
    };
    mixPlaying(m_samples);
    mixPlaying(m_samples3D);
    mixPlaying(m_streams);
    for (size_t i = 0; i < 2 * frames; ++i)
    {
        // Limited only after all voices are summed, so loud sounds can still cancel each other; a
        // sum of 40000 becomes 32767 instead of wrapping to a negative value.
        out[i] = static_cast<int16_t>(std::clamp(std::lround(m_accumulator[i]), -32768L, 32767L));
    }
}
