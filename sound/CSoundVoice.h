#pragma once

#include "core/CVector3.h"
#include "platform/CAudio.h"

#include <cstdint>

// One playing sound: a 2D sample, a positioned 3D sample, or a stream read from a file. Samples
// borrow a driver handle from gVoicePool while they play; without an active pool nothing starts
// and the setters only store their values.
class CSoundVoice
{
  public:
    static constexpr size_t NAME_LENGTH = 31;
    static constexpr uint32_t FLAG_LOOP = 1; // loop for ever

    enum State : int32_t
    {
        START_PENDING = 1,
        PLAYING = 2,
        PAUSED = 3,
        STOPPED = 4,
    };

    CSoundVoice(const CSoundVoice&) = delete;
    CSoundVoice& operator=(const CSoundVoice&) = delete;
    // Gives the sample file back.
    virtual ~CSoundVoice();

    virtual void setPosition(const CVector3& position) = 0;
    virtual int32_t getVolume() const { return volume; }
    virtual void setVolume(int32_t newVolume) { volume = newVolume; }
    // Heard fully up to near, not at all from far on (world units).
    virtual void setDistances(int32_t nearDistance, int32_t farDistance) = 0;
    // Percent of the native rate; 0 plays at the native rate.
    virtual void setRate(int32_t percent) { rate = percent; }
    virtual void stop() = 0;
    virtual void pause(bool on) = 0;
    // Once per frame: starts a pending voice, notices one that has finished or lost its sample.
    virtual void service() = 0;
    virtual bool start() = 0;

    char name[NAME_LENGTH + 1] = {};
    const uint8_t* sampleData = nullptr; // the loaded sample file; null for streams and misses
    uint32_t sampleSize = 0;
    int32_t priority = -1;
    uint32_t flags = 0;
    int32_t state = STOPPED;
    int32_t volume = 0; // as passed to the driver, 0 to 127
    int32_t rate = 0;
    int32_t nativeRate = 0; // samples per second, read when the voice starts
    int32_t id = -1;        // logical sample id in the pool, -1 none

  protected:
    // Sample voices load the named sample file; streams open their file when they start.
    CSoundVoice(const char* soundName, bool loadSample);
    bool isLooping() const { return (flags & FLAG_LOOP) != 0; }
};

class CSampleVoice : public CSoundVoice
{
  public:
    explicit CSampleVoice(const char* soundName) : CSoundVoice(soundName, true) {}

    void setPosition(const CVector3& position) override;
    void setVolume(int32_t newVolume) override;
    void setDistances(int32_t nearDistance, int32_t farDistance) override;
    void setRate(int32_t percent) override;
    void stop() override;
    void pause(bool on) override;
    void service() override;
    bool start() override;

  private:
    AudioSample handle() const;
};

class CSample3DVoice : public CSoundVoice
{
  public:
    explicit CSample3DVoice(const char* soundName) : CSoundVoice(soundName, true) {}

    void setPosition(const CVector3& newPosition) override;
    void setVolume(int32_t newVolume) override;
    void setDistances(int32_t nearDistance, int32_t farDistance) override;
    void setRate(int32_t percent) override;
    void stop() override;
    void pause(bool on) override;
    void service() override;
    bool start() override;

    CVector3 position;
    int32_t farDistance = 100;
    int32_t nearDistance = 15;

  private:
    AudioSample3D handle() const;
    void passDistances(AudioSample3D sample) const;
    void passPosition(AudioSample3D sample) const;
};

class CStreamVoice : public CSoundVoice
{
  public:
    explicit CStreamVoice(const char* soundName) : CSoundVoice(soundName, false) {}

    void setPosition(const CVector3& position) override;
    void setVolume(int32_t newVolume) override;
    void setDistances(int32_t nearDistance, int32_t farDistance) override;
    void setRate(int32_t percent) override;
    void stop() override;
    void pause(bool on) override;
    void service() override;
    bool start() override;

    AudioStream stream = 0;
};
