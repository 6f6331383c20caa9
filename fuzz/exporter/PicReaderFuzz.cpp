// PIC pictures from any bytes: decoded, then written as BMP and TGA images in memory.
#include "exporter/TextureImages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keep a run's memory small: the reader itself accepts pictures up to 32767 x 32767.
    constexpr uint64_t MAX_PIXELS = 1 << 20;
    if (size >= PIC_HEADER_SIZE)
    {
        const uint64_t width = (data[92] << 8) | data[93];
        const uint64_t height = (data[94] << 8) | data[95];
        if (width * height > MAX_PIXELS)
        {
            return 0;
        }
    }
    PicPicture picture;
    uint32_t flags = 0;
    if (decodePic(data, size, picture, flags))
    {
        encodeBmp(picture.width, picture.height, picture.pixels);
        encodeTga(picture.width, picture.height, picture.pixels);
    }
    return 0;
}
