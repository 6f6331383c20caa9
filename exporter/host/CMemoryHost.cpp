/*
 * Answers the host's scene calls from scenes held in memory. A handle is a row of plain numbers
 * (kind, scene slot, index, generation), and the find functions turn it back into a pointer, or
 * null when it does not fit the scene. Callers get a count from one call and pass that same count
 * to the call that fills the array. Loading or clearing a scene raises its slot's generation,
 * which makes the older element handles fail. The slot's current frame decides which transforms
 * and deformed shapes are read, so it has to be set before matrices or vertices are fetched.
 */
#include "exporter/host/CMemoryHost.h"

#include "exporter/host/CSceneReader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace
{

// The numbers start at 1, so a handle whose words are all zero is of no kind and is refused by the
// find functions.
enum HandleKind
{
    KIND_SCENE = 1,
    KIND_DATABASE,
    KIND_MODEL,
    KIND_MATERIAL,
    KIND_TEXTURE,
    KIND_FCURVE,
    KIND_VALUES,
    KIND_POLYGON = 11,
    KIND_VERTEX,
    KIND_KEY
};

// Sub-element words: kind, scene slot, owner index, polygon or curve, corner or key, geometry,
// generation.
enum SubWord
{
    SUB_KIND,
    SUB_SLOT,
    SUB_OWNER,
    SUB_ITEM,
    SUB_CORNER,
    // Set by meshGetPolygons, copied to the corners by vertexHandle and read by cornerPosition, so
    // the choice made when fetching polygons reaches the positions.
    SUB_GEOMETRY,
    // An element handle keeps its generation in word 4, a sub-element handle here in word 6; code
    // that rebuilds one from the other has to move it.
    SUB_GENERATION
};

constexpr double DEGREES_TO_RADIANS = 3.14159265358979323846 / 180.0;

// Where a frame falls between two keys: the lower key, the upper key and the weight of the upper.
template <typename Key>
void bracket(const std::vector<Key>& keys, int frame, size_t& a, size_t& b, double& t)
{
    // The defaults serve a frame at or before the first key. The keys must not be empty, as
    // front() is read at once.
    a = 0;
    b = 0;
    t = 0.0;
    if (frame <= keys.front().frame)
    {
        return;
    }
    if (frame >= keys.back().frame)
    {
        a = b = keys.size() - 1;
        return;
    }
    // The frame lies strictly between the first and the last key here, so the loop stops inside
    // the array, with b on a key later than the frame. With keys at 0, 10 and 20, frame 15 gives a
    // = 1, b = 2 and a weight of 0.5; frame 10 gives the same pair with weight 0. The divisor
    // below is therefore above zero.
    while (keys[b].frame <= frame)
    {
        a = b++;
    }
    t = static_cast<double>(frame - keys[a].frame) / (keys[b].frame - keys[a].frame);
}

HostVec3 mix(const HostVec3& a, const HostVec3& b, double t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Angles are mixed as plain numbers, component by component: halfway from 350 to 10 degrees is
// 180, not 0. A model without keys keeps its still transform at every frame.
HostTransform transformAt(const HostModel& model, int frame)
{
    if (model.keys.empty())
    {
        return model.transform;
    }
    size_t a = 0;
    size_t b = 0;
    double t = 0.0;
    bracket(model.keys, frame, a, b, t);
    const HostTransform& from = model.keys[a].transform;
    const HostTransform& to = model.keys[b].transform;
    return {mix(from.rotation, to.rotation, t), mix(from.scaling, to.scaling, t),
            mix(from.translation, to.translation, t)};
}

// Row-vector matrix of scaling, then rotation about x, y and z, then translation.
void localMatrix(const HostTransform& srt, double m[4][4])
{
    const double rx = srt.rotation[0] * DEGREES_TO_RADIANS;
    const double ry = srt.rotation[1] * DEGREES_TO_RADIANS;
    const double rz = srt.rotation[2] * DEGREES_TO_RADIANS;
    const double cx = std::cos(rx), sx = std::sin(rx);
    const double cy = std::cos(ry), sy = std::sin(ry);
    const double cz = std::cos(rz), sz = std::sin(rz);
    // Row r is where axis r goes. With a rotation of 90 degrees about z alone the first row is 0,
    // 1, 0, so x turns into y.
    const double rows[3][3] = {{cy * cz, cy * sz, -sy},
                               {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
                               {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy}};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            // The scaling comes before the rotation, so it multiplies whole rows, one factor per
            // axis. With ry at 0 the term -sy is -0.0, which adding 0.0 turns into 0.0.
            m[r][c] = rows[r][c] * srt.scaling[r] + 0.0; // no negative zeros
        }
        m[r][3] = 0.0;
        m[3][r] = srt.translation[r];
    }
    m[3][3] = 1.0;
}

void multiply(const double a[4][4], const double b[4][4], double out[4][4])
{
    // The product is built apart from out because out may be one of the factors: globalMatrix
    // passes the same array as a and out.
    double result[4][4];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            result[r][c] =
                a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
        }
    }
    std::memcpy(out, result, sizeof(result));
}

// A curve holds its first value before the first key and its last value after the last one.
// Without keys the result is still, the texture's own fixed value.
float evaluate(const HostFcurve& curve, float time, float still)
{
    const std::vector<HostFcurveKey>& keys = curve.keys;
    if (keys.empty())
    {
        return still;
    }
    if (time <= keys.front().time)
    {
        return keys.front().value;
    }
    // Finds the first key later than the time; the key before it is at or before the time, so the
    // division below has a divisor above zero.
    size_t b = 1;
    while (b < keys.size() && keys[b].time <= time)
    {
        ++b;
    }
    if (b == keys.size())
    {
        return keys.back().value;
    }
    const HostFcurveKey& from = keys[b - 1];
    const HostFcurveKey& to = keys[b];
    // With keys of 1.0 at time 0 and 3.0 at time 2, time 1 gives 1.0 for a constant curve; every
    // other interpolation is treated as linear and gives 2.0.
    if (curve.interpolation == SAA_FCURVE_CONSTANT)
    {
        return from.value;
    }
    const float t = (time - from.time) / (to.time - from.time);
    return from.value + (to.value - from.value) * t;
}

SI_Error copyName(const std::string& text, int length, char* out)
{
    if (out == nullptr || length < 1)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    // The length counts the terminator: "cube" needs 5, and a length of 4 yields "cub". A name cut
    // short still reports success. The length calls return the size without the terminator, so a
    // caller adds one before asking for the text.
    const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return SI_SUCCESS;
}

} // namespace

CMemoryHost::CMemoryHost(HostScene scene)
{
    m_scenes.push_back({std::move(scene), 0, 0, {}, {}});
    // The start frame is read from the slot, since the parameter has been moved from by now.
    m_scenes[0].currentFrame = m_scenes[0].scene.startFrame;
    indexChildren(m_scenes[0]);
}

