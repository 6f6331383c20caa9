#pragma once

#include "platform/CAudio.h"

#include <array>
#include <cstdint>

// The driver's sample handles, lent to voices under logical ids. When every handle is busy a
// request takes the one of the least important, oldest sound below its own priority; the voice
// that loses it keeps its id (mapped to ID_LOST) and notices at its next use. At most one stream
// is open at a time.
class CVoicePool
{
  public:
    static constexpr int32_t MAX_SAMPLES = 16;
    static constexpr int32_t MAX_3D_SAMPLES = 8;
    static constexpr int32_t ID_COUNT = 256; // logical ids 0 to 255
    static constexpr int32_t ID_FREE = -2;
    static constexpr int32_t ID_LOST = -1; // held, but its sample was taken away

    // Takes up to the given numbers of 2D and 3D handles from the driver and becomes active.
    CVoicePool(CAudio& driver, int32_t sampleCount, int32_t sample3DCount);
    CVoicePool(const CVoicePool&) = delete;
    CVoicePool& operator=(const CVoicePool&) = delete;
    // Closes the stream and gives every handle back.
    ~CVoicePool();

    // A logical id for a sound of this priority, or -1.
    int32_t allocSample(int32_t priority);
    // The handle the id holds, or 0 when it holds none.
    AudioSample sampleHandle(int32_t id) const;
    // Ends the id's sample and frees the id; -1 is ignored.
    void freeSample(int32_t id);
    int32_t alloc3DSample(int32_t priority);
    AudioSample3D sample3DHandle(int32_t id) const;
    void free3DSample(int32_t id);

    // Opens "<Voiceover path>\<name>"; 0 while another stream is open or when it cannot be opened.
    AudioStream openStream(const char* name);
    void closeStream(AudioStream stream);

    CAudio& driver() { return m_driver; }

    bool active = false;
    bool streamOpen = false;

  private:
    struct Record
    {
        uint32_t handle = 0;
        int32_t owner = -1; // the logical id holding it, -1 none
        int32_t priority = 0;
        double startTime = 0.0; // game clock seconds
    };
    struct Bank
    {
        std::array<Record, MAX_SAMPLES> records;
        int32_t count = 0;
        std::array<int32_t, ID_COUNT> ids; // ID_FREE, ID_LOST or a record index
    };

    int32_t alloc(Bank& bank, int32_t priority, bool positional);
    uint32_t handleOf(const Bank& bank, int32_t id) const;
    void free(Bank& bank, int32_t id, bool positional);
    AudioStatus status(const Record& record, bool positional);
    void end(const Record& record, bool positional);

    CAudio& m_driver;
    Bank m_samples;
    Bank m_samples3D;
    AudioStream m_stream = 0;
};

// Null: nothing in the editor opens the pool, and every use is skipped while it is absent.
extern CVoicePool* gVoicePool;
