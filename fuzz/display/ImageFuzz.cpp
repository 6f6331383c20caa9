// Feeds any bytes to both texture-image decoders; neither may read outside them or crash.
#include "display/CTexture.h"
#include "display/DecodeTga.h"
#include "effects/DecodeBmp24.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t bytes = static_cast<uint32_t>(size);
    int width = 0;
    int height = 0;
    int format = 0;
    freeTextureRgba(decodeTga(data, bytes, width, height, format));
    freeTextureRgba(decodeBmp24(data, bytes, &width, &height));
    return 0;
}
