#pragma once

#include "platform/CAudio.h"
#include "platform/WavFile.h"

#include <array>
#include <cstdarg>
#include <mutex>

// The driver in software: keeps every handle's state and mixes the playing sounds into signed
// 16-bit stereo frames at a fixed output rate. Backends call mix() from wherever their output
// wants frames (SDL's audio thread, a test); every other call may come from another thread.
class CAudioMixer : public CAudio
{
  public:
    static constexpr size_t MAX_SAMPLES = 16;
    static constexpr size_t MAX_3D_SAMPLES = 8;
    static constexpr size_t MAX_STREAMS = 4;
    static constexpr size_t MAX_STREAM_BYTES = 64u << 20; // larger files are not opened
    static constexpr int32_t MAX_VOLUME = 127;
    static constexpr int32_t CENTRE_PAN = 64;

    explicit CAudioMixer(uint32_t outputRate);

    AudioSample allocateSample() override;
    void releaseSample(AudioSample sample) override;
    void initSample(AudioSample sample) override;
    bool setSampleFile(AudioSample sample, const uint8_t* image, size_t size) override;
    int32_t samplePlaybackRate(AudioSample sample) override;
    void setSamplePlaybackRate(AudioSample sample, int32_t rate) override;
    void setSampleVolume(AudioSample sample, int32_t volume) override;
    void setSamplePan(AudioSample sample, int32_t pan) override;
    void setSampleLoopCount(AudioSample sample, int32_t count) override;
    void startSample(AudioSample sample) override;
    void stopSample(AudioSample sample) override;
    void resumeSample(AudioSample sample) override;
    void endSample(AudioSample sample) override;
    AudioStatus sampleStatus(AudioSample sample) override;

    AudioSample3D allocate3DSample() override;
    void release3DSample(AudioSample3D sample) override;
    bool set3DSampleFile(AudioSample3D sample, const uint8_t* image, size_t size) override;
    int32_t sample3DPlaybackRate(AudioSample3D sample) override;
    void set3DSamplePlaybackRate(AudioSample3D sample, int32_t rate) override;
    void set3DSampleVolume(AudioSample3D sample, int32_t volume) override;
    void set3DSampleDistances(AudioSample3D sample,
                              float maxFront,
                              float minFront,
                              float maxBack,
                              float minBack) override;
    void set3DSamplePosition(AudioSample3D sample, const AudioVector& position) override;
    void set3DSampleLoopCount(AudioSample3D sample, int32_t count) override;
    void start3DSample(AudioSample3D sample) override;
    void stop3DSample(AudioSample3D sample) override;
    void resume3DSample(AudioSample3D sample) override;
    void end3DSample(AudioSample3D sample) override;
    AudioStatus sample3DStatus(AudioSample3D sample) override;
    void set3DListener(const AudioVector& position,
                       const AudioVector& forward,
                       const AudioVector& up) override;

    AudioStream openStream(const std::string& path) override;
    void closeStream(AudioStream stream) override;
    int32_t streamPlaybackRate(AudioStream stream) override;
    void setStreamPlaybackRate(AudioStream stream, int32_t rate) override;
    void setStreamVolume(AudioStream stream, int32_t volume) override;
    void setStreamLoopCount(AudioStream stream, int32_t count) override;
    void startStream(AudioStream stream) override;
    void pauseStream(AudioStream stream, bool paused) override;
    AudioStatus streamStatus(AudioStream stream) override;

    // Mixes the next frames of every playing sound into out (two values per frame), advancing
    // them; sounds that run out finish (or loop) on the way.
    void mix(int16_t* out, size_t frames);

    uint32_t outputRate() const { return m_outputRate; }

  protected:
    // Each driver call, as "name arguments" with " -> result" for calls that answer; the
    // headless backend records them.
    virtual void trace(const std::string& call) { (void)call; }

  private:
    struct Voice
    {
        bool lent = false;
        bool positional = false;
        CWavSound sound;
        double cursor = 0.0; // frames into the sound
        int32_t rate = 0;    // samples per second
        int32_t volume = MAX_VOLUME;
        int32_t pan = CENTRE_PAN;
        int32_t loopCount = 1;
        int32_t loopsLeft = 0;
        AudioStatus status = AudioStatus::FREE;
        AudioVector position;
        float minDistance = 1.0f;
        float maxDistance = 100.0f;
    };

    void note(const char* format, ...);
    Voice* sample(AudioSample handle);
    Voice* sample3D(AudioSample3D handle);
    Voice* stream(AudioStream handle);
    template <size_t N> uint32_t lend(std::array<Voice, N>& voices, bool positional);
    static void reset(Voice& voice, bool positional);
    static bool load(Voice& voice, const uint8_t* image, size_t size);
    static void start(Voice& voice);
    static void setRate(Voice& voice, int32_t rate);
    void gains(const Voice& voice, float& left, float& right) const;
    void mixVoice(Voice& voice, float* accumulator, size_t frames);

    std::mutex m_mutex;
    uint32_t m_outputRate;
    std::array<Voice, MAX_SAMPLES> m_samples;
    std::array<Voice, MAX_3D_SAMPLES> m_samples3D;
    std::array<Voice, MAX_STREAMS> m_streams;
    AudioVector m_listenerPosition;
    AudioVector m_listenerForward{0.0f, 0.0f, 1.0f};
    AudioVector m_listenerUp{0.0f, 1.0f, 0.0f};
    std::vector<float> m_accumulator;
};
