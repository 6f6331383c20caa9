/*
 * Turns a JSON scene description into a HostScene, or into one line of error text that names the
 * offending place. Control runs from readSceneFile, which loads the bytes, to readScene, which
 * parses them and hands the document to CSceneParser. The parser walks top down with small readers
 * that check type and range before they convert, and each passes along a "where" path for
 * messages. Textures are read before materials and materials before models, because names are
 * turned into indices as they are met; model parents are linked last. The first bad value throws,
 * and readScene turns the exception into a false result.
 */
#include "exporter/host/CSceneReader.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

using nlohmann::json;

namespace
{

// Upper bound on the corners of one polygon. The message in parsePolygon spells the number out, so
// the two have to change together.
constexpr int MAX_POLYGON_CORNERS = 4096;

// A type of its own lets readScene catch the refusals raised here without also swallowing every
// other std::runtime_error.
struct CSceneError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Ends the whole parse, as nothing between here and readScene catches the exception. Being
// noreturn, it lets callers test a pointer for null, call this, and then use the pointer without
// an else branch. A typical where is "models[2].mesh.polygons[0].vertices".
[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw CSceneError(where + ": " + what);
}

// Refuses a value that is not an object, and any key outside the given list, so a misspelt
// optional field is reported instead of being silently ignored. Run it before field() is used on
// the same value. A field added to the format must be added to the caller's list too, or files
// that use it are refused.
void checkKeys(const json& object,
               const std::string& where,
               std::initializer_list<const char*> keys)
{
    if (!object.is_object())
    {
        fail(where, "expected an object");
    }
    for (const auto& item : object.items())
    {
        bool known = false;
        for (const char* key : keys)
        {
            known = known || item.key() == key;
        }
        if (!known)
        {
            fail(where, "unknown field \"" + item.key() + "\"");
        }
    }
}

// Returns null when the key is absent. A key that is present with a JSON null yields a pointer to
// that null value, which the typed readers then refuse, so null is not a way to leave a field out.
// The pointer refers into the parsed document and lives as long as it does.
const json* field(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Keeps double precision but accepts only magnitudes that fit a float, so 1e39 is refused here.
// That bound is what lets readFloat and readColour narrow the result without overflow.
double readDouble(const json& value, const std::string& where)
{
    if (!value.is_number())
    {
        fail(where, "expected a number");
    }
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
    {
        fail(where, "number out of range");
    }
    return number;
}

// Narrowing can still round: a tiny value such as 1e-50 becomes 0, so a caller that cares must
// test the float and not the text.
float readFloat(const json& value, const std::string& where)
{
    return static_cast<float>(readDouble(value, where));
}

// Accepts low and high themselves. A number written as 2.0 is stored as floating point and is
// refused, even though its value is whole.
int readInt(const json& value, const std::string& where, int low, int high)
{
    if (!value.is_number_integer())
    {
        fail(where, "expected an integer");
    }
    // The parser stores large positive integers as unsigned. Casting 18446744073709551615 straight
    // to int64_t would give -1, which could pass a range that allows negatives; capping at
    // INT64_MAX first makes it fail the upper bound as it should.
    const int64_t number =
        value.is_number_unsigned()
            ? static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), INT64_MAX))
            : value.get<int64_t>();
    if (number < low || number > high)
    {
        fail(where,
             "expected an integer from " + std::to_string(low) + " to " + std::to_string(high));
    }
    // Fits, since low and high are ints and the value lies between them.
    return static_cast<int>(number);
}

bool readBool(const json& value, const std::string& where)
{
    if (!value.is_boolean())
    {
        fail(where, "expected true or false");
    }
    return value.get<bool>();
}

std::string readString(const json& value, const std::string& where)
{
    if (!value.is_string())
    {
        fail(where, "expected a string");
    }
    return value.get<std::string>();
}

// Hands back the same reference it was given, so most callers use it purely as a check and go on
// with their own pointer.
const json& readArray(const json& value, const std::string& where)
{
    if (!value.is_array())
    {
        fail(where, "expected an array");
    }
    return value;
}

// Demands an exact length, so callers may index the result up to size - 1 without further checks.
const json& readTuple(const json& value, const std::string& where, size_t size)
{
    if (!value.is_array() || value.size() != size)
    {
        fail(where, "expected an array of " + std::to_string(size) + " values");
    }
    return value;
}

