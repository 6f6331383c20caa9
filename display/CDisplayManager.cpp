/*
 * Keeps one table of textures and copies their pixels to every open display. A texture enters
 * through loadTexture or addTexture, which give it an index, and each display's own copy sits in
 * its deviceTextures under that same index. Changes are first made or noted in the CTexture as a
 * dirty rectangle; uploadDirtyTextures later walks the range from dirtyLow to dirtyHigh and sends
 * those rectangles out. Most textures drop their pixels after the first upload, so a later upload
 * reads the record again. Table entries are never removed before the destructor runs, so an index
 * stays valid for the manager's life.
 */
#include "display/CDisplayManager.h"

#include "core/AsciiCase.h"
#include "core/CGameConfig.h"
#include "core/CRecord.h"
#include "display/CProgressBar.h"
#include "display/DecodeTga.h"
#include "effects/DecodeBmp24.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// Set by the constructor and cleared by the destructor, so it is null whenever no manager exists.
CDisplayManager* gDisplayManager = nullptr;

namespace
{

std::string lowerCase(const char* name)
{
    std::string text = name != nullptr ? name : "";
    for (char& c : text)
    {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 127 can be.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Compared in place, letters folded as in the C locale, without a lower-case copy of each; a
// texture's name is read only as far as the wanted name's length.
bool sameName(const char* a, std::string_view b)
{
    const char* name = a != nullptr ? a : "";
    for (size_t i = 0; i < b.size(); ++i)
    {
        if (name[i] == '\0' || asciiLowerCase(name[i]) != asciiLowerCase(b[i]))
        {
            return false;
        }
    }
    // The stored name must end here too: "sky.bmp" matches up to the length of a wanted "sky" but
    // goes on, so it is refused.
    return name[b.size()] == '\0';
}

// A power of two shares no bit with the number below it: 64 & 63 is 0 and passes, while 96 & 95 is
// 64 and fails. The lower bound of 8 also keeps zero and negative sides out.
bool isTextureSize(int w, int h) { return w == h && w >= 8 && w <= 256 && (w & (w - 1)) == 0; }

} // namespace

CDisplayManager::CDisplayManager(CGraphics& graphics) : window(&graphics)
{
    // Both globals are set before the first display is built, so code that runs inside a CDisplay
    // constructor can already use them.
    gDisplayWindow = window;
    gDisplayManager = this;
    for (const GraphicsDriver& driver : window->drivers())
    {
        // Only the first eight drivers with a 3D mode fit the table; the rest are not used.
        if (displayCount == MAX_DISPLAYS)
        {
            break;
        }
        auto display = std::make_unique<CDisplay>(driver.primary ? nullptr : &driver.guid);
        // A display without a 3D mode is dropped at once. Kept ones are packed from slot 0, so
        // every slot below displayCount holds a display and the loops need no null check.
        if (display->mode3DCount != 0)
        {
            displays[displayCount++] = std::move(display);
        }
    }
}

CDisplayManager::~CDisplayManager()
{
    // Members would otherwise be destroyed in reverse order of declaration, textures first.
    // Resetting by hand lets the displays, with their device copies, go before the shared
    // textures.
    for (auto& display : displays)
    {
        display.reset();
    }
    for (auto& texture : textures)
    {
        texture.reset();
    }
    gDisplayManager = nullptr;
    gDisplayWindow = nullptr;
}

CTexture* CDisplayManager::texture(int index) const
{
    return index >= 0 && index < textureCount ? textures[index].get() : nullptr;
}

void CDisplayManager::presentAll()
{
    for (int i = 0; i < displayCount; ++i)
    {
        displays[i]->present();
    }
}

int CDisplayManager::findTexture(const char* name, uint32_t flags, int textureStage)
{
    // A null name is looked up as an empty one; if it is then loaded, loadTexture refuses it for
    // its length.
    const std::string_view wanted(name != nullptr ? name : "");
    for (int i = 0; i < textureCount; ++i)
    {
        // Textures with an owner are passed over here even when the name fits; only
        // findTextureInGroup can return them.
        if (textures[i]->owner == 0 && sameName(textures[i]->name, wanted))
        {
            return i;
        }
    }
    return (flags & TEXTURE_LOAD) != 0 ? loadTexture(name, flags, textureStage) : -1;
}

int CDisplayManager::findTextureInGroup(const char* name,
                                        uintptr_t owner,
                                        uint32_t flags,
                                        int textureStage)
{
    const std::string_view wanted(name != nullptr ? name : "");
    for (int i = 0; i < textureCount; ++i)
    {
        if ((textures[i]->owner == 0 || textures[i]->owner == owner) &&
            sameName(textures[i]->name, wanted))
        {
            return i;
        }
    }
    return (flags & TEXTURE_LOAD) != 0 ? loadTexture(name, flags, textureStage) : -1;
}

uint8_t*
CDisplayManager::readImage(const char* name, int& width, int& height, int& formatIndex) const
{
    // A record name is plain (loadRecord refuses paths); its extension picks the decoder.
    const std::string file = lowerCase(name);
    // The length test comes first because size() - 3 is unsigned and would wrap round for a
    // shorter name.
    const std::string extension = file.size() < 3 ? std::string() : file.substr(file.size() - 3);
    if (extension != "tga" && extension != "bmp")
    {
        return nullptr;
    }
    const CRecord record(file);
    if (!record)
    {
        return nullptr;
    }
    if (extension == "tga")
    {
        return decodeTga(record.data(), record.size(), width, height, formatIndex);
    }
    // The 24-bit decoder reports no format, so the index is set here; decodeTga gets the reference
    // and can set its own. In both cases the caller owns the returned pixels and frees them with
    // freeTextureRgba.
    formatIndex = 1;
    return decodeBmp24(record.data(), record.size(), &width, &height);
}

int CDisplayManager::loadTexture(const char* name, uint32_t flags, int textureStage)
{
    const std::string file = lowerCase(name);
    // Five characters is the shortest useful name, one letter plus ".bmp". Testing before the
    // image is read means there is nothing to free on this path. No search for an existing name is
    // made: loading twice gives two entries.
    if (textureCount >= MAX_TEXTURES || file.size() < 5 ||
        file.size() > static_cast<size_t>(TEXTURE_NAME_CHARS))
    {
        return -1;
    }
    int width = 0;
    int height = 0;
    int formatIndex = 1;
    uint8_t* pixels = readImage(file.c_str(), width, height, formatIndex);
    if (pixels == nullptr)
    {
        return -1;
    }
    if (!isTextureSize(width, height))
    {
        freeTextureRgba(pixels);
        return -1;
    }
    const int index =
        addTexture(file.c_str(), width, height, pixels, formatIndex,
                   (flags & TEXTURE_MIPMAPPED) != 0, textureStage, (flags & TEXTURE_UNUSED) != 0);
    // Without TEXTURE_KEEP_PIXELS the upload cannot wait for the next frame, because the pixels
    // are freed straight after it. The null pointer then tells uploadTexture to read the record
    // again if the texture becomes dirty later. A failed addTexture has already freed the pixels.
    if (index >= 0 && (flags & TEXTURE_KEEP_PIXELS) == 0)
    {
        uploadTexture(index);
        freeTextureRgba(textures[index]->pixels);
        textures[index]->pixels = nullptr;
    }
    return index;
}

int CDisplayManager::addTexture(const char* name,
                                int width,
                                int height,
                                uint8_t* pixels,
                                int formatIndex,
                                bool mipMapped,
                                int textureStage,
                                bool unused)
{
    const std::string file = lowerCase(name);
    // The device surfaces are square powers of two and are filled row by row from these pixels.
    if (textureCount >= MAX_TEXTURES || file.size() > static_cast<size_t>(TEXTURE_NAME_CHARS) ||
        !isTextureSize(width, height))
    {
        freeTextureRgba(pixels);
        return -1;
    }
    if (gGameConfig != nullptr && gGameConfig->textureLog)
    {
        // The first texture starts the log afresh; later ones append to it.
        if (FILE* log = std::fopen("Textures.txt", textureCount == 0 ? "w" : "a+"))
        {
            std::fprintf(log, "%s    \t%dx%d\n", file.c_str(), width, height);
            std::fclose(log);
        }
    }
    CTexture* texture = new CTexture(file.c_str(), width, height, pixels, formatIndex);
    if (texture == nullptr)
    {
        freeTextureRgba(pixels);
        return -1;
    }
    const int index = textureCount;
    textures[index] = CRef<CTexture>::adopt(texture);
    for (int i = 0; i < displayCount; ++i)
    {
        // Only displays that are already open get a device copy here.
        if (displays[i]->isCreated)
        {
            displays[i]->createDeviceTexture(static_cast<uint32_t>(index), width, height,
                                             formatIndex, mipMapped, textureStage, unused);
        }
    }
    // This works before textureCount is raised because markTextureDirty checks the slot itself and
    // not the count, unlike texture().
    markTextureDirty(index, 0, 0, width, height);
    ++textureCount;
    return index;
}

void CDisplayManager::markTextureDirty(int index, int x, int y, int w, int h)
{
    if (index < 0 || index >= MAX_TEXTURES || !textures[index])
    {
        return;
    }
    textures[index]->markDirty(x, y, w, h);
    // The range only widens: marking 5 and then 9 makes it 5 to 9. The textures between are
    // visited too, but uploadTexture skips those that are not dirty.
    dirtyHigh = std::max(dirtyHigh, index);
    dirtyLow = std::min(dirtyLow, index);
}

void CDisplayManager::uploadDirtyTextures()
{
    // An installed loading display moves by close to 5000 over the whole range.
    const int share = dirtyHigh >= dirtyLow ? LOADING_UPLOAD_SHARE / (dirtyHigh - dirtyLow + 1) : 0;
    for (int i = dirtyLow; dirtyHigh >= 0 && i <= dirtyHigh; ++i)
    {
        uploadTexture(i);
        if (gProgressBar != nullptr)
        {
            gProgressBar->advance(share);
        }
    }
    // The empty range has low above high, so the first mark sets both ends.
    dirtyLow = MAX_TEXTURES;
    dirtyHigh = -1;
}

void CDisplayManager::uploadTexture(int index)
{
    CTexture* texture = this->texture(index);
    if (texture == nullptr || !texture->dirty)
    {
        return;
    }
    if (texture->pixels == nullptr)
    {
        // TEXTURE_RELOAD_ONLY leaves the dirty rectangle alone and keeps the pixels for the upload
        // below; without it the reload would do an upload of its own.
        reloadTexturePixels(index, TEXTURE_RELOAD_ONLY);
    }
    if (texture->pixels != nullptr)
    {
        for (int i = 0; i < displayCount; ++i)
        {
            CDeviceTexture* deviceTexture = displays[i]->deviceTextures[index].get();
            if (displays[i]->isCreated && deviceTexture != nullptr)
            {
                deviceTexture->upload(texture->pixels, texture->dirtyX, texture->dirtyY,
                                      texture->dirtyWidth, texture->dirtyHeight);
            }
        }
    }
    // Cleared even when no pixels could be read, so a missing record is not tried again until the
    // texture is next marked.
    texture->dirty = false;
}

void CDisplayManager::reloadTexturePixels(int index, uint32_t flags)
{
    CTexture* texture = this->texture(index);
    if (texture == nullptr)
    {
        return;
    }
    int width = 0;
    int height = 0;
    int formatIndex = texture->formatIndex;
    uint8_t* pixels = readImage(texture->name, width, height, formatIndex);
    if (pixels == nullptr)
    {
        return;
    }
    // The device surfaces keep the first size: a file that changed size is not taken.
    if (width != texture->width || height != texture->height)
    {
        freeTextureRgba(pixels);
        return;
    }
    // The old pixels are freed only once the new ones are known to fit, so a failed reload leaves
    // the texture as it was.
    freeTextureRgba(texture->pixels);
    texture->pixels = pixels;
    if ((flags & TEXTURE_RELOAD_ONLY) != 0)
    {
        return;
    }
    if ((flags & TEXTURE_KEEP_PIXELS) != 0)
    {
        markTextureDirty(index, 0, 0, texture->width, texture->height);
        return;
    }
    // Marks the texture alone, not the manager's range, since the upload follows at once.
    texture->markDirty(0, 0, texture->width, texture->height);
    uploadTexture(index);
    freeTextureRgba(texture->pixels);
    texture->pixels = nullptr;
}

void CDisplayManager::restoreLostTextures()
{
    for (int index = 0; index < textureCount; ++index)
    {
        bool restored = false;
        for (int i = 0; i < displayCount; ++i)
        {
            CDeviceTexture* deviceTexture = displays[i]->deviceTextures[index].get();
            if (displays[i]->isCreated && deviceTexture != nullptr &&
                deviceTexture->surface->isLost())
            {
                deviceTexture->surface->restore();
                restored = true;
            }
        }
        if (restored)
        {
            // Restoring a surface gives back its memory but not its contents, so the whole texture
            // is marked for the next uploadDirtyTextures. One lost copy is enough to refill the
            // copies on all open displays.
            markTextureDirty(index, 0, 0, textures[index]->width, textures[index]->height);
        }
    }
}

void CDisplayManager::fillTexture(int index, const uint8_t colour[4])
{
    if (CTexture* texture = this->texture(index))
    {
        // The texture should still hold its pixels: if they were freed, the upload reads the
        // record again and the fill does not show. The same goes for fadeTextureAlpha and
        // copyTextureRect.
        texture->fill(colour);
        markTextureDirty(index, 0, 0, texture->width, texture->height);
    }
}

void CDisplayManager::fadeTextureAlpha(int index, int amount)
{
    if (CTexture* texture = this->texture(index))
    {
        texture->fadeAlpha(amount);
        markTextureDirty(index, 0, 0, texture->width, texture->height);
    }
}

void CDisplayManager::copyTextureRect(int source, int destination, int x, int y, int mode)
{
    CTexture* from = texture(source);
    CTexture* to = texture(destination);
    if (from == nullptr || to == nullptr)
    {
        return;
    }
    // The whole source is copied with its corner at x, y of the destination, and only that area of
    // the destination is marked.
    from->blit(*to, 0, 0, from->width, from->height, x, y, mode);
    markTextureDirty(destination, x, y, from->width, from->height);
}