// The children and the root of every model, found once, so that walking a scene of n models
// costs on the order of n however deep or wide its hierarchy: each model's walk up stops at the
// first ancestor whose root is known, and every model it passed learns that root.
void CMemoryHost::indexChildren(SceneSlot& slot)
{
    const std::vector<HostModel>& models = slot.scene.models;
    const size_t count = models.size();
    // A parent number outside the scene counts as no parent, which makes the model a root.
    const auto parentOf = [&](size_t i)
    {
        const int parent = models[i].parent;
        return parent >= 0 && static_cast<size_t>(parent) < count ? parent : -1;
    };
    // Both lists are rebuilt from nothing, so this must run after a slot's scene is replaced;
    // otherwise modelGetRoot and modelGetChildren would answer for the former scene.
    slot.children.assign(count, {});
    slot.roots.assign(count, -1);
    std::vector<size_t> passed;
    for (size_t i = 0; i < count; ++i)
    {
        if (parentOf(i) >= 0)
        {
            // Models are visited in index order, so the children of a model are listed in that
            // order too.
            slot.children[static_cast<size_t>(parentOf(i))].push_back(static_cast<int>(i));
        }
        size_t top = i;
        passed.clear();
        // The reader refuses parent loops; the bound keeps a scene made otherwise from hanging.
        while (slot.roots[top] < 0 && parentOf(top) >= 0 && passed.size() < count)
        {
            passed.push_back(top);
            top = static_cast<size_t>(parentOf(top));
        }
        // The walk ended at a model whose root is known or at one without a parent, which is its
        // own root. With parents 1, 2 and -1, the walk from model 0 passes 0 and 1, ends at 2 and
        // stores 2 for all three; the walks from 1 and 2 then stop at once.
        const int root = slot.roots[top] >= 0 ? slot.roots[top] : static_cast<int>(top);
        slot.roots[top] = root;
        for (const size_t below : passed)
        {
            slot.roots[below] = root;
        }
    }
}

// The values share one table by name, so setting a name again with another type replaces the
// earlier value, and getValue then finds it under the new type only.
void CMemoryHost::setStateValue(const std::string& name, bool value) { m_values[name] = value; }

void CMemoryHost::setFloatValue(const std::string& name, float value) { m_values[name] = value; }

void CMemoryHost::setStringValue(const std::string& name, const std::string& value)
{
    m_values[name] = value;
}

// A status other than SI_SUCCESS is what sceneInitInternal returns from then on, whatever version
// it is given.
void CMemoryHost::setInitStatus(SI_Error status) { m_initStatus = status; }

// Besides the status messages this also sends sceneLoad's reading errors to stderr; nothing else
// reports the text of those errors.
void CMemoryHost::setEchoStatus(bool echo) { m_echo = echo; }

// The messages in the order they arrived, with the line ends they were given.
const std::vector<HostStatusMessage>& CMemoryHost::statusMessages() const { return m_messages; }

// The generation word stays 0 and findScene does not look at it, so a scene handle outlives
// sceneClear and sceneLoad, while handles to the scene's elements do not.
SAA_Elem CMemoryHost::sceneHandle(int slot) const
{
    SAA_Elem handle;
    handle.word = {KIND_SCENE, slot, 0, 0, 0};
    return handle;
}

// Stamps the slot's present generation into the handle, which is what the find functions compare
// later. The slot must exist, as it is not checked here; sub carries the curve number of a
// KIND_FCURVE handle.
SAA_Elem CMemoryHost::elementHandle(int kind, int slot, int index, int sub) const
{
    SAA_Elem handle;
    handle.word = {kind, slot, index, sub, m_scenes[slot].generation};
    return handle;
}

// Tests the kind before the slot number, so a model handle is not taken for a scene although its
// word 1 holds a slot too.
CMemoryHost::SceneSlot* CMemoryHost::findScene(const SAA_Elem& scene)
{
    const int slot = scene.word[1];
    if (scene.word[0] != KIND_SCENE || slot < 0 || slot >= static_cast<int>(m_scenes.size()))
    {
        return nullptr;
    }
    return &m_scenes[slot];
}

// The handle must be a model's, belong to the same scene slot, carry the slot's present generation
// and hold an index within the model list. The generation matters after a reload: an old index 3
// may well exist in the new scene, but it would name another model. The callers turn the null
// result into their error code.
const HostModel* CMemoryHost::findModel(const SAA_Elem& scene, const SAA_Elem& model)
{
    const SceneSlot* slot = findScene(scene);
    if (slot == nullptr || model.word[0] != KIND_MODEL || model.word[1] != scene.word[1] ||
        model.word[4] != slot->generation || model.word[2] < 0 ||
        model.word[2] >= static_cast<int>(slot->scene.models.size()))
    {
        return nullptr;
    }
    return &slot->scene.models[model.word[2]];
}

// The same tests as findModel, against the material list; the kind test keeps a model or texture
// handle with a fitting index from being read as a material.
const HostMaterial* CMemoryHost::findMaterial(const SAA_Elem& scene, const SAA_Elem& material)
{
    const SceneSlot* slot = findScene(scene);
    if (slot == nullptr || material.word[0] != KIND_MATERIAL || material.word[1] != scene.word[1] ||
        material.word[4] != slot->generation || material.word[2] < 0 ||
        material.word[2] >= static_cast<int>(slot->scene.materials.size()))
    {
        return nullptr;
    }
    return &slot->scene.materials[material.word[2]];
}

// The same tests again for textures. findCurve relies on them as well, since a curve is addressed
// through its texture.
const HostTexture* CMemoryHost::findTexture(const SAA_Elem& scene, const SAA_Elem& texture)
{
    const SceneSlot* slot = findScene(scene);
    if (slot == nullptr || texture.word[0] != KIND_TEXTURE || texture.word[1] != scene.word[1] ||
        texture.word[4] != slot->generation || texture.word[2] < 0 ||
        texture.word[2] >= static_cast<int>(slot->scene.textures.size()))
    {
        return nullptr;
    }
    return &slot->scene.textures[texture.word[2]];
}

// A curve handle is its texture's handle with another kind and the curve number in word 3.
// Changing the kind on a copy lets findTexture check the slot, generation and index. The pointer
// still must not be null; it is written only when the curve is found.
const HostFcurve*
CMemoryHost::findCurve(const SAA_Elem& scene, const SAA_Elem& fcurve, float* still)
{
    SAA_Elem texture = fcurve;
    texture.word[0] = KIND_TEXTURE;
    const HostTexture* owner =
        fcurve.word[0] == KIND_FCURVE ? findTexture(scene, texture) : nullptr;
    const int which = fcurve.word[3];
    if (owner == nullptr || which < 0 || which >= CURVE_COUNT)
    {
        return nullptr;
    }
    // Indexed by the curve number, so the order here has to agree with the CURVE_ constants and
    // with the texture's curves array.
    const float values[CURVE_COUNT] = {owner->uOffset, owner->vOffset, owner->uScale,
                                       owner->vScale};
    *still = values[which];
    return &owner->curves[which];
}

// Rebuilds the owner's model handle from the sub-element's words, so findModel also rejects stale
// polygons and corners. The kind word is not tested: a corner handle leads to its polygon just as
// a polygon handle does, and callers that accept one kind check SUB_KIND themselves.
const HostPolygon* CMemoryHost::findPolygon(const SAA_Elem& scene, const SAA_SubElem& polygon)
{
    SAA_Elem model;
    model.word = {KIND_MODEL, polygon.word[SUB_SLOT], polygon.word[SUB_OWNER], 0,
                  polygon.word[SUB_GENERATION]};
    const HostModel* owner = findModel(scene, model);
    const int index = polygon.word[SUB_ITEM];
    if (owner == nullptr || index < 0 || index >= static_cast<int>(owner->mesh.polygons.size()))
    {
        return nullptr;
    }
    return &owner->mesh.polygons[index];
}

// Copying the whole handle keeps the owner, geometry and generation. The source may itself be a
// corner, which is how cornerNormal reaches the other corners of the same polygon.
SAA_SubElem CMemoryHost::vertexHandle(const SAA_SubElem& polygon, int corner) const
{
    SAA_SubElem vertex = polygon;
    vertex.word[SUB_KIND] = KIND_VERTEX;
    vertex.word[SUB_CORNER] = corner;
    return vertex;
}