HostVec3 readVec3(const json& value, const std::string& where)
{
    const json& tuple = readTuple(value, where, 3);
    return {readDouble(tuple[0], where + "[0]"), readDouble(tuple[1], where + "[1]"),
            readDouble(tuple[2], where + "[2]")};
}

// Three floats with no limit to 0..1; values above 1 or below 0 pass through unchanged.
std::array<float, 3> readColour(const json& value, const std::string& where)
{
    const HostVec3 v = readVec3(value, where);
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

std::array<int, 2> readIntPair(const json& value, const std::string& where, int low, int high)
{
    const json& tuple = readTuple(value, where, 2);
    return {readInt(tuple[0], where + "[0]", low, high),
            readInt(tuple[1], where + "[1]", low, high)};
}

// Linear search that returns the first match, or -1. When two items share a name, the later one
// cannot be reached by name.
template <typename T> int findByName(const std::vector<T>& items, const std::string& name)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].name == name)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Resolves a name to its position in items: with textures "wood" and "brick", the value "brick"
// gives 1. The index stays right because the scene lists are only appended to. The list must be
// complete before the call, or a later entry is reported as missing.
template <typename T>
int readReference(const json& value, const std::string& where, const std::vector<T>& items)
{
    const std::string name = readString(value, where);
    const int index = findByName(items, name);
    if (index < 0)
    {
        fail(where, "no such name \"" + name + "\"");
    }
    return index;
}

// Holds just the base folder; everything read goes into the objects that the methods return or
// fill. A failure leaves by exception, so no half-read scene reaches the caller.
class CSceneParser
{
  public:
    explicit CSceneParser(std::string baseDir) : m_baseDir(std::move(baseDir)) {}

    // scene -> { framesPerSecond startFrame endFrame textures materials models }
    HostScene parseScene(const json& root)
    {
        checkKeys(root, "scene",
                  {"framesPerSecond", "startFrame", "endFrame", "textures", "materials", "models"});
        HostScene scene;
        if (const json* fps = field(root, "framesPerSecond"))
        {
            scene.framesPerSecond = readFloat(*fps, "framesPerSecond");
            // Tested after narrowing, so a rate like 1e-50, positive in the file but 0 as a float,
            // is refused as well.
            if (!(scene.framesPerSecond > 0.0f))
            {
                fail("framesPerSecond", "must be above 0");
            }
        }
        if (const json* start = field(root, "startFrame"))
        {
            scene.startFrame = readInt(*start, "startFrame", -1000000, 1000000);
        }
        if (const json* end = field(root, "endFrame"))
        {
            scene.endFrame = readInt(*end, "endFrame", -1000000, 1000000);
        }
        // The order of these three calls matters and does not depend on the order of keys in the
        // file: parseMaterial looks names up in scene.textures, and parseModel passes the scene on
        // to look them up in scene.materials.
        parseList(root, "textures",
                  [&](const json& item, const std::string& where)
                  { scene.textures.push_back(parseTexture(item, where)); });
        parseList(root, "materials",
                  [&](const json& item, const std::string& where)
                  { scene.materials.push_back(parseMaterial(item, where, scene)); });
        // One entry per model, in the same order as scene.models: the parent's name, empty for
        // none, and the path to quote in an error. Links wait until the list is complete so that a
        // model may name a parent that comes later in the file.
        std::vector<std::pair<std::string, std::string>> parents;
        parseList(root, "models",
                  [&](const json& item, const std::string& where)
                  { scene.models.push_back(parseModel(item, where, scene, parents)); });
        linkParents(scene, parents);
        return scene;
    }

  private:
    // A missing list counts as empty. Each item is passed on with its own path, such as
    // "materials[3]", from which the paths of its fields are built.
    template <typename F> void parseList(const json& root, const char* key, F&& parseItem)
    {
        const json* list = field(root, key);
        if (list == nullptr)
        {
            return;
        }
        readArray(*list, key);
        for (size_t i = 0; i < list->size(); ++i)
        {
            parseItem((*list)[i], std::string(key) + "[" + std::to_string(i) + "]");
        }
    }

