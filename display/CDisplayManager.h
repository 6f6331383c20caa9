#pragma once

#include "core/CRefCounted.h"
#include "display/CDisplay.h"
#include "display/CTexture.h"
#include "platform/CGraphics.h"

#include <cstdint>
#include <memory>

constexpr int MAX_DISPLAYS = 8;
constexpr int MAX_TEXTURES = 1024;

// Texture load flags.
constexpr uint32_t TEXTURE_LOAD = 0x1;         // load the image when no texture of the name exists
constexpr uint32_t TEXTURE_MIPMAPPED = 0x2;    // the device surfaces get mip levels
constexpr uint32_t TEXTURE_KEEP_PIXELS = 0x4;  // keep the pixels; upload with the next frame
constexpr uint32_t TEXTURE_UNUSED = 0x8;       // passed to the displays, which ignore it
constexpr uint32_t TEXTURE_RELOAD_ONLY = 0x10; // reload: the caller uploads

class CDisplayManager;
extern CDisplayManager* gDisplayManager;

// Owns the displays (one per driver that offers a 3D mode, at most 8) and the program-wide table
// of textures that everything draws by index. Textures load once from ".bmp" and ".tga" records,
// and are copied into each display's surface, only the rectangle marked dirty, once a frame.
class CDisplayManager
{
  public:
    explicit CDisplayManager(CGraphics& window);
    CDisplayManager(const CDisplayManager&) = delete;
    CDisplayManager& operator=(const CDisplayManager&) = delete;
    ~CDisplayManager();

    void presentAll();
    void uploadDirtyTextures();
    void uploadTexture(int index);
    // The first shared texture of the name (any case); with TEXTURE_LOAD, else loaded.
    int findTexture(const char* name, uint32_t flags, int textureStage);
    // As findTexture, also accepting a texture that belongs to owner.
    int findTextureInGroup(const char* name, uintptr_t owner, uint32_t flags, int textureStage);
    // -1 when the table is full, the name does not fit, the record is missing, the image
    // cannot be decoded or is not square with a power-of-two side from 8 to 256.
    int loadTexture(const char* name, uint32_t flags, int textureStage);
    // Takes over pixels. The name must fit the name field and the size be a texture's (square,
    // a power of two from 8 to 256), else -1 and the pixels are freed.
    int addTexture(const char* name,
                   int width,
                   int height,
                   uint8_t* pixels,
                   int formatIndex,
                   bool mipMapped,
                   int textureStage,
                   bool unused);
    // Reads the texture's file again; a file that is missing or has changed size is ignored.
    void reloadTexturePixels(int index, uint32_t flags);
    void markTextureDirty(int index, int x, int y, int w, int h);
    void restoreLostTextures();
    void fillTexture(int index, const uint8_t colour[4]);
    void fadeTextureAlpha(int index, int amount);
    void copyTextureRect(int source, int destination, int x, int y, int mode);

    CTexture* texture(int index) const;

    CGraphics* window;
    std::unique_ptr<CDisplay> displays[MAX_DISPLAYS];
    int displayCount = 0;
    int textureCount = 0;
    CRef<CTexture> textures[MAX_TEXTURES];
    int dirtyLow = MAX_TEXTURES;
    int dirtyHigh = -1;

  private:
    uint8_t* readImage(const char* name, int& width, int& height, int& formatIndex) const;
};
