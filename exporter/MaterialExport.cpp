/*
 * Builds the table of distinct materials in gMaterials that triangles refer to by index.
 * exportMaterial appends a work entry, fills its colours and flags from the host's shading model,
 * then its texture and crop, and finally drops it if an equal entry came before. On the way a
 * picture is converted to a game texture the first time its name turns up; later materials copy
 * the result from the table. Once the triangles hold their indices, compactMaterials removes the
 * entries no triangle uses.
 */
#include "exporter/MaterialExport.h"

#include "exporter/AnimationExport.h"
#include "exporter/ExportGlobals.h"
#include "exporter/TextureImages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace
{

// Texture names are cut to this many characters before the extension, so pictures that differ only
// further on share one name.
constexpr size_t TEXTURE_BASE_LENGTH = 11;

// Picture names arrive in any case; find the file whatever the case of each part of its path.
std::string findFileNoCase(const std::string& path)
{
    namespace fs = std::filesystem;
    // With an error code, exists() and the opening of a folder report failure here instead of
    // throwing; a folder that cannot be opened simply lists nothing.
    std::error_code error;
    if (fs::exists(path, error))
    {
        return path;
    }
    const fs::path wanted(path);
    // An absolute path starts from its root. A relative one starts empty, which is why the search
    // below lists "." for its first part.
    fs::path found = wanted.root_path();
    for (const fs::path& part : wanted.relative_path())
    {
        fs::path next = found / part;
        if (!fs::exists(next, error))
        {
            const fs::path folder = found.empty() ? fs::path(".") : found;
            for (const auto& entry : fs::directory_iterator(folder, error))
            {
                if (equalsNoCase(entry.path().filename().string(), part.string()))
                {
                    // Joining the file name to found, rather than taking the entry's own path,
                    // keeps a leading "./" out of a relative result.
                    next = found / entry.path().filename();
                    break;
                }
            }
        }
        // A part with no match stays as it was asked for, so the path returned may not exist and
        // the caller's read must cope with that.
        found = next;
    }
    return found.string();
}

// Takes either kind of slash and drops only the last extension: "pics\wood.old.pic" gives
// "wood.old".
std::string fileStem(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

std::string withoutExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Fills the entry's texture name, alpha flags and picture size, and writes the game texture when
// this picture has not been written before.
void exportTexture(const std::string& pictureName, ExportedMaterial& entry)
{
    // Lower case here lets the picture names be compared exactly further down.
    // "Pics/LongTextureName" gives the picture "longtexturename" and the base "longtexture".
    const std::string name = lowerCase(pictureName);
    const std::string picture = fileStem(name);
    const std::string base = picture.substr(0, TEXTURE_BASE_LENGTH);
    entry.textureName = base;
    entry.pictureName = picture;
    const size_t count = gMaterials.size() - 1; // the last entry is the one being filled
    for (size_t i = 0; i < count; ++i)
    {
        const ExportedMaterial& other = gMaterials[i];
        // Entries already in the table carry ".bmp" or ".tga", so the extension comes off before
        // the comparison. Materials without a texture have an empty name and are skipped.
        if (other.textureName.empty() || !equalsNoCase(withoutExtension(other.textureName), base))
        {
            continue;
        }
        // Two pictures cut to the same base cannot both be written. The earlier one is kept for
        // both materials, and EXPORT_OK makes this a warning only.
        if (other.pictureName != picture)
        {
            reportError(format("WARNING: Textures %s and %s both become %s",
                               other.pictureName.c_str(), picture.c_str(),
                               other.textureName.c_str()),
                        EXPORT_OK);
        }
        // The picture is not read again, so what reading it produced is copied: the name with its
        // extension, the alpha bits and the size the crop needs. The other flags describe the
        // material and stay its own.
        entry.textureName = other.textureName;
        entry.renderFlags |= other.renderFlags & RENDER_ALPHA_MASK;
        entry.textureWidth = other.textureWidth;
        entry.textureHeight = other.textureHeight;
        return;
    }
    PicPicture image;
    // The picture must be read before the alpha test further down, which picks the file type from
    // these flags.
    const bool read = readPicFile(findFileNoCase(name + ".pic"), image, entry.renderFlags);
    entry.textureWidth = image.width;
    entry.textureHeight = image.height;
    const char* problem = nullptr;
    // Tested before the general read failure so that an oversized picture gets the more exact
    // message.
    if (image.tooLarge)
    {
        problem = "ERROR: Texture %s is larger than 256 x 256";
    }
    else if (!read)
    {
        problem = "ERROR: Unable to read texture %s";
    }
    else if (image.width != image.height)
    {
        problem = "ERROR: Texture %s is not square";
    }
    else if (((image.width - 1) & image.width) != 0)
    {
        // A power of 2 shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64.
        problem = "ERROR: Size of texture %s is not a power of 2";
    }
    if (problem != nullptr)
    {
        // The mesh file is still written, naming the texture, but the export has failed.
        reportError(format(problem, entry.textureName.c_str()), EXPORT_FILE_ERROR);
        // The extension is added even now, so later materials with this picture match this entry
        // in the loop above and the error is not reported again for them.
        entry.textureName += ".bmp";
        return;
    }
    const bool alpha = (entry.renderFlags & (RENDER_ALPHA_BLEND | 0x200)) != 0;
    entry.textureName += alpha ? ".tga" : ".bmp";
    // The name, flags and size are complete by now, because the mesh file and the crop need them
    // even when no textures are written.
    if (!gExportTextures)
    {
        return;
    }
    const std::string message = format("Writing texture %s", entry.textureName.c_str());
    showStatus(message, 1);
    logLine(message);
    const std::string path = joinPath(gExportPath, entry.textureName);
    std::string reason;
    const bool written = alpha
                             ? writeTgaFile(path, image.width, image.height, image.pixels, reason)
                             : writeBmpFile(path, image.width, image.height, image.pixels, reason);
    if (!written)
    {
        reportError(format("ERROR: Unable to write texture %s (%s)", path.c_str(), reason.c_str()),
                    EXPORT_FILE_ERROR);
    }
}

// Picks the colours by shading model. Model 4 has all three of its own, model 3 uses its diffuse
// colour as specular, model 7 reads none and becomes white, and the rest use diffuse for all
// three.
void readColours(const SAA_Elem& scene,
                 const SAA_Elem& material,
                 int shadingModel,
                 ExportedMaterial& entry)
{
    float diffuse[3] = {0, 0, 0};
    float ambient[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    if (shadingModel != 7)
    {
        SAA_CALL(gHost->materialGetDiffuse(scene, material, &diffuse[0], &diffuse[1], &diffuse[2]));
    }
    if (shadingModel == 3 || shadingModel == 4)
    {
        SAA_CALL(gHost->materialGetAmbient(scene, material, &ambient[0], &ambient[1], &ambient[2]));
    }
    if (shadingModel == 4)
    {
        SAA_CALL(
            gHost->materialGetSpecular(scene, material, &specular[0], &specular[1], &specular[2]));
    }
    for (int c = 0; c < 3; ++c)
    {
        switch (shadingModel)
        {
        case 3:
            entry.ambient[c] = ambient[c];
            entry.specular[c] = diffuse[c];
            break;
        case 4:
            entry.ambient[c] = ambient[c];
            entry.specular[c] = specular[c];
            break;
        case 7:
            // Set in the local copy because the line after the switch stores it in the entry for
            // every model.
            diffuse[c] = 1.0f;
            entry.ambient[c] = entry.specular[c] = 1.0f;
            break;
        default:
            entry.ambient[c] = entry.specular[c] = diffuse[c];
            break;
        }
        entry.diffuse[c] = diffuse[c];
    }
}

void readShading(const SAA_Elem& scene, const SAA_Elem& material, ExportedMaterial& entry)
{
    int shadingModel = 0;
    SAA_CALL(gHost->materialGetShadingModel(scene, material, &shadingModel));
    switch (shadingModel)
    {
    case 1:
    case 3:
        break;
    case 4:
        entry.renderFlags |= RENDER_SPECULAR;
        break;
    case 5:
        entry.renderFlags |= RENDER_SHADING_5;
        break;
    case 7:
        entry.renderFlags |= RENDER_VERTEX_COLOURS;
        // Set for the whole export as soon as one material uses this model; nothing here clears it
        // again.
        gVertexColours = true;
        break;
    default:
        showStatus("Unsupported Shading Mode Found - defaulting to Constant\n", 2);
        shadingModel = 1;
        break;
    }
    readColours(scene, material, shadingModel, entry);
    float transparency = 0.0f;
    float refractiveIndex = 0.0f;
    SAA_CALL(gHost->materialGetTransparency(scene, material, &transparency));
    SAA_CALL(gHost->materialGetReflection(scene, material, &entry.reflectivity));
    SAA_CALL(gHost->materialGetRefractiveIndex(scene, material, &refractiveIndex));
    // The host gives transparency and the table holds opacity: 0.25 becomes an alpha of 0.75.
    entry.alpha = 1.0f - transparency;
    // A reflectivity of 0.1 or less is still stored in the entry but does not set the flag.
    if (entry.reflectivity > 0.1f)
    {
        entry.renderFlags |= RENDER_REFLECTIVE;
    }
    if (refractiveIndex > 1.0f)
    {
        entry.renderFlags |= RENDER_REFRACTIVE;
    }
}

void readTexture(const SAA_Elem& scene,
                 const SAA_Elem& texture,
                 ExportedMaterial& entry,
                 UvPair& cropScale,
                 UvPair& cropOffset)
{
    int uRepeat = 1;
    int vRepeat = 1;
    int mapping = 0;
    SAA_CALL(gHost->texture2DGetRepeats(scene, texture, &uRepeat, &vRepeat));
    SAA_CALL(gHost->texture2DGetMapping(scene, texture, &mapping));
    if (mapping == SAA_TEXTURE_UV_MAP)
    {
        SAA_Boolean alternate = 0, swap = 0, uWrap = 0, vWrap = 0;
        SAA_CALL(gHost->texture2DGetAlternate(scene, texture, &alternate));
        SAA_CALL(gHost->texture2DGetUVSwap(scene, texture, &swap));
        SAA_CALL(gHost->texture2DGetUVWrapping(scene, texture, &uWrap, &vWrap));
    }
    int length = 0;
    SAA_CALL(gHost->texture2DGetPicNameLength(scene, texture, &length));
    // One character more than the reported length leaves room for the terminator, and a negative
    // length counts as 0.
    std::string picture(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    SAA_CALL(gHost->texture2DGetPicName(scene, texture, static_cast<int>(picture.size()),
                                        picture.data()));
    // Cuts the string at the terminator; otherwise the padding zeros would become part of the file
    // name.
    picture.resize(std::strlen(picture.c_str()));
    // Has to come before the crop is worked out, since it fills in the picture size that the crop
    // is divided by.
    exportTexture(picture, entry);
    int uMin = 0, vMin = 0, uMax = 0, vMax = 0;
    SAA_CALL(gHost->texture2DGetCropMin(scene, texture, &uMin, &vMin));
    SAA_CALL(gHost->texture2DGetCropMax(scene, texture, &uMax, &vMax));
    const float w = static_cast<float>(entry.textureWidth);
    const float h = static_cast<float>(entry.textureHeight);
    // The crop's maximum is the last pixel inside it, hence the 1 added. In a 256 x 256 picture, u
    // from 64 to 127 gives scale 0.25 and offset 0.25; v from 0 to 63 gives vStart 192 and vEnd
    // 256, so scale 0.25 and offset 0.75.
    const float uEnd = static_cast<float>(uMax + 1);
    const float vStart = h - static_cast<float>(vMax) - 1.0f; // v counts from the other edge
    const float vEnd = h - static_cast<float>(vMin);
    // A picture that could not be read has no size to crop against.
    if (w > 0.0f && h > 0.0f)
    {
        cropScale = {(uEnd - static_cast<float>(uMin)) / w, (vEnd - vStart) / h};
        cropOffset = {static_cast<float>(uMin) / w, vStart / h};
    }
    // Repeating a cropped picture would run into the pixels beside the crop, so it is reported,
    // but the export goes on. The test must come before the repeats are multiplied in, or a whole
    // picture repeated twice would look cropped.
    if ((uRepeat != 1 || vRepeat != 1) && (std::fabs(cropScale.u - 1.0f) >= FLOAT_TOLERANCE ||
                                           std::fabs(cropScale.v - 1.0f) >= FLOAT_TOLERANCE))
    {
        showStatus("Trying to tile a cropped texture", 2);
        logLine(format("WARNING: Trying to tile a cropped texture:\n\tuCropMin = %f\n\tuCropMax = "
                       "%f\n\tvCropMin = %f\n\tvCropMax = %f\n",
                       static_cast<double>(uMin), static_cast<double>(uEnd),
                       static_cast<double>(vStart), static_cast<double>(vEnd)));
    }
    cropScale.u *= static_cast<float>(uRepeat);
    cropScale.v *= static_cast<float>(vRepeat);
    if (gExportUVAnims)
    {
        entry.uvAnim = exportUvAnimation(scene, texture);
    }
}

// Neither value is greater than the other. Unlike ==, this makes a NaN equal to anything.
bool sameValue(float a, float b) { return !(a < b) && !(a > b); }

// Values must match exactly, without a tolerance. Picture name and size are not compared; the
// texture name stands for them.
bool sameMaterial(const ExportedMaterial& a, const ExportedMaterial& b)
{
    for (int c = 0; c < 3; ++c)
    {
        if (!sameValue(a.ambient[c], b.ambient[c]) || !sameValue(a.diffuse[c], b.diffuse[c]) ||
            !sameValue(a.specular[c], b.specular[c]))
        {
            return false;
        }
    }
    return compareUvAnims(a.uvAnim, b.uvAnim) == 0 && sameValue(a.alpha, b.alpha) &&
           sameValue(a.reflectivity, b.reflectivity) && a.renderFlags == b.renderFlags &&
           equalsNoCase(a.textureName, b.textureName);
}

} // namespace

void exportMaterial(const SAA_Elem& scene,
                    const SAA_Elem& material,
                    const SAA_Elem* texture,
                    int textureCount,
                    int& materialIndex,
                    UvPair& cropScale,
                    UvPair& cropOffset)
{
    // The crop of a whole picture, which is what a polygon without a texture gets.
    cropScale = {1.0f, 1.0f};
    cropOffset = {0.0f, 0.0f};
    // The entry goes into the table before it is filled because exportTexture takes the last entry
    // as the one in work. Nothing may be appended while the reference to it is in use, as growing
    // the vector would move it.
    gMaterials.emplace_back(); // the work entry
    ExportedMaterial& entry = gMaterials.back();
    readShading(scene, material, entry);
    if (textureCount > 1)
    {
        showStatus("Multiple textures per poly not yet supported\n", 2);
    }
    if (texture != nullptr)
    {
        readTexture(scene, *texture, entry, cropScale, cropOffset);
    }
    const size_t count = gMaterials.size() - 1;
    for (size_t i = 0; i < count; ++i)
    {
        if (sameMaterial(gMaterials[i], gMaterials.back()))
        {
            // Drops the work entry; the reference to it must not be used after this.
            gMaterials.pop_back();
            materialIndex = static_cast<int>(i);
            return;
        }
    }
    materialIndex = static_cast<int>(count);
}

void compactMaterials()
{
    if (gMaterials.empty())
    {
        return;
    }
    // Maps old indices to new ones, with -1 for a material not met yet. Triangles using 2, 0, 2 of
    // four materials leave a table of old 2 and old 0, and are renumbered 0, 1, 0.
    std::vector<int> newIndex(gMaterials.size(), -1);
    std::vector<ExportedMaterial> used;
    for (ExportedObject& object : gExportedObjectData)
    {
        for (auto& triangle : object.triangles)
        {
            const int old = triangle[0];
            // An index outside the table is left in the triangle unchanged.
            if (old < 0 || old >= static_cast<int>(gMaterials.size()))
            {
                continue;
            }
            if (newIndex[static_cast<size_t>(old)] < 0)
            {
                newIndex[static_cast<size_t>(old)] = static_cast<int>(used.size());
                used.push_back(gMaterials[static_cast<size_t>(old)]);
            }
            triangle[0] = newIndex[static_cast<size_t>(old)];
        }
    }
    // Indices kept anywhere but in the object table are stale from here on. This must run while
    // the objects are still loaded: with no triangles, the table ends up empty.
    gMaterials = std::move(used);
}