    HostTexture parseTexture(const json& item, const std::string& where)
    {
        checkKeys(item, where,
                  {"name", "picture", "mapping", "uScale", "vScale", "uOffset", "vOffset",
                   "repeats", "alternate", "uvSwap", "uvWrapping", "cropMin", "cropMax", "curves"});
        HostTexture texture;
        const json* name = field(item, "name");
        if (name == nullptr)
        {
            fail(where, "missing \"name\"");
        }
        texture.name = readString(*name, where + ".name");
        if (const json* picture = field(item, "picture"))
        {
            const std::filesystem::path path(readString(*picture, where + ".picture"));
            // A relative picture is taken from the scene's folder: with base "/work/scene",
            // "wood.png" becomes "/work/scene/wood.png". With an empty base the path is kept as
            // written, and so stays relative to the working directory.
            texture.picture = path.is_absolute() || m_baseDir.empty() ? path.string()
                                                                      : (m_baseDir / path).string();
        }
        if (const json* mapping = field(item, "mapping"))
        {
            texture.mapping = readInt(*mapping, where + ".mapping", 0, 1000);
        }
        // Pairs each key with the member it fills. A key that is absent leaves the member at the
        // value HostTexture starts with.
        const std::pair<const char*, float HostTexture::*> floats[] = {
            {"uScale", &HostTexture::uScale},
            {"vScale", &HostTexture::vScale},
            {"uOffset", &HostTexture::uOffset},
            {"vOffset", &HostTexture::vOffset}};
        for (const auto& [key, member] : floats)
        {
            if (const json* value = field(item, key))
            {
                texture.*member = readFloat(*value, where + "." + key);
            }
        }
        if (const json* repeats = field(item, "repeats"))
        {
            const std::array<int, 2> r = readIntPair(*repeats, where + ".repeats", 0, 1000000);
            texture.uRepeat = r[0];
            texture.vRepeat = r[1];
        }
        if (const json* value = field(item, "alternate"))
        {
            texture.alternate = readBool(*value, where + ".alternate");
        }
        if (const json* value = field(item, "uvSwap"))
        {
            texture.uvSwap = readBool(*value, where + ".uvSwap");
        }
        if (const json* value = field(item, "uvWrapping"))
        {
            const json& pair = readTuple(*value, where + ".uvWrapping", 2);
            texture.uWrap = readBool(pair[0], where + ".uvWrapping[0]");
            texture.vWrap = readBool(pair[1], where + ".uvWrapping[1]");
        }
        // Highest crop coordinate accepted, 1048576, itself included.
        constexpr int CROP_LIMIT = 1 << 20;
        if (const json* value = field(item, "cropMin"))
        {
            texture.cropMin = readIntPair(*value, where + ".cropMin", 0, CROP_LIMIT);
        }
        if (const json* value = field(item, "cropMax"))
        {
            texture.cropMax = readIntPair(*value, where + ".cropMax", 0, CROP_LIMIT);
        }
        if (const json* curves = field(item, "curves"))
        {
            parseCurves(*curves, where + ".curves", texture);
        }
        return texture;
    }

    // curves -> { uOffset? vOffset? uScale? vScale? }, each { interpolation keys: [[time, value]] }
    void parseCurves(const json& curves, const std::string& where, HostTexture& texture)
    {
        checkKeys(curves, where, {"uOffset", "vOffset", "uScale", "vScale"});
        // The position of a name here is its slot in texture.curves, so uOffset goes to 0 and
        // vScale to 3. Reordering this array would move the curves to other slots without any
        // error.
        const char* names[CURVE_COUNT] = {"uOffset", "vOffset", "uScale", "vScale"};
        for (int c = 0; c < CURVE_COUNT; ++c)
        {
            const json* curve = field(curves, names[c]);
            if (curve == nullptr)
            {
                continue;
            }
            const std::string at = where + "." + names[c];
            checkKeys(*curve, at, {"interpolation", "keys"});
            HostFcurve& out = texture.curves[c];
            if (const json* kind = field(*curve, "interpolation"))
            {
                out.interpolation = readInt(*kind, at + ".interpolation", 0, 10);
            }
            const json* keys = field(*curve, "keys");
            if (keys == nullptr)
            {
                // A curve may set its interpolation without having keys; its key list then stays
                // empty.
                continue;
            }
            readArray(*keys, at + ".keys");
            for (size_t k = 0; k < keys->size(); ++k)
            {
                const std::string key = at + ".keys[" + std::to_string(k) + "]";
                const json& pair = readTuple((*keys)[k], key, 2);
                const HostFcurveKey parsed{readFloat(pair[0], key + "[0]"),
                                           readFloat(pair[1], key + "[1]")};
                // Times are compared as floats, after rounding. 16777216 and 16777217 both become
                // 16777216, so that pair is refused though it rises in the file. Equal times are
                // refused too.
                if (!out.keys.empty() && !(parsed.time > out.keys.back().time))
                {
                    fail(key, "key times must rise");
                }
                out.keys.push_back(parsed);
            }
        }
    }