// Indexes without checks, so the handle must have passed findPolygon and a corner test first. The
// result is in the model's own space: no matrix is applied.
HostVec3 CMemoryHost::cornerPosition(const SceneSlot& slot, const SAA_SubElem& vertex) const
{
    const HostModel& model = slot.scene.models[vertex.word[SUB_OWNER]];
    const HostMesh& mesh = model.mesh;
    const int index = mesh.polygons[vertex.word[SUB_ITEM]].vertices[vertex.word[SUB_CORNER]];
    // Any geometry other than the deformed one, or a mesh without shapes, reads the base
    // positions, which do not change with the frame.
    if (vertex.word[SUB_GEOMETRY] != SAA_GEOM_DEFORMED || mesh.shapes.empty())
    {
        return mesh.positions[index];
    }
    size_t a = 0;
    size_t b = 0;
    double t = 0.0;
    bracket(mesh.shapes, slot.currentFrame, a, b, t);
    // The shapes are addressed by vertex number like the base positions, so each must hold a
    // position for the vertices the polygons use.
    return mix(mesh.shapes[a].positions[index], mesh.shapes[b].positions[index], t);
}

// Stored normals are kept per vertex and returned as they are, in deformed geometry too. Without
// them the corners of a polygon share one face normal, worked out anew for each corner asked for.
HostVec3 CMemoryHost::cornerNormal(const SceneSlot& slot, const SAA_SubElem& vertex) const
{
    const HostMesh& mesh = slot.scene.models[vertex.word[SUB_OWNER]].mesh;
    const HostPolygon& polygon = mesh.polygons[vertex.word[SUB_ITEM]];
    if (!mesh.normals.empty())
    {
        return mesh.normals[polygon.vertices[vertex.word[SUB_CORNER]]];
    }
    // Newell's face normal of the polygon as it stands in this geometry.
    HostVec3 n{0.0, 0.0, 0.0};
    const int corners = static_cast<int>(polygon.vertices.size());
    // For the triangle (0,0,0), (1,0,0), (0,1,0) only the second edge adds anything, (1 - 0) * (0
    // + 1) to z, so the normal is (0,0,1). Corners that run anticlockwise as seen from the front
    // thus give a normal pointing to the viewer.
    for (int i = 0; i < corners; ++i)
    {
        const HostVec3 p = cornerPosition(slot, vertexHandle(vertex, i));
        const HostVec3 q = cornerPosition(slot, vertexHandle(vertex, (i + 1) % corners));
        n[0] += (p[1] - q[1]) * (p[2] + q[2]);
        n[1] += (p[2] - q[2]) * (p[0] + q[0]);
        n[2] += (p[0] - q[0]) * (p[1] + q[1]);
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A polygon without area, or with no extent at all, keeps the zero vector instead of being
    // divided by zero.
    if (length > 0.0)
    {
        n = {n[0] / length, n[1] / length, n[2] / length};
    }
    return n;
}

// Vectors are rows, so the model's own matrix stands on the left and each ancestor's is multiplied
// on the right, going up until a negative parent. Every ancestor is taken at the slot's current
// frame. The parent numbers must lie within the scene and form no loop.
void CMemoryHost::globalMatrix(const SceneSlot& slot, int model, double out[4][4]) const
{
    localMatrix(transformAt(slot.scene.models[model], slot.currentFrame), out);
    for (int parent = slot.scene.models[model].parent; parent >= 0;
         parent = slot.scene.models[parent].parent)
    {
        double above[4][4];
        localMatrix(transformAt(slot.scene.models[parent], slot.currentFrame), above);
        multiply(out, above, out);
    }
}

// The status set by setInitStatus comes first; only when that is SI_SUCCESS is the version
// compared, and it must equal SAA_SDK_VERSION exactly. A null version counts as a wrong one.
SI_Error CMemoryHost::sceneInitInternal(const char* version)
{
    if (m_initStatus != SI_SUCCESS)
    {
        return m_initStatus;
    }
    return version != nullptr && std::strcmp(version, SAA_SDK_VERSION) == 0 ? SI_SUCCESS
                                                                            : SI_ERR_BAD_VERSION;
}

// The host has one list of values, so the handle needs nothing but its kind, and it stays usable
// after scenes are loaded or cleared.
SI_Error CMemoryHost::customContextGetCustomValueList(SAA_Elem* list)
{
    if (list == nullptr)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    list->word = {KIND_VALUES, 0, 0, 0, 0};
    return SI_SUCCESS;
}

// The type of value chooses what is looked up, with no conversion: a name stored as a float and
// asked for as a state is reported as not found. On failure value is left untouched.
template <typename T>
SI_Error CMemoryHost::getValue(const SAA_Elem& list, const char* name, T& value)
{
    if (list.word[0] != KIND_VALUES || name == nullptr)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    const auto found = m_values.find(name);
    if (found == m_values.end() || !std::holds_alternative<T>(found->second))
    {
        return SI_ERR_NOT_FOUND;
    }
    value = std::get<T>(found->second);
    return SI_SUCCESS;
}

SI_Error
CMemoryHost::cusvalGetStateValue(const SAA_Elem& list, const char* name, SAA_Boolean* value)
{
    // setStateValue stores a bool, so the lookup has to be made with a bool and the answer turned
    // into an SAA_Boolean afterwards.
    bool state = false;
    const SI_Error result = value != nullptr ? getValue(list, name, state) : SI_ERR_BAD_ARGUMENT;
    if (result == SI_SUCCESS)
    {
        *value = state ? 1 : 0;
    }
    return result;
}

SI_Error CMemoryHost::cusvalGetFloatValue(const SAA_Elem& list, const char* name, float* value)
{
    return value != nullptr ? getValue(list, name, *value) : SI_ERR_BAD_ARGUMENT;
}

// The length leaves out the terminator: for "ab" it is 2, and cusvalGetStringValue needs a length
// of 3 to return it whole.
SI_Error CMemoryHost::cusvalGetStringLength(const SAA_Elem& list, const char* name, int* length)
{
    std::string text;
    const SI_Error result = length != nullptr ? getValue(list, name, text) : SI_ERR_BAD_ARGUMENT;
    if (result == SI_SUCCESS)
    {
        *length = static_cast<int>(text.size());
    }
    return result;
}

SI_Error
CMemoryHost::cusvalGetStringValue(const SAA_Elem& list, const char* name, int length, char* value)
{
    std::string text;
    const SI_Error result = getValue(list, name, text);
    // copyName tests the buffer and the length, so an unknown name is reported before a bad buffer
    // is.
    return result == SI_SUCCESS ? copyName(text, length, value) : result;
}

// Nothing is read yet; the directory is checked and its path remembered. The host keeps one path,
// so a second call redirects sceneLoad even for a database handle given out earlier.
SI_Error CMemoryHost::databaseLoad(const char* path, SAA_Elem* database)
{
    if (path == nullptr || database == nullptr)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    // The error_code form reports a path that cannot be examined as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
    {
        return SI_ERR_NOT_FOUND;
    }
    m_databasePath = path;
    database->word = {KIND_DATABASE, 0, 0, 0, 0};
    return SI_SUCCESS;
}

// Slots are appended, so the slot numbers in earlier handles keep their meaning. The new scene is
// empty, needs no child index, and does not become the current one.
SI_Error CMemoryHost::sceneCreate(SAA_Elem* scene)
{
    if (scene == nullptr)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    m_scenes.push_back({HostScene(), 1, 0, {}, {}});
    *scene = sceneHandle(static_cast<int>(m_scenes.size()) - 1);
    return SI_SUCCESS;
}

SI_Error CMemoryHost::sceneGetCurrent(SAA_Elem* scene)
{
    if (scene == nullptr)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    *scene = sceneHandle(m_current);
    return SI_SUCCESS;
}

// Changes only what sceneGetCurrent returns; the other calls work on the scene they are handed.
SI_Error CMemoryHost::sceneSetCurrent(const SAA_Elem& scene)
{
    if (findScene(scene) == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    m_current = scene.word[1];
    return SI_SUCCESS;
}

SI_Error CMemoryHost::sceneClear(const SAA_Elem& scene)
{
    SceneSlot* slot = findScene(scene);
    if (slot == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    // The slot itself stays, so the scene handle remains good while its contents start afresh.
    slot->scene = HostScene();
    slot->currentFrame = slot->scene.startFrame;
    // Without this step a model handle from before the clear could match a model of a scene loaded
    // later into the same slot.
    ++slot->generation;
    indexChildren(*slot);
    return SI_SUCCESS;
}

// The scene argument is read, not filled: it must already name a slot, from sceneGetCurrent or
// sceneCreate, whose contents are replaced. databaseLoad has to come first, since the path is the
// remembered directory, then "scenes", then the name.
SI_Error CMemoryHost::sceneLoad(const SAA_Elem& database, const char* name, SAA_Elem* scene)
{
    if (database.word[0] != KIND_DATABASE || m_databasePath.empty() || name == nullptr ||
        scene == nullptr)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    SceneSlot* slot = findScene(*scene);
    if (slot == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    const std::filesystem::path path = std::filesystem::path(m_databasePath) / "scenes" / name;
    // Read into a local scene first, so a file that cannot be read leaves the slot, its frame and
    // the handles to its elements as they were.
    HostScene loaded;
    std::string error;
    if (!readSceneFile(path.string(), loaded, error))
    {
        if (m_echo)
        {
            std::fprintf(stderr, "%s\n", error.c_str());
        }
        return SI_ERR_BAD_FILE;
    }
    slot->scene = std::move(loaded);
    // The frame belongs to the former scene until this line, and the index until indexChildren has
    // run; both must follow the move.
    slot->currentFrame = slot->scene.startFrame;
    ++slot->generation;
    indexChildren(*slot);
    return SI_SUCCESS;
}

SI_Error CMemoryHost::sceneGetNbModels(const SAA_Elem& scene, int* count)
{
    const SceneSlot* slot = findScene(scene);
    if (slot == nullptr || count == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *count = static_cast<int>(slot->scene.models.size());
    return SI_SUCCESS;
}

// The count must be the one sceneGetNbModels gives: a smaller or larger array is refused rather
// than partly filled. Handles come in model index order, parents and children mixed as the scene
// lists them.
SI_Error CMemoryHost::sceneGetModels(const SAA_Elem& scene, int count, SAA_Elem* models)
{
    const SceneSlot* slot = findScene(scene);
    if (slot == nullptr || (count > 0 && models == nullptr) ||
        count != static_cast<int>(slot->scene.models.size()))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    for (int i = 0; i < count; ++i)
    {
        models[i] = elementHandle(KIND_MODEL, scene.word[1], i);
    }
    return SI_SUCCESS;
}

// Start and end frame are the scene's stored values and are not touched by
// sceneSetPlayCtrlCurrentFrame.
SI_Error CMemoryHost::sceneGetPlayCtrlStartFrame(const SAA_Elem& scene, int* frame)
{
    const SceneSlot* slot = findScene(scene);
    if (slot == nullptr || frame == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *frame = slot->scene.startFrame;
    return SI_SUCCESS;
}

SI_Error CMemoryHost::sceneGetPlayCtrlEndFrame(const SAA_Elem& scene, int* frame)
{
    const SceneSlot* slot = findScene(scene);
    if (slot == nullptr || frame == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *frame = slot->scene.endFrame;
    return SI_SUCCESS;
}

// The frame is stored without being held to the play range. Outside the keys, bracket settles on
// the first or the last one, so such a frame still gives a usable pose.
SI_Error CMemoryHost::sceneSetPlayCtrlCurrentFrame(const SAA_Elem& scene, int frame)
{
    SceneSlot* slot = findScene(scene);
    if (slot == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    slot->currentFrame = frame;
    return SI_SUCCESS;
}

SI_Error CMemoryHost::frame2Seconds(const SAA_Elem& scene, int frame, float* seconds)
{
    const SceneSlot* slot = findScene(scene);
    if (slot == nullptr || seconds == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *seconds = static_cast<float>(frame / static_cast<double>(slot->scene.framesPerSecond));
    return SI_SUCCESS;
}

// Names are given for models alone; findModel refuses a handle of another kind. The length leaves
// out the terminator.
SI_Error
CMemoryHost::elementGetNameLength(const SAA_Elem& scene, const SAA_Elem& element, int* length)
{
    const HostModel* model = findModel(scene, element);
    if (model == nullptr || length == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *length = static_cast<int>(model->name.size());
    return SI_SUCCESS;
}

SI_Error
CMemoryHost::elementGetName(const SAA_Elem& scene, const SAA_Elem& element, int length, char* name)
{
    const HostModel* model = findModel(scene, element);
    return model != nullptr ? copyName(model->name, length, name) : SI_ERR_BAD_ELEMENT;
}

// An element that does not exist is an answer here, not an error: the call succeeds and valid
// becomes 0. It fails only when there is nowhere to put the answer.
SI_Error
CMemoryHost::elementIsValid(const SAA_Elem& scene, const SAA_Elem& element, SAA_Boolean* valid)
{
    if (valid == nullptr)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    float still = 0.0f;
    switch (element.word[0])
    {
    case KIND_FCURVE:
    {
        // A curve counts as valid only when it is animated.
        const HostFcurve* curve = findCurve(scene, element, &still);
        *valid = curve != nullptr && !curve->keys.empty();
        break;
    }
    case KIND_MODEL:
        *valid = findModel(scene, element) != nullptr;
        break;
    case KIND_MATERIAL:
        *valid = findMaterial(scene, element) != nullptr;
        break;
    case KIND_TEXTURE:
        *valid = findTexture(scene, element) != nullptr;
        break;
    // The element is tested as a scene in its own right, whatever scene was passed. Handles of the
    // remaining kinds, such as the database or the value list, fail findScene's kind test and come
    // out as not valid.
    default:
        *valid = findScene(element) != nullptr;
        break;
    }
    return SI_SUCCESS;
}

// Reads the root found by indexChildren, so there is no walk up the hierarchy here. A model
// without a parent is its own root.
SI_Error CMemoryHost::modelGetRoot(const SAA_Elem& scene, const SAA_Elem& model, SAA_Elem* root)
{
    const HostModel* found = findModel(scene, model);
    if (found == nullptr || root == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    const int slot = scene.word[1];
    *root =
        elementHandle(KIND_MODEL, slot, m_scenes[slot].roots[static_cast<size_t>(model.word[2])]);
    return SI_SUCCESS;
}

// Counts the direct children only; a caller that wants the subtree calls again for each child.
SI_Error CMemoryHost::modelGetNbChildren(const SAA_Elem& scene, const SAA_Elem& model, int* count)
{
    if (findModel(scene, model) == nullptr || count == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    const SceneSlot& slot = m_scenes[scene.word[1]];
    *count = static_cast<int>(slot.children[static_cast<size_t>(model.word[2])].size());
    return SI_SUCCESS;
}

// The count call does the handle checks, and its answer must equal count. A model without children
// accepts a count of 0 with a null array.
SI_Error CMemoryHost::modelGetChildren(const SAA_Elem& scene,
                                       const SAA_Elem& model,
                                       int count,
                                       SAA_Elem* children)
{
    int expected = 0;
    const SI_Error result = modelGetNbChildren(scene, model, &expected);
    if (result != SI_SUCCESS)
    {
        return result;
    }
    if ((count > 0 && children == nullptr) || count != expected)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    const int slot = scene.word[1];
    int n = 0;
    for (const int child : m_scenes[slot].children[static_cast<size_t>(model.word[2])])
    {
        children[n++] = elementHandle(KIND_MODEL, slot, child);
    }
    return SI_SUCCESS;
}

SI_Error CMemoryHost::modelGetType(const SAA_Elem& scene, const SAA_Elem& model, int* type)
{
    const HostModel* found = findModel(scene, model);
    if (found == nullptr || type == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *type = found->type;
    return SI_SUCCESS;
}

// Both systems are taken at the scene's current frame. A global matrix is the model's own
// multiplied through its ancestors; a coordinate system that is neither global nor local is
// refused with the caller's matrix unchanged.
SI_Error CMemoryHost::modelGetMatrix(const SAA_Elem& scene,
                                     const SAA_Elem& model,
                                     int coordSys,
                                     float matrix[4][4])
{
    const HostModel* found = findModel(scene, model);
    if (found == nullptr || matrix == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    const SceneSlot& slot = m_scenes[scene.word[1]];
    // Worked out in doubles and narrowed once at the end, so rounding does not build up along a
    // deep hierarchy.
    double m[4][4];
    if (coordSys == SAA_COORDSYS_GLOBAL)
    {
        globalMatrix(slot, model.word[2], m);
    }
    else if (coordSys == SAA_COORDSYS_LOCAL)
    {
        localMatrix(transformAt(*found, slot.currentFrame), m);
    }
    else
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            matrix[r][c] = static_cast<float>(m[r][c]);
        }
    }
    return SI_SUCCESS;
}

// Shared by the three calls below, with part choosing the value: 0 for rotation in degrees, 1 for
// scaling, 2 for translation. The values are those of the current frame, already mixed between
// keys.
SI_Error CMemoryHost::getSrt(const SAA_Elem& scene,
                             const SAA_Elem& model,
                             int coordSys,
                             int part,
                             float* x,
                             float* y,
                             float* z)
{
    const HostModel* found = findModel(scene, model);
    if (found == nullptr || x == nullptr || y == nullptr || z == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    // Only the local values are kept; a global rotation or scaling is not asked for.
    if (coordSys != SAA_COORDSYS_LOCAL)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    const HostTransform srt = transformAt(*found, m_scenes[scene.word[1]].currentFrame);
    const HostVec3& value = part == 0 ? srt.rotation : part == 1 ? srt.scaling : srt.translation;
    *x = static_cast<float>(value[0]);
    *y = static_cast<float>(value[1]);
    *z = static_cast<float>(value[2]);
    return SI_SUCCESS;
}

SI_Error CMemoryHost::modelGetRotation(
    const SAA_Elem& scene, const SAA_Elem& model, int coordSys, float* x, float* y, float* z)
{
    return getSrt(scene, model, coordSys, 0, x, y, z);
}

SI_Error CMemoryHost::modelGetScaling(
    const SAA_Elem& scene, const SAA_Elem& model, int coordSys, float* x, float* y, float* z)
{
    return getSrt(scene, model, coordSys, 1, x, y, z);
}

SI_Error CMemoryHost::modelGetTranslation(
    const SAA_Elem& scene, const SAA_Elem& model, int coordSys, float* x, float* y, float* z)
{
    return getSrt(scene, model, coordSys, 2, x, y, z);
}

// Answers for one relation only: with the material kind it counts the entries of the mesh's
// material list, used by a polygon or not. Any other kind succeeds with 0, and the unnamed
// arguments have no effect.
SI_Error CMemoryHost::relationGetNbElementsExtended(const SAA_Elem& scene,
                                                    const SAA_Elem& model,
                                                    int /*relation*/,
                                                    int kind,
                                                    int /*flags*/,
                                                    int /*extra*/,
                                                    int* count)
{
    constexpr int MATERIAL_KIND = 300;
    const HostModel* found = findModel(scene, model);
    if (found == nullptr || count == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *count = kind == MATERIAL_KIND ? static_cast<int>(found->mesh.materials.size()) : 0;
    return SI_SUCCESS;
}

SI_Error CMemoryHost::meshGetNbPolygons(const SAA_Elem& scene, const SAA_Elem& model, int* count)
{
    const HostModel* found = findModel(scene, model);
    if (found == nullptr || count == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *count = static_cast<int>(found->mesh.polygons.size());
    return SI_SUCCESS;
}

// The geometry is not checked but written into every handle, where cornerPosition reads it later.
// To get both the base and the deformed positions, a caller therefore fetches the polygons twice.
// The generation is passed on from the model's handle, which findModel has just matched.
SI_Error CMemoryHost::meshGetPolygons(
    const SAA_Elem& scene, const SAA_Elem& model, int geometry, int count, SAA_SubElem* polygons)
{
    const HostModel* found = findModel(scene, model);
    if (found == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    if ((count > 0 && polygons == nullptr) ||
        count != static_cast<int>(found->mesh.polygons.size()))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    for (int i = 0; i < count; ++i)
    {
        polygons[i].word = {
            KIND_POLYGON, scene.word[1], model.word[2], i, 0, geometry, model.word[4], 0, 0};
    }
    return SI_SUCCESS;
}

// Polygons may come from several models of the scene, as each handle names its owner. When one is
// refused, the counts before it have already been written.
SI_Error CMemoryHost::polygonGetNbCtrlVertices(const SAA_Elem& scene,
                                               int count,
                                               const SAA_SubElem* polygons,
                                               int* vertexCounts)
{
    if (count < 0 || (count > 0 && (polygons == nullptr || vertexCounts == nullptr)))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    for (int i = 0; i < count; ++i)
    {
        const HostPolygon* polygon = findPolygon(scene, polygons[i]);
        if (polygon == nullptr || polygons[i].word[SUB_KIND] != KIND_POLYGON)
        {
            return SI_ERR_BAD_ELEMENT;
        }
        vertexCounts[i] = static_cast<int>(polygon->vertices.size());
    }
    return SI_SUCCESS;
}

SI_Error CMemoryHost::polygonGetCtrlVertices(const SAA_Elem& scene,
                                             int count,
                                             const SAA_SubElem* polygons,
                                             const int* vertexCounts,
                                             SAA_SubElem* vertices)
{
    if (count < 0 ||
        (count > 0 && (polygons == nullptr || vertexCounts == nullptr || vertices == nullptr)))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const HostPolygon* polygon = findPolygon(scene, polygons[i]);
        if (polygon == nullptr || polygons[i].word[SUB_KIND] != KIND_POLYGON)
        {
            return SI_ERR_BAD_ELEMENT;
        }
        // The counts must be those of polygonGetNbCtrlVertices for the same polygons, since they
        // fix where the corners land in the output.
        if (vertexCounts[i] != static_cast<int>(polygon->vertices.size()))
        {
            return SI_ERR_BAD_ARGUMENT;
        }
        for (int corner = 0; corner < vertexCounts[i]; ++corner)
        {
            // Corners are packed without gaps: polygons of 3 and 4 corners fill entries 0 to 2 and
            // 3 to 6. The array needs room for the sum of the counts, which is not passed in.
            vertices[n++] = vertexHandle(polygons[i], corner);
        }
    }
    return SI_SUCCESS;
}

// Colours belong to a polygon's corners, so two polygons meeting at a vertex can differ there. The
// model only has to exist: the polygon is found through the words of the vertex handle itself. The
// corner calls that follow use the same checks.
SI_Error CMemoryHost::polyCtrlVertexGetColors(const SAA_Elem& scene,
                                              const SAA_Elem& model,
                                              int count,
                                              const SAA_SubElem* vertices,
                                              uint8_t* red,
                                              uint8_t* green,
                                              uint8_t* blue,
                                              uint8_t* alpha)
{
    if (findModel(scene, model) == nullptr || count < 0 ||
        (count > 0 && (vertices == nullptr || red == nullptr || green == nullptr ||
                       blue == nullptr || alpha == nullptr)))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    for (int i = 0; i < count; ++i)
    {
        const HostPolygon* polygon = findPolygon(scene, vertices[i]);
        const int corner = vertices[i].word[SUB_CORNER];
        if (polygon == nullptr || vertices[i].word[SUB_KIND] != KIND_VERTEX || corner < 0 ||
            corner >= static_cast<int>(polygon->vertices.size()))
        {
            return SI_ERR_BAD_ELEMENT;
        }
        // A polygon without colours is opaque white; one with colours must have an entry for each
        // of its corners.
        const std::array<uint8_t, 4> colour = polygon->colors.empty()
                                                  ? std::array<uint8_t, 4>{255, 255, 255, 255}
                                                  : polygon->colors[corner];
        red[i] = colour[0];
        green[i] = colour[1];
        blue[i] = colour[2];
        alpha[i] = colour[3];
    }
    return SI_SUCCESS;
}

SI_Error CMemoryHost::ctrlVertexGetPositions(const SAA_Elem& scene,
                                             const SAA_Elem& model,
                                             int count,
                                             const SAA_SubElem* vertices,
                                             SAA_DVector* positions)
{
    if (findModel(scene, model) == nullptr || count < 0 ||
        (count > 0 && (vertices == nullptr || positions == nullptr)))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    for (int i = 0; i < count; ++i)
    {
        const HostPolygon* polygon = findPolygon(scene, vertices[i]);
        const int corner = vertices[i].word[SUB_CORNER];
        if (polygon == nullptr || vertices[i].word[SUB_KIND] != KIND_VERTEX || corner < 0 ||
            corner >= static_cast<int>(polygon->vertices.size()))
        {
            return SI_ERR_BAD_ELEMENT;
        }
        const HostVec3 p = cornerPosition(m_scenes[scene.word[1]], vertices[i]);
        // A fourth component of 1 lets a 4 x 4 matrix move the position; normals below carry 0, so
        // the translation row leaves them alone.
        positions[i] = {p[0], p[1], p[2], 1.0};
    }
    return SI_SUCCESS;
}

SI_Error CMemoryHost::ctrlVertexGetNormals(const SAA_Elem& scene,
                                           const SAA_Elem& model,
                                           int count,
                                           const SAA_SubElem* vertices,
                                           SAA_DVector* normals)
{
    if (findModel(scene, model) == nullptr || count < 0 ||
        (count > 0 && (vertices == nullptr || normals == nullptr)))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    for (int i = 0; i < count; ++i)
    {
        const HostPolygon* polygon = findPolygon(scene, vertices[i]);
        const int corner = vertices[i].word[SUB_CORNER];
        if (polygon == nullptr || vertices[i].word[SUB_KIND] != KIND_VERTEX || corner < 0 ||
            corner >= static_cast<int>(polygon->vertices.size()))
        {
            return SI_ERR_BAD_ELEMENT;
        }
        // The stored or computed normal is in the model's own space, like the positions, and is a
        // zero vector for a polygon without area.
        const HostVec3 n = cornerNormal(m_scenes[scene.word[1]], vertices[i]);
        normals[i] = {n[0], n[1], n[2], 0.0};
    }
    return SI_SUCCESS;
}

SI_Error CMemoryHost::ctrlVertexGetUVTxtCoords(const SAA_Elem& scene,
                                               const SAA_Elem& model,
                                               int count,
                                               const SAA_SubElem* vertices,
                                               int /*set*/,
                                               float* u,
                                               float* v)
{
    if (findModel(scene, model) == nullptr || count < 0 ||
        (count > 0 && (vertices == nullptr || u == nullptr || v == nullptr)))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    for (int i = 0; i < count; ++i)
    {
        const HostPolygon* polygon = findPolygon(scene, vertices[i]);
        const int corner = vertices[i].word[SUB_CORNER];
        if (polygon == nullptr || vertices[i].word[SUB_KIND] != KIND_VERTEX || corner < 0 ||
            corner >= static_cast<int>(polygon->vertices.size()))
        {
            return SI_ERR_BAD_ELEMENT;
        }
        // The stored coordinates are returned as they are, without a texture's scale or offset. A
        // polygon without coordinates gives 0, 0 at its corners.
        u[i] = polygon->uvs.empty() ? 0.0f : polygon->uvs[corner][0];
        v[i] = polygon->uvs.empty() ? 0.0f : polygon->uvs[corner][1];
    }
    return SI_SUCCESS;
}

// Unlike the stored coordinates these depend on a texture, so its handle is checked too, and on
// the geometry and current frame through cornerPosition.
SI_Error CMemoryHost::polyCtrlVertexComputeUVTxtCoords(const SAA_Elem& scene,
                                                       const SAA_Elem& model,
                                                       const SAA_Elem& texture,
                                                       int count,
                                                       const SAA_SubElem* vertices,
                                                       float* u,
                                                       float* v)
{
    const HostTexture* found = findTexture(scene, texture);
    if (found == nullptr || findModel(scene, model) == nullptr || count < 0 ||
        (count > 0 && (vertices == nullptr || u == nullptr || v == nullptr)))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    // The projection of every texture that is not UV-mapped: planar along z.
    for (int i = 0; i < count; ++i)
    {
        const HostPolygon* polygon = findPolygon(scene, vertices[i]);
        const int corner = vertices[i].word[SUB_CORNER];
        if (polygon == nullptr || vertices[i].word[SUB_KIND] != KIND_VERTEX || corner < 0 ||
            corner >= static_cast<int>(polygon->vertices.size()))
        {
            return SI_ERR_BAD_ELEMENT;
        }
        const HostVec3 p = cornerPosition(m_scenes[scene.word[1]], vertices[i]);
        // An x of 2 with a scale of 0.5 and an offset of 0.25 gives a u of 1.25. The texture's
        // still values are used, not its curves, and z plays no part.
        u[i] = static_cast<float>(p[0] * found->uScale + found->uOffset);
        v[i] = static_cast<float>(p[1] * found->vScale + found->vOffset);
    }
    return SI_SUCCESS;
}

// A polygon without a material, or with a number outside the mesh's list, makes the call fail;
// entries before it have been filled by then. The polygons should belong to the model passed,
// because its list is the one the numbers are looked up in.
SI_Error CMemoryHost::polygonGetMaterials(const SAA_Elem& scene,
                                          const SAA_Elem& model,
                                          int count,
                                          const SAA_SubElem* polygons,
                                          SAA_Elem* materials)
{
    const HostModel* found = findModel(scene, model);
    if (found == nullptr || count < 0 ||
        (count > 0 && (polygons == nullptr || materials == nullptr)))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    for (int i = 0; i < count; ++i)
    {
        const HostPolygon* polygon = findPolygon(scene, polygons[i]);
        if (polygon == nullptr || polygon->material < 0 ||
            polygon->material >= static_cast<int>(found->mesh.materials.size()))
        {
            return SI_ERR_BAD_ELEMENT;
        }
        // Two steps: the polygon holds a place in the mesh's list, and the list holds the scene's
        // material number. With a list of 4 and 7, a polygon with material 1 gets scene material
        // 7.
        materials[i] =
            elementHandle(KIND_MATERIAL, scene.word[1], found->mesh.materials[polygon->material]);
    }
    return SI_SUCCESS;
}

// Gives the textures of each polygon's material and their sum, which is the array size
// polygonGetTexture2D asks for. A material used by ten polygons is counted ten times.
SI_Error CMemoryHost::polygonGetNbTexture2D(const SAA_Elem& scene,
                                            const SAA_Elem& model,
                                            int count,
                                            const SAA_SubElem* polygons,
                                            int* textureCounts,
                                            int* total)
{
    const HostModel* found = findModel(scene, model);
    if (found == nullptr || total == nullptr || count < 0 ||
        (count > 0 && (polygons == nullptr || textureCounts == nullptr)))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    const SceneSlot& slot = m_scenes[scene.word[1]];
    *total = 0;
    for (int i = 0; i < count; ++i)
    {
        const HostPolygon* polygon = findPolygon(scene, polygons[i]);
        if (polygon == nullptr || polygon->material < 0 ||
            polygon->material >= static_cast<int>(found->mesh.materials.size()))
        {
            return SI_ERR_BAD_ELEMENT;
        }
        const HostMaterial& material =
            slot.scene.materials[found->mesh.materials[polygon->material]];
        textureCounts[i] = static_cast<int>(material.textures.size());
        *total += textureCounts[i];
    }
    return SI_SUCCESS;
}

// Handles come polygon by polygon, and within one in the order of its material's textures. The
// counts of polygonGetNbTexture2D tell where one polygon's share ends: counts of 2, 0 and 1 place
// the last one at entry 2.
SI_Error CMemoryHost::polygonGetTexture2D(const SAA_Elem& scene,
                                          const SAA_Elem& model,
                                          int count,
                                          const SAA_SubElem* polygons,
                                          int total,
                                          SAA_Elem* textures)
{
    const HostModel* found = findModel(scene, model);
    if (found == nullptr || count < 0 || total < 0 || (count > 0 && polygons == nullptr) ||
        (total > 0 && textures == nullptr))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    const SceneSlot& slot = m_scenes[scene.word[1]];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const HostPolygon* polygon = findPolygon(scene, polygons[i]);
        if (polygon == nullptr || polygon->material < 0 ||
            polygon->material >= static_cast<int>(found->mesh.materials.size()))
        {
            return SI_ERR_BAD_ELEMENT;
        }
        const HostMaterial& material =
            slot.scene.materials[found->mesh.materials[polygon->material]];
        for (const int texture : material.textures)
        {
            // Stops before writing past the array when total is too small; the test after the loop
            // catches a total that is too large.
            if (n == total)
            {
                return SI_ERR_BAD_ARGUMENT;
            }
            textures[n++] = elementHandle(KIND_TEXTURE, scene.word[1], texture);
        }
    }
    return n == total ? SI_SUCCESS : SI_ERR_BAD_ARGUMENT;
}

SI_Error
CMemoryHost::materialGetShadingModel(const SAA_Elem& scene, const SAA_Elem& material, int* model)
{
    const HostMaterial* found = findMaterial(scene, material);
    if (found == nullptr || model == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *model = found->shadingModel;
    return SI_SUCCESS;
}

namespace
{

// The member pointer names the colour to read, and the material may be null: the callers pass
// findMaterial's result straight in and leave the error to this function.
SI_Error getColour(const HostMaterial* material,
                   const std::array<float, 3> HostMaterial::*colour,
                   float* r,
                   float* g,
                   float* b)
{
    if (material == nullptr || r == nullptr || g == nullptr || b == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *r = (material->*colour)[0];
    *g = (material->*colour)[1];
    *b = (material->*colour)[2];
    return SI_SUCCESS;
}

// Field and output must have the same type, as nothing is converted. A null owner covers a wrong,
// stale or foreign handle, so the callers need no check of their own.
template <typename Owner, typename T>
SI_Error getField(const Owner* owner, T Owner::*field, T* value)
{
    if (owner == nullptr || value == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *value = owner->*field;
    return SI_SUCCESS;
}

// Kept apart from getField because the member is a bool while the caller receives an SAA_Boolean.
SI_Error getFlag(const HostTexture* texture, bool HostTexture::*flag, SAA_Boolean* value)
{
    if (texture == nullptr || value == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *value = texture->*flag ? 1 : 0;
    return SI_SUCCESS;
}

// Both outputs are tested before either is written. The cast lets the output type differ from the
// member's, so the same function serves the repeats and the wrapping flags.
template <typename Owner, typename T, typename Out>
SI_Error getPair(const Owner* owner, T Owner::*first, T Owner::*second, Out* a, Out* b)
{
    if (owner == nullptr || a == nullptr || b == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *a = static_cast<Out>(owner->*first);
    *b = static_cast<Out>(owner->*second);
    return SI_SUCCESS;
}

} // namespace

SI_Error CMemoryHost::materialGetAmbient(
    const SAA_Elem& scene, const SAA_Elem& material, float* r, float* g, float* b)
{
    return getColour(findMaterial(scene, material), &HostMaterial::ambient, r, g, b);
}

SI_Error CMemoryHost::materialGetDiffuse(
    const SAA_Elem& scene, const SAA_Elem& material, float* r, float* g, float* b)
{
    return getColour(findMaterial(scene, material), &HostMaterial::diffuse, r, g, b);
}

SI_Error CMemoryHost::materialGetSpecular(
    const SAA_Elem& scene, const SAA_Elem& material, float* r, float* g, float* b)
{
    return getColour(findMaterial(scene, material), &HostMaterial::specular, r, g, b);
}

SI_Error
CMemoryHost::materialGetTransparency(const SAA_Elem& scene, const SAA_Elem& material, float* value)
{
    return getField(findMaterial(scene, material), &HostMaterial::transparency, value);
}

SI_Error
CMemoryHost::materialGetReflection(const SAA_Elem& scene, const SAA_Elem& material, float* value)
{
    return getField(findMaterial(scene, material), &HostMaterial::reflection, value);
}

SI_Error CMemoryHost::materialGetRefractiveIndex(const SAA_Elem& scene,
                                                 const SAA_Elem& material,
                                                 float* value)
{
    return getField(findMaterial(scene, material), &HostMaterial::refractiveIndex, value);
}

SI_Error
CMemoryHost::texture2DGetMapping(const SAA_Elem& scene, const SAA_Elem& texture, int* mapping)
{
    return getField(findTexture(scene, texture), &HostTexture::mapping, mapping);
}

// The scale and offset calls return the still value even when the matching curve has keys; the
// value at a given time comes from fcurveEval.
SI_Error
CMemoryHost::texture2DGetUScale(const SAA_Elem& scene, const SAA_Elem& texture, float* value)
{
    return getField(findTexture(scene, texture), &HostTexture::uScale, value);
}

SI_Error
CMemoryHost::texture2DGetVScale(const SAA_Elem& scene, const SAA_Elem& texture, float* value)
{
    return getField(findTexture(scene, texture), &HostTexture::vScale, value);
}

SI_Error
CMemoryHost::texture2DGetUOffset(const SAA_Elem& scene, const SAA_Elem& texture, float* value)
{
    return getField(findTexture(scene, texture), &HostTexture::uOffset, value);
}

SI_Error
CMemoryHost::texture2DGetVOffset(const SAA_Elem& scene, const SAA_Elem& texture, float* value)
{
    return getField(findTexture(scene, texture), &HostTexture::vOffset, value);
}

SI_Error
CMemoryHost::texture2DGetRepeats(const SAA_Elem& scene, const SAA_Elem& texture, int* u, int* v)
{
    return getPair(findTexture(scene, texture), &HostTexture::uRepeat, &HostTexture::vRepeat, u, v);
}

SI_Error CMemoryHost::texture2DGetAlternate(const SAA_Elem& scene,
                                            const SAA_Elem& texture,
                                            SAA_Boolean* value)
{
    return getFlag(findTexture(scene, texture), &HostTexture::alternate, value);
}

SI_Error
CMemoryHost::texture2DGetUVSwap(const SAA_Elem& scene, const SAA_Elem& texture, SAA_Boolean* value)
{
    return getFlag(findTexture(scene, texture), &HostTexture::uvSwap, value);
}

SI_Error CMemoryHost::texture2DGetUVWrapping(const SAA_Elem& scene,
                                             const SAA_Elem& texture,
                                             SAA_Boolean* u,
                                             SAA_Boolean* v)
{
    return getPair(findTexture(scene, texture), &HostTexture::uWrap, &HostTexture::vWrap, u, v);
}

// The length leaves out the terminator, so texture2DGetPicName needs one more to return the name
// whole.
SI_Error
CMemoryHost::texture2DGetPicNameLength(const SAA_Elem& scene, const SAA_Elem& texture, int* length)
{
    const HostTexture* found = findTexture(scene, texture);
    if (found == nullptr || length == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *length = static_cast<int>(found->picture.size());
    return SI_SUCCESS;
}

SI_Error CMemoryHost::texture2DGetPicName(const SAA_Elem& scene,
                                          const SAA_Elem& texture,
                                          int length,
                                          char* name)
{
    const HostTexture* found = findTexture(scene, texture);
    return found != nullptr ? copyName(found->picture, length, name) : SI_ERR_BAD_ELEMENT;
}

SI_Error
CMemoryHost::texture2DGetCropMin(const SAA_Elem& scene, const SAA_Elem& texture, int* u, int* v)
{
    const HostTexture* found = findTexture(scene, texture);
    if (found == nullptr || u == nullptr || v == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *u = found->cropMin[0];
    *v = found->cropMin[1];
    return SI_SUCCESS;
}

SI_Error
CMemoryHost::texture2DGetCropMax(const SAA_Elem& scene, const SAA_Elem& texture, int* u, int* v)
{
    const HostTexture* found = findTexture(scene, texture);
    if (found == nullptr || u == nullptr || v == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *u = found->cropMax[0];
    *v = found->cropMax[1];
    return SI_SUCCESS;
}

// The texture's own words plus the curve number make the handle. It is given even for a curve
// without keys; elementIsValid tells whether the curve is animated, while fcurveEval accepts both.
SI_Error
CMemoryHost::getCurve(const SAA_Elem& scene, const SAA_Elem& texture, int which, SAA_Elem* fcurve)
{
    if (findTexture(scene, texture) == nullptr || fcurve == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *fcurve = elementHandle(KIND_FCURVE, scene.word[1], texture.word[2], which);
    return SI_SUCCESS;
}

SI_Error CMemoryHost::texture2DFcurveGetUOffset(const SAA_Elem& scene,
                                                const SAA_Elem& texture,
                                                SAA_Elem* fcurve)
{
    return getCurve(scene, texture, CURVE_U_OFFSET, fcurve);
}

SI_Error CMemoryHost::texture2DFcurveGetVOffset(const SAA_Elem& scene,
                                                const SAA_Elem& texture,
                                                SAA_Elem* fcurve)
{
    return getCurve(scene, texture, CURVE_V_OFFSET, fcurve);
}

SI_Error CMemoryHost::texture2DFcurveGetUScale(const SAA_Elem& scene,
                                               const SAA_Elem& texture,
                                               SAA_Elem* fcurve)
{
    return getCurve(scene, texture, CURVE_U_SCALE, fcurve);
}

SI_Error CMemoryHost::texture2DFcurveGetVScale(const SAA_Elem& scene,
                                               const SAA_Elem& texture,
                                               SAA_Elem* fcurve)
{
    return getCurve(scene, texture, CURVE_V_SCALE, fcurve);
}

// findCurve needs somewhere to write the still value, though it has no use here; the same holds
// for the key calls below.
SI_Error
CMemoryHost::fcurveGetInterpolation(const SAA_Elem& scene, const SAA_Elem& fcurve, int* kind)
{
    float still = 0.0f;
    return getField(findCurve(scene, fcurve, &still), &HostFcurve::interpolation, kind);
}

SI_Error CMemoryHost::fcurveGetNbKeys(const SAA_Elem& scene, const SAA_Elem& fcurve, int* count)
{
    float still = 0.0f;
    const HostFcurve* curve = findCurve(scene, fcurve, &still);
    if (curve == nullptr || count == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *count = static_cast<int>(curve->keys.size());
    return SI_SUCCESS;
}

// The count must equal the one from fcurveGetNbKeys.
SI_Error CMemoryHost::fcurveGetKeys(const SAA_Elem& scene,
                                    const SAA_Elem& fcurve,
                                    int count,
                                    SAA_SubElem* keys)
{
    float still = 0.0f;
    const HostFcurve* curve = findCurve(scene, fcurve, &still);
    if (curve == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    if (count != static_cast<int>(curve->keys.size()) || (count > 0 && keys == nullptr))
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    for (int i = 0; i < count; ++i)
    {
        // A key uses the sub-element words in its own way: the curve number sits in SUB_ITEM and
        // the key's index in SUB_CORNER. The generation moves from word 4 to word 6, so a key goes
        // stale together with its texture.
        keys[i].word = {
            KIND_KEY, fcurve.word[1], fcurve.word[2], fcurve.word[3], i, 0, fcurve.word[4], 0, 0};
    }
    return SI_SUCCESS;
}

SI_Error CMemoryHost::fcurveKeyGetTime(const SAA_Elem& scene, const SAA_SubElem& key, float* time)
{
    SAA_Elem fcurve;
    // Undoes what fcurveGetKeys did to get the curve handle back, so findCurve can check the slot,
    // generation, texture and curve number; the key index is checked separately below.
    fcurve.word = {KIND_FCURVE, key.word[SUB_SLOT], key.word[SUB_OWNER], key.word[SUB_ITEM],
                   key.word[SUB_GENERATION]};
    float still = 0.0f;
    // The kind is tested first, since the words of a polygon corner would otherwise be read as a
    // curve and a key.
    const HostFcurve* curve =
        key.word[SUB_KIND] == KIND_KEY ? findCurve(scene, fcurve, &still) : nullptr;
    const int index = key.word[SUB_CORNER];
    if (curve == nullptr || time == nullptr || index < 0 ||
        index >= static_cast<int>(curve->keys.size()))
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *time = curve->keys[index].time;
    return SI_SUCCESS;
}

// Finds the key in the same way as fcurveKeyGetTime and returns the value at it, with no
// interpolation involved.
SI_Error CMemoryHost::fcurveKeyGetValue(const SAA_Elem& scene, const SAA_SubElem& key, float* value)
{
    SAA_Elem fcurve;
    fcurve.word = {KIND_FCURVE, key.word[SUB_SLOT], key.word[SUB_OWNER], key.word[SUB_ITEM],
                   key.word[SUB_GENERATION]};
    float still = 0.0f;
    const HostFcurve* curve =
        key.word[SUB_KIND] == KIND_KEY ? findCurve(scene, fcurve, &still) : nullptr;
    const int index = key.word[SUB_CORNER];
    if (curve == nullptr || value == nullptr || index < 0 ||
        index >= static_cast<int>(curve->keys.size()))
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *value = curve->keys[index].value;
    return SI_SUCCESS;
}

// The time is in the unit of the keys' times and is independent of the scene's current frame. A
// curve without keys evaluates to the texture's still scale or offset, so a caller need not treat
// it apart.
SI_Error
CMemoryHost::fcurveEval(const SAA_Elem& scene, const SAA_Elem& fcurve, float time, float* value)
{
    float still = 0.0f;
    const HostFcurve* curve = findCurve(scene, fcurve, &still);
    if (curve == nullptr || value == nullptr)
    {
        return SI_ERR_BAD_ELEMENT;
    }
    *value = evaluate(*curve, time, still);
    return SI_SUCCESS;
}

SI_Error CMemoryHost::statusBarSet(const char* text, int level)
{
    if (text == nullptr)
    {
        return SI_ERR_BAD_ARGUMENT;
    }
    // Recorded whether or not echoing is on, and before the line ends are taken off.
    m_messages.push_back({text, level});
    if (m_echo)
    {
        std::string line = text;
        // The print below adds a line end of its own, so those at the end of the copy are removed:
        // "done" followed by two of them, at level 1, prints as "[1] done" on one line.
        while (!line.empty() && line.back() == '\n')
        {
            line.pop_back();
        }
        std::fprintf(stderr, "[%d] %s\n", level, line.c_str());
    }
    return SI_SUCCESS;
}
