#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Handles the audio backend lends out; 0 is no handle.
using AudioSample = uint32_t;
using AudioSample3D = uint32_t;
using AudioStream = uint32_t;

// What a sample or a stream is doing, with the driver's own status values.
enum class AudioStatus : int32_t
{
    FREE = 1, // not lent out (or no such handle)
    DONE = 2, // finished, ended, or never started
    PLAYING = 4,
    STOPPED = 8, // stopped part-way; resume goes on from there
};

struct AudioVector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The sound driver: 2D samples, 3D samples heard by one listener, and streams played from files.
// Samples play sound file images (RIFF WAV, 16-bit PCM, mono or stereo) held by the caller; a
// stream reads its own file. Volumes are 0 to 127, pans 0 (left) to 127 (right) with 64 the
// centre, rates in samples per second, and a loop count of 0 repeats for ever.
class CAudio
{
  public:
    virtual ~CAudio() = default;

    // 2D samples. allocateSample gives 0 when every handle is lent out.
    virtual AudioSample allocateSample() = 0;
    virtual void releaseSample(AudioSample sample) = 0;
    // Back to the defaults: no sound, volume 127, centre pan, loop count 1, status done.
    virtual void initSample(AudioSample sample) = 0;
    // False, leaving the sample silent, when the image is not a sound the driver plays.
    virtual bool setSampleFile(AudioSample sample, const uint8_t* image, size_t size) = 0;
    virtual int32_t samplePlaybackRate(AudioSample sample) = 0;
    virtual void setSamplePlaybackRate(AudioSample sample, int32_t rate) = 0;
    virtual void setSampleVolume(AudioSample sample, int32_t volume) = 0;
    virtual void setSamplePan(AudioSample sample, int32_t pan) = 0;
    virtual void setSampleLoopCount(AudioSample sample, int32_t count) = 0;
    virtual void startSample(AudioSample sample) = 0; // from the beginning
    virtual void stopSample(AudioSample sample) = 0;
    virtual void resumeSample(AudioSample sample) = 0;
    virtual void endSample(AudioSample sample) = 0;
    virtual AudioStatus sampleStatus(AudioSample sample) = 0;

    // 3D samples: positions are in the listener's world; full volume up to the minimum distance,
    // falling off beyond it, silent from the maximum distance on.
    virtual AudioSample3D allocate3DSample() = 0;
    virtual void release3DSample(AudioSample3D sample) = 0;
    virtual bool set3DSampleFile(AudioSample3D sample, const uint8_t* image, size_t size) = 0;
    virtual int32_t sample3DPlaybackRate(AudioSample3D sample) = 0;
    virtual void set3DSamplePlaybackRate(AudioSample3D sample, int32_t rate) = 0;
    virtual void set3DSampleVolume(AudioSample3D sample, int32_t volume) = 0;
    virtual void set3DSampleDistances(
        AudioSample3D sample, float maxFront, float minFront, float maxBack, float minBack) = 0;
    virtual void set3DSamplePosition(AudioSample3D sample, const AudioVector& position) = 0;
    virtual void set3DSampleLoopCount(AudioSample3D sample, int32_t count) = 0;
    virtual void start3DSample(AudioSample3D sample) = 0;
    virtual void stop3DSample(AudioSample3D sample) = 0;
    virtual void resume3DSample(AudioSample3D sample) = 0;
    virtual void end3DSample(AudioSample3D sample) = 0;
    virtual AudioStatus sample3DStatus(AudioSample3D sample) = 0;
    // The one listener: where it stands, where it looks and which way is up.
    virtual void set3DListener(const AudioVector& position,
                               const AudioVector& forward,
                               const AudioVector& up) = 0;

    // Streams: openStream gives 0 when the file cannot be read or is not a sound it plays.
    virtual AudioStream openStream(const std::string& path) = 0;
    virtual void closeStream(AudioStream stream) = 0;
    virtual int32_t streamPlaybackRate(AudioStream stream) = 0;
    virtual void setStreamPlaybackRate(AudioStream stream, int32_t rate) = 0;
    virtual void setStreamVolume(AudioStream stream, int32_t volume) = 0;
    virtual void setStreamLoopCount(AudioStream stream, int32_t count) = 0;
    virtual void startStream(AudioStream stream) = 0;
    virtual void pauseStream(AudioStream stream, bool paused) = 0;
    virtual AudioStatus streamStatus(AudioStream stream) = 0;
};