    HostMaterial parseMaterial(const json& item, const std::string& where, const HostScene& scene)
    {
        checkKeys(item, where,
                  {"name", "shadingModel", "ambient", "diffuse", "specular", "transparency",
                   "reflection", "refractiveIndex", "textures"});
        HostMaterial material;
        const json* name = field(item, "name");
        if (name == nullptr)
        {
            fail(where, "missing \"name\"");
        }
        material.name = readString(*name, where + ".name");
        if (const json* value = field(item, "shadingModel"))
        {
            material.shadingModel = readInt(*value, where + ".shadingModel", 0, 1000);
        }
        // Optional colours, filled through member pointers; an absent one keeps the starting value
        // from HostMaterial.
        const std::pair<const char*, std::array<float, 3> HostMaterial::*> colours[] = {
            {"ambient", &HostMaterial::ambient},
            {"diffuse", &HostMaterial::diffuse},
            {"specular", &HostMaterial::specular}};
        for (const auto& [key, member] : colours)
        {
            if (const json* value = field(item, key))
            {
                material.*member = readColour(*value, where + "." + key);
            }
        }
        const std::pair<const char*, float HostMaterial::*> floats[] = {
            {"transparency", &HostMaterial::transparency},
            {"reflection", &HostMaterial::reflection},
            {"refractiveIndex", &HostMaterial::refractiveIndex}};
        for (const auto& [key, member] : floats)
        {
            if (const json* value = field(item, key))
            {
                material.*member = readFloat(*value, where + "." + key);
            }
        }
        if (const json* textures = field(item, "textures"))
        {
            readArray(*textures, where + ".textures");
            for (size_t i = 0; i < textures->size(); ++i)
            {
                // Stores indices into scene.textures, in the order listed; the same texture may
                // appear twice.
                material.textures.push_back(
                    readReference((*textures)[i], where + ".textures[" + std::to_string(i) + "]",
                                  scene.textures));
            }
        }
        return material;
    }

    // Overwrites just the parts that are present and leaves the rest of transform alone.
    // parseModel relies on this to give keys their fallback values.
    void parseTransform(const json& item, const std::string& where, HostTransform& transform)
    {
        if (const json* value = field(item, "rotation"))
        {
            transform.rotation = readVec3(*value, where + ".rotation");
        }
        if (const json* value = field(item, "scaling"))
        {
            transform.scaling = readVec3(*value, where + ".scaling");
        }
        if (const json* value = field(item, "translation"))
        {
            transform.translation = readVec3(*value, where + ".translation");
        }
    }

