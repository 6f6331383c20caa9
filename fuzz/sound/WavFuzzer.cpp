// A sound file image as the driver takes it: the WAV reader, then the image loaded into a sample
// and a 3D sample, played (looping, at an odd rate) and mixed for a while.
#include "platform/CAudioMixer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CWavSound sound;
    std::string error;
    readWav(data, size, sound, error);

    CAudioMixer mixer(22050);
    const AudioSample sample = mixer.allocateSample();
    const AudioSample3D sample3D = mixer.allocate3DSample();
    mixer.setSampleFile(sample, data, size);
    mixer.set3DSampleFile(sample3D, data, size);
    mixer.setSampleLoopCount(sample, 3);
    mixer.setSamplePlaybackRate(sample, 33333);
    mixer.set3DSamplePosition(sample3D, {3.0f, 0.0f, 4.0f});
    mixer.startSample(sample);
    mixer.start3DSample(sample3D);
    int16_t frames[2 * 512];
    for (int pass = 0; pass < 4; ++pass)
    {
        mixer.mix(frames, 512);
    }
    return 0;
}
