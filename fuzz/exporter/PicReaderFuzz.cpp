// PIC pictures from any bytes: decoded, then written as BMP and TGA images in memory. The reader
// bounds every picture itself (by its data and by the largest texture the game takes), so every
// input goes to it as the exporter would hand it over.
#include "exporter/TextureImages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PicPicture picture;
    uint32_t flags = 0;
    if (decodePic(data, size, picture, flags))
    {
        encodeBmp(picture.width, picture.height, picture.pixels);
        encodeTga(picture.width, picture.height, picture.pixels);
    }
    return 0;
}