    // Appends exactly one entry to parents for each model it returns, which linkParents needs to
    // match the two lists by index.
    HostModel parseModel(const json& item,
                         const std::string& where,
                         const HostScene& scene,
                         std::vector<std::pair<std::string, std::string>>& parents)
    {
        checkKeys(item, where,
                  {"name", "parent", "type", "rotation", "scaling", "translation", "keys", "mesh"});
        HostModel model;
        const json* name = field(item, "name");
        if (name == nullptr)
        {
            fail(where, "missing \"name\"");
        }
        model.name = readString(*name, where + ".name");
        if (const json* parent = field(item, "parent"))
        {
            parents.emplace_back(readString(*parent, where + ".parent"), where + ".parent");
        }
        else
        {
            // A placeholder keeps parents in step with the models. Without it, each later model
            // would be linked through some other model's entry. An explicit empty parent name has
            // the same effect as no parent.
            parents.emplace_back(std::string(), where);
        }
        // Must come before the keys are read, because each key starts from a copy of this
        // transform.
        parseTransform(item, where, model.transform);
        if (const json* keys = field(item, "keys"))
        {
            readArray(*keys, where + ".keys");
            for (size_t k = 0; k < keys->size(); ++k)
            {
                const std::string at = where + ".keys[" + std::to_string(k) + "]";
                checkKeys((*keys)[k], at, {"frame", "rotation", "scaling", "translation"});
                const json* frame = field((*keys)[k], "frame");
                if (frame == nullptr)
                {
                    fail(at, "missing \"frame\"");
                }
                // Parts that a key omits come from the model's own transform, not from the key
                // before. With model scaling [2, 2, 2], a key that gives just a rotation has
                // scaling [2, 2, 2], even if the previous key scaled by 5.
                HostTransformKey key{readInt(*frame, at + ".frame", -1000000, 1000000),
                                     model.transform};
                parseTransform((*keys)[k], at, key.transform);
                // Frames must strictly rise, so a repeated frame is refused as well; readers of
                // model.keys can count on sorted, distinct frames.
                if (!model.keys.empty() && key.frame <= model.keys.back().frame)
                {
                    fail(at, "key frames must rise");
                }
                model.keys.push_back(key);
            }
        }
        const json* mesh = field(item, "mesh");
        // The default type follows from whether a mesh is present. An explicit "type" below
        // replaces it in either case, and does not affect whether the mesh is read.
        model.type = mesh != nullptr ? SAA_MESH_TYPE : 0;
        if (const json* type = field(item, "type"))
        {
            model.type = readInt(*type, where + ".type", 0, 1000);
        }
        if (mesh != nullptr)
        {
            model.mesh = parseMesh(*mesh, where + ".mesh", scene);
        }
        return model;
    }

    // Materials and vertices are read first because the later parts are checked against them:
    // normals and shapes by count, polygons by index.
    HostMesh parseMesh(const json& item, const std::string& where, const HostScene& scene)
    {
        checkKeys(item, where, {"materials", "vertices", "normals", "polygons", "shapes"});
        HostMesh mesh;
        if (const json* materials = field(item, "materials"))
        {
            readArray(*materials, where + ".materials");
            for (size_t i = 0; i < materials->size(); ++i)
            {
                // Indices into scene.materials. Polygons do not use those directly; they index
                // this per-mesh list.
                mesh.materials.push_back(
                    readReference((*materials)[i], where + ".materials[" + std::to_string(i) + "]",
                                  scene.materials));
            }
        }
        if (const json* vertices = field(item, "vertices"))
        {
            mesh.positions = parsePoints(*vertices, where + ".vertices");
        }
        if (const json* normals = field(item, "normals"))
        {
            mesh.normals = parsePoints(*normals, where + ".normals");
            // Normals may be left out, but once given they match the positions one to one. A mesh
            // without vertices therefore accepts nothing but an empty list.
            if (mesh.normals.size() != mesh.positions.size())
            {
                fail(where + ".normals", "expected one normal per vertex");
            }
        }
        if (const json* polygons = field(item, "polygons"))
        {
            readArray(*polygons, where + ".polygons");
            for (size_t i = 0; i < polygons->size(); ++i)
            {
                mesh.polygons.push_back(parsePolygon(
                    (*polygons)[i], where + ".polygons[" + std::to_string(i) + "]", mesh));
            }
        }
        if (const json* shapes = field(item, "shapes"))
        {
            readArray(*shapes, where + ".shapes");
            for (size_t i = 0; i < shapes->size(); ++i)
            {
                const std::string at = where + ".shapes[" + std::to_string(i) + "]";
                checkKeys((*shapes)[i], at, {"frame", "vertices"});
                const json* frame = field((*shapes)[i], "frame");
                const json* vertices = field((*shapes)[i], "vertices");
                if (frame == nullptr || vertices == nullptr)
                {
                    fail(at, "expected \"frame\" and \"vertices\"");
                }
                HostShape shape{readInt(*frame, at + ".frame", -1000000, 1000000),
                                parsePoints(*vertices, at + ".vertices")};
                // Each shape gives a position for every mesh vertex, so a vertex index that is
                // valid for the mesh is valid for its shapes too.
                if (shape.positions.size() != mesh.positions.size())
                {
                    fail(at + ".vertices", "expected as many vertices as the mesh has");
                }
                if (!mesh.shapes.empty() && shape.frame <= mesh.shapes.back().frame)
                {
                    fail(at, "shape frames must rise");
                }
                mesh.shapes.push_back(std::move(shape));
            }
        }
        return mesh;
    }

