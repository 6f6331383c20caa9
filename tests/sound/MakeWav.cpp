// Writes a mono 16-bit sine tone: make_wav FILE RATE HERTZ MILLISECONDS.
// data/CLICK.WAV: make_wav data/CLICK.WAV 22050 1760 40
// data/voiceover/HELLO.WAV: make_wav data/voiceover/HELLO.WAV 22050 440 250
#include "tests/support/WavWriter.h"

#include <cstdio>
#include <cstdlib>

// Returns 2 for bad arguments, 1 when the file can't be written and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: make_wav FILE RATE HERTZ MILLISECONDS\n");
        return 2;
    }
    // Text that isn't a number converts to 0, which the range check below rejects for all three
    // values.
    const long rate = std::strtol(argv[2], nullptr, 10);
    const double hertz = std::strtod(argv[3], nullptr);
    const long milliseconds = std::strtol(argv[4], nullptr, 10);
    if (rate < 1000 || rate > 192000 || hertz <= 0.0 || milliseconds < 10 || milliseconds > 60000)
    {
        std::fprintf(stderr, "make_wav: rate 1000-192000, hertz > 0, 10-60000 ms\n");
        return 2;
    }
    const auto image =
        makeWav(1, uint32_t(rate), sineTone(uint32_t(rate), hertz, uint32_t(milliseconds)));
    FILE* out = std::fopen(argv[1], "wb");
    const bool written =
        out != nullptr && std::fwrite(image.data(), 1, image.size(), out) == image.size();
    // fclose is checked because buffered data may fail to reach the disk only then. It stands
    // before the test of written so that the file is closed after a short write too.
    if (out == nullptr || std::fclose(out) != 0 || !written)
    {
        std::fprintf(stderr, "make_wav: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
