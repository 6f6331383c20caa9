#pragma once

#include "core/CNamedHeap.h"
#include "core/CRefCounted.h"

#include <cstddef>
#include <cstdint>

extern CNamedHeap gTextureHeap;     // "Texture": texture records
extern CNamedHeap gTextureRgbaHeap; // "Texture RGBA data": their pixels

constexpr int TEXTURE_NAME_CHARS = 15; // a name field holds 15 characters and its terminator

// Texture pixels: width x height x 4 bytes (red, green, blue, alpha), top row first.
uint8_t* allocTextureRgba(size_t bytes);
void freeTextureRgba(uint8_t* pixels); // null is ignored

// CTexture::blit modes.
constexpr int BLIT_COPY = 0;
constexpr int BLIT_COPY_OPAQUE = 1;
constexpr int BLIT_AVERAGE = 2;
constexpr int BLIT_OVERLAY = 3;
constexpr int BLIT_OVERLAY_TOO = 4;
constexpr int BLIT_SUBTRACT = 5;
constexpr int BLIT_ADD_ALPHA = 6;

// One texture of the display manager's table: its name, size, the kind of alpha its device
// surfaces use, and (while they are needed) its RGBA pixels with the rectangle waiting for
// upload.
class CTexture : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gTextureHeap)

    // Takes over pixels (from allocTextureRgba, or null). The name must fit the name field.
    CTexture(const char* name, int width, int height, uint8_t* pixels, int formatIndex);
    ~CTexture() override;

    // Adds a rectangle, cut to the texture, to the one waiting for upload.
    void markDirty(int x, int y, int w, int h);
    // Every pixel becomes the colour's four bytes (red, green, blue, alpha).
    void fill(const uint8_t colour[4]);
    // Lowers every alpha by amount, not below 0.
    void fadeAlpha(int amount);
    // Combines the source rectangle onto the destination at (destX, destY), cut to the
    // destination, by one of the BLIT_ modes; other modes do nothing.
    void blit(CTexture& destination,
              int sourceX,
              int sourceY,
              int w,
              int h,
              int destX,
              int destY,
              int mode) const;

    bool dirty = false;
    int dirtyX = 0;
    int dirtyY = 0;
    int dirtyWidth = 0;
    int dirtyHeight = 0;
    char name[TEXTURE_NAME_CHARS + 1] = {};
    int formatIndex = 1;
    int width = 0;
    int height = 0;
    uintptr_t owner = 0; // 0 shared; else the one object the texture privately belongs to
    uint8_t* pixels = nullptr;
};