    std::vector<HostVec3> parsePoints(const json& list, const std::string& where)
    {
        readArray(list, where);
        std::vector<HostVec3> points;
        points.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            points.push_back(readVec3(list[i], where + "[" + std::to_string(i) + "]"));
        }
        return points;
    }

    // Reads one polygon and checks its indices against the mesh read so far, so mesh.positions and
    // mesh.materials must already be filled.
    HostPolygon parsePolygon(const json& item, const std::string& where, const HostMesh& mesh)
    {
        checkKeys(item, where, {"vertices", "material", "uvs", "colors"});
        HostPolygon polygon;
        const json* vertices = field(item, "vertices");
        if (vertices == nullptr)
        {
            fail(where, "missing \"vertices\"");
        }
        readArray(*vertices, where + ".vertices");
        if (vertices->size() < 3 || vertices->size() > MAX_POLYGON_CORNERS)
        {
            fail(where + ".vertices", "expected 3 to 4096 corners");
        }
        // Highest valid vertex index: 7 for a mesh of 8 vertices, and -1 for a mesh with none. The
        // loop tests for -1 to give a clear message in place of an impossible range "from 0 to
        // -1".
        const int last = static_cast<int>(mesh.positions.size()) - 1;
        for (size_t i = 0; i < vertices->size(); ++i)
        {
            const std::string at = where + ".vertices[" + std::to_string(i) + "]";
            if (last < 0)
            {
                fail(at, "the mesh has no vertices");
            }
            polygon.vertices.push_back(readInt((*vertices)[i], at, 0, last));
        }
        if (const json* material = field(item, "material"))
        {
            // The number in the file is a position in the mesh's own material list, not in the
            // scene's. If the mesh lists "steel" then "glass", 1 means "glass" wherever that
            // stands in the scene.
            const int count = static_cast<int>(mesh.materials.size());
            if (count == 0)
            {
                fail(where + ".material", "the mesh has no materials");
            }
            polygon.material = readInt(*material, where + ".material", 0, count - 1);
        }
        const size_t corners = polygon.vertices.size();
        if (const json* uvs = field(item, "uvs"))
        {
            // Uvs, and the colours below, are given per corner, not per mesh vertex, so a quad
            // needs exactly four of each if it has them at all.
            readTuple(*uvs, where + ".uvs", corners);
            for (size_t i = 0; i < corners; ++i)
            {
                const std::string at = where + ".uvs[" + std::to_string(i) + "]";
                const json& pair = readTuple((*uvs)[i], at, 2);
                polygon.uvs.push_back(
                    {readFloat(pair[0], at + "[0]"), readFloat(pair[1], at + "[1]")});
            }
        }
        if (const json* colours = field(item, "colors"))
        {
            readTuple(*colours, where + ".colors", corners);
            for (size_t i = 0; i < corners; ++i)
            {
                const std::string at = where + ".colors[" + std::to_string(i) + "]";
                const json& rgba = readTuple((*colours)[i], at, 4);
                std::array<uint8_t, 4> colour{};
                for (size_t c = 0; c < 4; ++c)
                {
                    // The range 0 to 255 is enforced first, so the cast to a byte loses nothing.
                    colour[c] = static_cast<uint8_t>(
                        readInt(rgba[c], at + "[" + std::to_string(c) + "]", 0, 255));
                }
                polygon.colors.push_back(colour);
            }
        }
        return polygon;
    }

    // Parents by name (the first model of a name), resolved once every model is known; a cycle
    // is refused. Both steps are linear in the number of models.
    static void linkParents(HostScene& scene,
                            const std::vector<std::pair<std::string, std::string>>& parents)
    {
        std::unordered_map<std::string, int> byName;
        for (size_t i = 0; i < scene.models.size(); ++i)
        {
            // emplace leaves an existing entry alone, which is how the first model of a name wins.
            byName.emplace(scene.models[i].name, static_cast<int>(i));
        }
        for (size_t i = 0; i < scene.models.size(); ++i)
        {
            if (parents[i].first.empty())
            {
                continue;
            }
            const auto found = byName.find(parents[i].first);
            if (found == byName.end())
            {
                fail(parents[i].second, "no such model \"" + parents[i].first + "\"");
            }
            scene.models[i].parent = found->second;
        }
        // 0 not yet walked, 1 on the chain being walked, 2 known to end at a root.
        std::vector<uint8_t> state(scene.models.size(), 0);
        std::vector<int> chain;
        for (size_t i = 0; i < scene.models.size(); ++i)
        {
            // Walks up from model i until it reaches a root or a model already settled. With 0 ->
            // 1 -> 2 and 2 a root, the first pass settles all three, and the passes for 1 and 2
            // stop at once. Each model joins a chain at most once.
            chain.clear();
            int at = static_cast<int>(i);
            while (at >= 0 && state[static_cast<size_t>(at)] == 0)
            {
                state[static_cast<size_t>(at)] = 1;
                chain.push_back(at);
                at = scene.models[static_cast<size_t>(at)].parent;
            }
            // State 1 can only come from the current walk, since every finished chain is set to 2
            // below. Meeting it means the walk has returned to itself, as with 0 -> 1 -> 0 or a
            // model that is its own parent. The message names the model where the walk began,
            // which may merely hang below the loop.
            if (at >= 0 && state[static_cast<size_t>(at)] == 1)
            {
                fail(parents[i].second, "the parent chain loops");
            }
            // Has to happen before the next model is walked; a leftover 1 would make a sound chain
            // that joins this one look like a loop.
            for (const int walked : chain)
            {
                state[static_cast<size_t>(walked)] = 2;
            }
        }
    }

    // Type given to a model that has a mesh but no "type" of its own.
    static constexpr int SAA_MESH_TYPE = 4;
    std::filesystem::path m_baseDir;
};

} // namespace

