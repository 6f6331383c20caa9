#pragma once

#include "platform/CAudioMixer.h"

#include <string>
#include <vector>

// The sound driver without a sound card: the software mixer, whose frames only a caller of mix()
// hears, with every call recorded in order so that tests can compare them.
class CHeadlessAudio : public CAudioMixer
{
  public:
    static constexpr uint32_t OUTPUT_RATE = 22050;

    CHeadlessAudio() : CAudioMixer(OUTPUT_RATE) {}

    const std::vector<std::string>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

  protected:
    void trace(const std::string& call) override { m_calls.push_back(call); }

  private:
    std::vector<std::string> m_calls;
};
