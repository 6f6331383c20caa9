/*
 * Shares a fixed set of driver samples among the voices that ask for them. A caller gets a logical
 * id, which the bank's ids array maps to a record holding the driver handle; the record names its
 * owner in turn, and the two links have to change together. When a sample is taken for a more
 * important sound, the old id is marked lost and yields handle 0 until its holder frees it. The 2D
 * and 3D banks run through the same code, while a single stream is handled separately.
 */
#include "sound/CVoicePool.h"

#include "core/CGameClock.h"
#include "core/CGameConfig.h"

#include <algorithm>
#include <string>

CVoicePool* gVoicePool = nullptr;

CVoicePool::CVoicePool(CAudio& driver, int32_t sampleCount, int32_t sample3DCount)
    : m_driver(driver)
{
    m_samples.ids.fill(ID_FREE);
    m_samples3D.ids.fill(ID_FREE);
    for (int32_t i = 0; i < std::min(sampleCount, MAX_SAMPLES); ++i)
    {
        const AudioSample handle = driver.allocateSample();
        // The driver may grant fewer samples than asked for; count then covers just the records
        // with a real handle, and later searches stop there.
        if (handle == 0)
        {
            break;
        }
        m_samples.records[m_samples.count++].handle = handle;
    }
    for (int32_t i = 0; i < std::min(sample3DCount, MAX_3D_SAMPLES); ++i)
    {
        const AudioSample3D handle = driver.allocate3DSample();
        if (handle == 0)
        {
            break;
        }
        m_samples3D.records[m_samples3D.count++].handle = handle;
    }
    active = true;
}

CVoicePool::~CVoicePool()
{
    if (m_stream != 0)
    {
        closeStream(m_stream);
    }
    for (int32_t i = 0; i < m_samples.count; ++i)
    {
        m_driver.releaseSample(m_samples.records[i].handle);
    }
    for (int32_t i = 0; i < m_samples3D.count; ++i)
    {
        m_driver.release3DSample(m_samples3D.records[i].handle);
    }
}

AudioStatus CVoicePool::status(const Record& record, bool positional)
{
    return positional ? m_driver.sample3DStatus(record.handle)
                      : m_driver.sampleStatus(record.handle);
}

void CVoicePool::end(const Record& record, bool positional)
{
    if (positional)
    {
        m_driver.end3DSample(record.handle);
    }
    else
    {
        m_driver.endSample(record.handle);
    }
}

int32_t CVoicePool::alloc(Bank& bank, int32_t priority, bool positional)
{
    // An id is sought before any sample is touched, so that running out of ids does not cut off a
    // playing sound. Lost ids still count as taken.
    const auto freeId = std::find(bank.ids.begin(), bank.ids.end(), ID_FREE);
    if (freeId == bank.ids.end())
    {
        return -1;
    }
    int32_t chosen = -1;
    for (int32_t i = 0; i < bank.count && chosen < 0; ++i)
    {
        if (status(bank.records[i], positional) == AudioStatus::DONE)
        {
            chosen = i;
        }
    }
    if (chosen < 0)
    {
        // Steal from the lowest priority below the request; of equals, the oldest.
        for (int32_t i = 0; i < bank.count; ++i)
        {
            const Record& record = bank.records[i];
            // Strictly lower, so an equal priority is not displaced. For a request of 3 against
            // priorities 2, 1, 1 started at 10, 30, 20, the third record is chosen.
            if (record.priority < priority &&
                (chosen < 0 || record.priority < bank.records[chosen].priority ||
                 (record.priority == bank.records[chosen].priority &&
                  record.startTime < bank.records[chosen].startTime)))
            {
                chosen = i;
            }
        }
        if (chosen < 0)
        {
            return -1;
        }
        end(bank.records[chosen], positional);
    }
    Record& record = bank.records[chosen];
    if (record.owner >= 0)
    {
        // Lost, not free: if the id were reused now, its old holder would control someone else's
        // sound.
        bank.ids[record.owner] = ID_LOST;
    }
    const int32_t id = static_cast<int32_t>(freeId - bank.ids.begin());
    record.owner = id;
    record.priority = priority;
    record.startTime = gGameClock.elapsedTime();
    bank.ids[id] = chosen;
    return id;
}

uint32_t CVoicePool::handleOf(const Bank& bank, int32_t id) const
{
    if (id < 0 || id >= ID_COUNT || bank.ids[id] < 0)
    {
        return 0;
    }
    return bank.records[bank.ids[id]].handle;
}

void CVoicePool::free(Bank& bank, int32_t id, bool positional)
{
    if (id < 0 || id >= ID_COUNT)
    {
        return;
    }
    const int32_t index = bank.ids[id];
    // A lost id has no record, so freeing it leaves the sample's new owner playing.
    if (index >= 0)
    {
        end(bank.records[index], positional);
        bank.records[index].owner = -1;
    }
    bank.ids[id] = ID_FREE;
}

int32_t CVoicePool::allocSample(int32_t priority) { return alloc(m_samples, priority, false); }

AudioSample CVoicePool::sampleHandle(int32_t id) const { return handleOf(m_samples, id); }

void CVoicePool::freeSample(int32_t id) { free(m_samples, id, false); }

int32_t CVoicePool::alloc3DSample(int32_t priority) { return alloc(m_samples3D, priority, true); }

AudioSample3D CVoicePool::sample3DHandle(int32_t id) const { return handleOf(m_samples3D, id); }

void CVoicePool::free3DSample(int32_t id) { free(m_samples3D, id, true); }

AudioStream CVoicePool::openStream(const char* name)
{
    // One stream at a time: a second request gets 0 until closeStream() clears the flag.
    if (streamOpen)
    {
        return 0;
    }
    const std::string folder = gGameConfig != nullptr ? gGameConfig->voiceoverDirectory : "";
    m_stream = m_driver.openStream(folder + "\\" + name);
    streamOpen = m_stream != 0;
    return m_stream;
}

void CVoicePool::closeStream(AudioStream stream)
{
    m_driver.closeStream(stream);
    m_stream = 0;
    streamOpen = false;
}