// Returns true with scene replaced, or false with error set. name serves just as the prefix of the
// message; baseDir is the folder for relative pictures.
bool readScene(const std::string& name,
               const std::string& text,
               const std::string& baseDir,
               HostScene& scene,
               std::string& error)
{
    try
    {
        const json root = json::parse(text);
        // The assignment happens after the whole parse has succeeded, so on a refusal the caller's
        // scene keeps what it held before.
        scene = CSceneParser(baseDir).parseScene(root);
        return true;
    }
    catch (const json::exception& e)
    {
        error = name + ": " + e.what();
    }
    catch (const CSceneError& e)
    {
        error = name + ": " + e.what();
    }
    // Reached for bad JSON and for refused content. Other exceptions, such as running out of
    // memory, are not caught here and go on to the caller.
    return false;
}

bool readSceneFile(const std::string& path, HostScene& scene, std::string& error)
{
    // Opened without waiting (a FIFO would block) and read only when it is a regular file: a
    // device such as /dev/zero never ends.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = path + ": cannot open the file: " + std::strerror(errno);
        return false;
    }
    struct stat info = {};
    // Checks the open descriptor, not the path, so the answer is about the very file that will be
    // read even if the path is replaced meanwhile. A directory can be opened read-only, and it is
    // turned away here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        error = path + ": not a regular file";
        return false;
    }
    // The size is fixed now. Bytes appended later are not read, and a file that shrinks is
    // reported as not read whole. An empty file skips the loop and is then refused by the JSON
    // parser.
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    int cause = 0;
    // read may return fewer bytes than asked for, so the loop continues from done until the buffer
    // is full. A call interrupted by a signal is simply repeated.
    while (done < text.size())
    {
        const ssize_t got = read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got <= 0)
        {
            // errno is saved at once because close below may change it. Zero marks an early end of
            // file, which has no system error to quote.
            cause = got < 0 ? errno : 0;
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    if (done != text.size())
    {
        error = path + ": cannot read the file" +
                (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string(" whole"));
        return false;
    }
    // Gives "scenes" for "scenes/a.json" and an empty string for a bare "a.json", in which case
    // picture paths are left as written.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return readScene(path, text, folder, scene, error);
}
