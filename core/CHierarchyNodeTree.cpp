/*
 * Runs the tree-wide work of a scene node: bounding spheres and boxes, drawing, collision and
 * height queries, and the calls that pass a setting down to children and siblings. Most of it
 * rests on walk(), which visits a node, its subtree and its later siblings with chained matrices;
 * a method that must spare its own siblings starts that walk at firstChild instead. Spheres are
 * made in two steps, a box for the centre and then the farthest point for the radius, and
 * computeBuiltSpheres reuses earlier results when the input bytes are the same. Drawing culls by
 * the root's sphere, fills the shared gNodeDrawRecords and then draws from it, so one tree has to
 * finish before the next begins.
 */
#include "core/CHierarchyNode.h"
#include "display/CCameraView.h"
#include "meshes/CMesh.h"
#include "meshes/MeshFrame.h"
#include "objects/CLightFlare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory_resource>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif
#include <tuple>

// The world sphere is placed with this node's own transform only, without its parents', and the
// radius is taken over unscaled. For the node it is called on, draw() later replaces the world
// centre with one made from its placement.
void CHierarchyNode::setBoundingSphere(float x, float y, float z, float radius)
{
    localCentre = CVector3(x, y, z);
    localRadius = radius;
    worldCentre = localCentre.transformPoint(transform);
    worldRadius = radius;
}

namespace
{

// A box is made at the first request for a mesh and then served from the map, so a mesh must not
// change while the same work is in use. The returned reference survives later insertions, because
// unordered_map keeps its elements in place when it rehashes.
const std::pair<CVector3, CVector3>& boxOf(const CMesh& mesh, SphereWork& work)
{
    auto& boxes = work.boxes;
    const auto [at, added] = boxes.try_emplace(&mesh);
    if (added)
    {
        mesh.getBounds(at->second.first, at->second.second);
    }
    return at->second;
}

// The point taken into the frame when one is given, less the centre; its squared length.
float squaredDistance(const CVector3& point, const CMatrix43* placement, const CVector3& centre)
{
    const CVector3 d =
        vectorSubtract(placement != nullptr ? point.transformPoint(*placement) : point, centre);
    return d.dot(d);
}

// The largest of r2 and the squared distances of the points from the centre, each point first
// taken into the frame when one is given. A distance that is not a number is passed over, as
// std::max(r2, distance) passes it; r2 is never one.
float farthestSquared(const std::vector<CVector3>& points,
                      const CMatrix43* placement,
                      const CVector3& centre,
                      float r2)
{
    // Both loops share i: with 10 points the four-wide loop handles 8 and leaves i at 8, and the
    // plain loop takes the last 2. Without SSE2 the plain loop takes them all.
    size_t i = 0;
#if defined(__SSE2__)
    // Four points a time, with the plain path's operations in its order: the same distances,
    // and the largest of them whatever the order they are met in.
    static_assert(sizeof(CVector3) == 3 * sizeof(float));
    const float* p = reinterpret_cast<const float*>(points.data());
    const auto splat = [](float value) { return _mm_set1_ps(value); };
    const float(*m)[3] = placement != nullptr ? placement->m : nullptr;
    // Every lane starts at r2, so the result can't fall below it, and a list of fewer than four
    // points passes through this block with r2 unchanged.
    __m128 farthest = splat(r2);
    for (; i + 4 <= points.size(); i += 4, p += 12)
    {
        const __m128 a = _mm_loadu_ps(p);     // x0 y0 z0 x1
        const __m128 b = _mm_loadu_ps(p + 4); // y1 z1 x2 y2
        const __m128 c = _mm_loadu_ps(p + 8); // z2 x3 y3 z3
        // Gathers x0 x1 x2 x3: the inner shuffles give x0 x0 x1 x1 and x2 x2 x3 x3, and the outer
        // one takes elements 0 and 2 of each. y and z are gathered the same way from their own
        // positions.
        __m128 x =
            _mm_shuffle_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 0, 0)),
                           _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0));
        __m128 y =
            _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                           _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        __m128 z =
            _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                           _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
        if (m != nullptr)
        {
            // One coordinate of four transformed points: x, y and z are weighted by column k of
            // the first three rows, and row 3 adds the translation.
            const auto axis = [&](int k)
            {
                return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, splat(m[0][k])),
                                                        _mm_mul_ps(y, splat(m[1][k]))),
                                             _mm_mul_ps(z, splat(m[2][k]))),
                                  splat(m[3][k]));
            };
            // axis() reads x, y and z by reference, so the new x and y wait in temporaries until
            // all three results exist. Writing x early would spoil the other two; z is computed
            // last and can be overwritten at once.
            const __m128 tx = axis(0);
            const __m128 ty = axis(1);
            z = axis(2);
            x = tx;
            y = ty;
        }
        const __m128 dx = _mm_sub_ps(x, splat(centre.x));
        const __m128 dy = _mm_sub_ps(y, splat(centre.y));
        const __m128 dz = _mm_sub_ps(z, splat(centre.z));
        const __m128 d2 =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        // The operand order matters: when either operand is not a number, the instruction returns
        // the second, so a bad distance leaves the running maximum as it was.
        farthest = _mm_max_ps(d2, farthest); // d2 > farthest ? d2 : farthest, lane by lane
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, farthest);
    r2 = std::max({lanes[0], lanes[1], lanes[2], lanes[3]});
#endif
    for (; i < points.size(); ++i)
    {
        r2 = std::max(r2, squaredDistance(points[i], placement, centre));
    }
    return r2;
}

} // namespace

// The bytes computeSphere reads, checked against those kept from an earlier tree as they come,
// and copied only once they differ.
class SphereInputs
{
  public:
    // Only the pointer is held, so the kept string must outlive this object or at least stay until
    // take() has run. With null, every byte is collected from the start.
    explicit SphereInputs(const std::string* kept) : m_kept(kept) {}

    void add(const void* data, size_t size)
    {
        // An empty vector may hand over a null pointer, which must not reach memcmp or append.
        if (size == 0)
        {
            return;
        }
        if (m_kept != nullptr)
        {
            // The length is tested first so that memcmp never reads past the end of the kept
            // bytes.
            if (m_at + size <= m_kept->size() &&
                std::memcmp(m_kept->data() + m_at, data, size) == 0)
            {
                m_at += size;
                return;
            }
            // At the first difference the matched prefix is copied from the kept string and the
            // new bytes follow it. If 100 bytes matched, m_bytes starts with those 100; from then
            // on m_kept is null and each add simply appends.
            m_bytes.assign(*m_kept, 0, m_at);
            m_kept = nullptr;
        }
        m_bytes.append(static_cast<const char*>(data), size);
    }
    // Takes the raw bytes of the value, so it suits plain types without padding; padding could
    // differ between equal values and spoil the match.
    template <typename T> void add(const T& value) { add(&value, sizeof(T)); }

    // A node's place (shape: has a child, has a sibling, has a base mesh apart), transform and
    // mesh as the sphere sees it: its positions and its own sphere's radius.
    void addNode(uint8_t shape, const CMatrix43& transform, const CMesh* mesh)
    {
        // The fields are packed by hand into a byte array, so no struct padding enters the
        // comparison.
        constexpr size_t MATRIX_BYTES = sizeof(CMatrix43);
        unsigned char head[1 + MATRIX_BYTES + sizeof(uint64_t) + sizeof(float)] = {};
        // UINT64_MAX marks a missing mesh and keeps it distinct from a mesh with zero positions.
        // The count also goes ahead of the positions, so that one node's data can't be read as
        // part of the next.
        const uint64_t count = mesh != nullptr ? mesh->positions.size() : UINT64_MAX;
        const float radius = mesh != nullptr ? mesh->sphereRadius : 0.0f;
        head[0] = shape;
        std::memcpy(head + 1, &transform, MATRIX_BYTES);
        std::memcpy(head + 1 + MATRIX_BYTES, &count, sizeof(count));
        std::memcpy(head + 1 + MATRIX_BYTES + sizeof(count), &radius, sizeof(radius));
        add(head, sizeof(head));
        if (mesh != nullptr)
        {
            add(mesh->positions.data(), mesh->positions.size() * sizeof(CVector3));
        }
    }

    // The kept bytes must be used up as well: a smaller tree that equals only the beginning of the
    // kept one is no match.
    bool matchesKept() const { return m_kept != nullptr && m_at == m_kept->size(); }
    // Gives the bytes added so far in either state, copied from the kept string while all of them
    // match, otherwise moved out. Call it once, at the end.
    std::string take() { return m_kept != nullptr ? m_kept->substr(0, m_at) : std::move(m_bytes); }

  private:
    const std::string* m_kept; // null once the bytes differ
    size_t m_at = 0;           // bytes matched so far
    std::string m_bytes;
};

// Sets the sphere of this node alone. The nodes below contribute their meshes but keep their own
// spheres.
void CHierarchyNode::computeBoundingSphere()
{
    SphereWork work;
    computeSphere(work);
}

// Has to feed in everything computeSphere depends on; if that method comes to read something new,
// it must be added here too, or stale spheres will be taken as matching.
void CHierarchyNode::addSphereInputs(SphereInputs& inputs, bool selfOnly) const
{
    static_assert(sizeof(CMatrix43) == 12 * sizeof(float) && sizeof(CVector3) == 3 * sizeof(float));
    alignas(std::max_align_t)
        std::byte room[32 * sizeof(const CHierarchyNode*)]; // most trees' stacks fit
    std::pmr::monotonic_buffer_resource arena(room, sizeof room);
    std::pmr::vector<const CHierarchyNode*> stack(&arena);
    // Takes the whole local buffer at once. The arena frees nothing until it is destroyed, so
    // growing step by step would use up the room on abandoned blocks; a stack deeper than 32 goes
    // on to the heap.
    stack.reserve(32);
    stack.push_back(this);
    while (!stack.empty())
    {
        const CHierarchyNode* node = stack.back();
        stack.pop_back();
        // selfOnly cuts off the siblings of the start node only; siblings further down belong to
        // its subtree and are followed in any case.
        const CHierarchyNode* sibling = node != this || !selfOnly ? node->nextSibling : nullptr;
        // computeSphere reads slot 0 for the node itself but getBaseMesh() when the node lies
        // below another, so both meshes count when they differ.
        const CMesh* own = node->meshSlots[0];
        const CMesh* base = node->getBaseMesh();
        // The links have to be recorded because pre-order alone is ambiguous. A chain A, B, C and
        // a node A with children B and C list the same nodes, but B gets 1 in the chain and 2 in
        // the flat tree.
        const uint8_t shape = (node->firstChild != nullptr ? 1 : 0) | (sibling != nullptr ? 2 : 0) |
                              (base != own ? 4 : 0);
        inputs.addNode(shape, node->transform, own);
        if (base != own)
        {
            // A second record for the base mesh, announced by bit 4 of the shape before it; its
            // own shape and matrix carry no information.
            inputs.addNode(0, CMatrix43(), base);
        }
        // The sibling is pushed before the child so that the child is popped first, which gives
        // pre-order.
        if (sibling != nullptr)
        {
            stack.push_back(sibling);
        }
        if (node->firstChild != nullptr)
        {
            stack.push_back(node->firstChild);
        }
    }
}

// built must list the same nodes in the same order as the tree the spheres were kept from, since
// spheres are matched to nodes by index alone.
void CHierarchyNode::computeBuiltSpheres(const MeshFrame& frame,
                                         bool selfOnly,
                                         std::span<CHierarchyNode* const> built)
{
    const BuiltSpheres* kept = frame.builtSpheres ? frame.builtSpheres->last.get() : nullptr;
    // A different number of nodes rules out a match at once, and equal counts keep the index into
    // kept->spheres within range.
    const bool sameCount = kept != nullptr && kept->spheres.size() == built.size();
    SphereInputs inputs(sameCount ? &kept->inputs : nullptr);
    inputs.add(selfOnly);
    inputs.add(built.size());
    addSphereInputs(inputs, selfOnly);
    if (inputs.matchesKept())
    {
        for (size_t i = built.size(); i-- > 0;)
        {
            const std::array<float, 4>& s = kept->spheres[i];
            built[i]->setBoundingSphere(s[0], s[1], s[2], s[3]);
        }
        return;
    }
    auto made = std::make_unique<BuiltSpheres>();
    // take() may still copy from the kept entry, so it has to run before that entry is replaced at
    // the end.
    made->inputs = inputs.take();
    made->spheres.resize(built.size());
    SphereWork work; // the tree stays as it is while the spheres are made
    for (size_t i = built.size(); i-- > 0;)
    {
        made->spheres[i] = built[i]->computeSphere(work); // children before their parents
    }
    if (!frame.builtSpheres)
    {
        frame.builtSpheres = std::make_shared<BuiltSpheresSlot>();
    }
    // One result is kept per slot. A build with other inputs replaces it, so two differing trees
    // built in turn from one frame are computed each time.
    frame.builtSpheres->last = std::move(made);
}

// Works in the node's own frame in two passes: the middle of a box becomes the centre, then the
// farthest point sets the radius. A box from (0,0,0) to (2,4,6) gives centre (1,2,3), and a point
// in its corner gives a radius of √14, about 3.74.
std::array<float, 4> CHierarchyNode::computeSphere(SphereWork& work)
{
    // The base meshes below the node, each with the matrix chained into the node's frame.
    auto& below = work.below;
    below.clear();
    if (firstChild != nullptr)
    {
        // Starting at the first child with the identity leaves the node's own transform out, as
        // the sphere is local, and reaches all children without touching the node's siblings.
        firstChild->walk(
            CMatrix43(),
            [&](CHierarchyNode& node, const CMatrix43& matrix)
            {
                if (const CMesh* mesh = node.getBaseMesh())
                {
                    below.emplace_back(mesh, matrix);
                }
                return true;
            },
            work.steps);
    }
    CVector3 boxMin(1e10f, 1e10f, 1e10f);
    CVector3 boxMax(-1e10f, -1e10f, -1e10f);
    bool found = false;
    if (meshSlots[0] != nullptr)
    {
        std::tie(boxMin, boxMax) = boxOf(*meshSlots[0], work);
        found = true;
    }
    // Both limits are tested for each corner, because a rotation can turn a mesh's low corner into
    // the higher one.
    auto extend = [&](const CVector3& p)
    {
        boxMin =
            CVector3(std::min(boxMin.x, p.x), std::min(boxMin.y, p.y), std::min(boxMin.z, p.z));
        boxMax =
            CVector3(std::max(boxMax.x, p.x), std::max(boxMax.y, p.y), std::max(boxMax.z, p.z));
    };
    // These two carried corners only help choose the centre and need not enclose a rotated mesh.
    // The radius doesn't rely on them: it is measured from the points themselves.
    for (const auto& [mesh, matrix] : below)
    {
        if (!mesh->positions.empty())
        {
            found = true;
            const auto& [low, high] = boxOf(*mesh, work);
            extend(low.transformPoint(matrix));
            extend(high.transformPoint(matrix));
        }
    }
    CVector3 centre(0.0f, 0.0f, 0.0f);
    if (found)
    {
        centre = vectorAdd(boxMin, boxMax);
        centre.scale(0.5f);
    }
    float r2 = 0.0f;
    if (meshSlots[0] != nullptr)
    {
        r2 = farthestSquared(meshSlots[0]->positions, nullptr, centre, r2);
        // The own mesh's stored radius is a lower limit, even when all its points lie nearer.
        // Meshes below count by their points only.
        r2 = std::max(r2, meshSlots[0]->sphereRadius * meshSlots[0]->sphereRadius);
    }
    for (const auto& [mesh, matrix] : below)
    {
        r2 = farthestSquared(mesh->positions, &matrix, centre, r2);
    }
    const float radius = std::sqrt(r2);
    setBoundingSphere(centre.x, centre.y, centre.z, radius);
    return {centre.x, centre.y, centre.z, radius};
}

// Unlike the sphere, this uses each node's current mesh and takes in later siblings. With no
// geometry it returns false and leaves min at 1e16 and max at -1e16, so check the result before
// using the box.
bool CHierarchyNode::computeBoundingBox(CVector3& min, CVector3& max)
{
    min = CVector3(1e16f, 1e16f, 1e16f);
    max = CVector3(-1e16f, -1e16f, -1e16f);
    bool found = false;
    auto add = [&](CHierarchyNode& node, const CMatrix43& matrix)
    {
        const CMesh* mesh = node.getCurrentMesh();
        if (mesh != nullptr && !mesh->positions.empty())
        {
            CVector3 low;
            CVector3 high;
            mesh->getTransformedBounds(low, high, matrix);
            min = CVector3(std::min(min.x, low.x), std::min(min.y, low.y), std::min(min.z, low.z));
            max =
                CVector3(std::max(max.x, high.x), std::max(max.y, high.y), std::max(max.z, high.z));
            found = true;
        }
        return true;
    };
    // The top node and its later siblings are taken in the top node's frame.
    for (CHierarchyNode* n = this; n != nullptr; n = n->nextSibling)
    {
        const CMatrix43 identity;
        add(*n, identity);
        if (n->firstChild != nullptr)
        {
            n->firstChild->walk(identity, add);
        }
    }
    return found;
}

// Hands keep each drawable node with its matrix; other nodes take their current position from
// the chained matrix, so nodes without geometry still carry one.
template <typename Keep> void CHierarchyNode::visitRenderNodes(const CMatrix43& base, Keep keep)
{
    walk(CMatrix43(),
         [&](CHierarchyNode& node, const CMatrix43& matrix)
         {
             if (node.getCurrentMesh() != nullptr || node.isKindOf(CLightFlare::TAG))
             {
                 NodeDrawRecord record;
                 record.node = &node;
                 matrixMultiply(record.world, base, matrix);
                 keep(record);
             }
             else
             {
                 // base is not applied here, unlike in the records.
                 node.worldCentre = node.localCentre.transformPoint(matrix);
             }
             return true;
         });
}

std::vector<NodeDrawRecord> CHierarchyNode::collectRenderNodes(const CMatrix43& base)
{
    std::vector<NodeDrawRecord> records;
    visitRenderNodes(base, [&](const NodeDrawRecord& record) { records.push_back(record); });
    return records;
}

int CHierarchyNode::collectRenderNodes(NodeDrawRecord* records, int capacity, const CMatrix43& base)
{
    int count = 0;
    visitRenderNodes(base,
                     [&](const NodeDrawRecord& record)
                     {
                         // Past the capacity, records are dropped but the walk goes on, so nodes
                         // without geometry still get their centre. With 230 drawable nodes and
                         // room for 200, the answer is 200.
                         if (count < capacity)
                         {
                             records[count++] = record;
                         }
                     });
    return count;
}

NodeDrawRecord gNodeDrawRecords[NODE_DRAW_RECORDS];

// The world sphere is refreshed before the early returns, so it is current even when nothing is
// drawn. placement serves only this sphere and the culling; the nodes are drawn with their own
// chained transforms.
void CHierarchyNode::draw(const CMatrix43& placement, CView* view)
{
    worldCentre = localCentre.transformPoint(placement);
    worldRadius = localRadius;
    if (view == nullptr || !view->isKindOf(CAMERA_VIEW_TAG))
    {
        return;
    }
    const float sphere[4] = {worldCentre.x, worldCentre.y, worldCentre.z, worldRadius};
    // A result of -1 drops the whole tree, and the centres of its nodes without geometry then stay
    // as they were.
    if (static_cast<CCameraView*>(view)->cullSphere(sphere) == -1)
    {
        return;
    }
    // The records are read from the shared array while nodes draw, so a drawAt() override must not
    // start the draw() of another tree.
    const int count = collectRenderNodes(gNodeDrawRecords, NODE_DRAW_RECORDS, CMatrix43());
    drawNodeList(gNodeDrawRecords, count, view);
}

void CHierarchyNode::drawNodeList(const NodeDrawRecord* records, int count, CView* view)
{
    for (int i = 0; i < count; ++i)
    {
        records[i].node->drawAt(records[i].world, view);
    }
}

bool CHierarchyNode::drawAt(const CMatrix43& matrix, CView* view)
{
    // The qualified call draws just this object. A virtual call would come back to
    // CHierarchyNode::draw and collect the tree again without end.
    CObjectHeader::draw(matrix, view);
    return true;
}

// Later siblings of this node are counted too; a flare without a mesh is not.
int CHierarchyNode::countMeshNodes()
{
    int count = 0;
    walk(CMatrix43(),
         [&](CHierarchyNode& node, const CMatrix43&)
         {
             count += node.getCurrentMesh() != nullptr ? 1 : 0;
             return true;
         });
    return count;
}

void CHierarchyNode::scale(float factor)
{
    walk(CMatrix43(),
         [&](CHierarchyNode& node, const CMatrix43&)
         {
             // Qualified so that each node is scaled once: the virtual scale() would start a new
             // walk from every node visited.
             node.CObjectHeader::scale(factor);
             return true;
         });
}

// Each node hands the call to its first child and next sibling, so calling it on any node also
// covers its later siblings. The calls are virtual, so overrides in the tree take part.
void CHierarchyNode::buildRenderMesh()
{
    CObjectHeader::buildRenderMesh();
    if (firstChild != nullptr)
    {
        firstChild->buildRenderMesh();
    }
    if (nextSibling != nullptr)
    {
        nextSibling->buildRenderMesh();
    }
}

// A node's controller runs before its children and siblings are updated.
void CHierarchyNode::update(float dt)
{
    if (animController)
    {
        animController->update(dt);
    }
    if (firstChild != nullptr)
    {
        firstChild->update(dt);
    }
    if (nextSibling != nullptr)
    {
        nextSibling->update(dt);
    }
}

// Only passes the call on, siblings first; a plain node does nothing with it itself, so an effect
// comes from overrides.
void CHierarchyNode::applyPendingMotion(int argument)
{
    if (nextSibling != nullptr)
    {
        nextSibling->applyPendingMotion(argument);
    }
    if (firstChild != nullptr)
    {
        firstChild->applyPendingMotion(argument);
    }
}

// Marks the node and its subtree but not its siblings, which is why the walk starts at the first
// child: from this node it would take in the later siblings.
void CHierarchyNode::setMarked(bool flag)
{
    CObjectHeader::setMarked(flag);
    if (firstChild != nullptr)
    {
        firstChild->walk(CMatrix43(),
                         [&](CHierarchyNode& node, const CMatrix43&)
                         {
                             node.CObjectHeader::setMarked(flag);
                             return true;
                         });
    }
}

// selfOnly spares the siblings, not the children. The children are called with false so that the
// whole child list is reached through its sibling links.
void CHierarchyNode::setHidden(bool flag, bool selfOnly)
{
    CObjectHeader::setHidden(flag, selfOnly);
    if (firstChild != nullptr)
    {
        firstChild->setHidden(flag, false);
    }
    if (!selfOnly && nextSibling != nullptr)
    {
        nextSibling->setHidden(flag, false);
    }
}

void CHierarchyNode::resetStaticLighting()
{
    CObjectHeader::resetStaticLighting();
    if (firstChild != nullptr)
    {
        firstChild->resetStaticLighting();
    }
    if (nextSibling != nullptr)
    {
        nextSibling->resetStaticLighting();
    }
}

void CHierarchyNode::setLightingHook(int argument)
{
    CObjectHeader::setLightingHook(argument);
    if (firstChild != nullptr)
    {
        firstChild->setLightingHook(argument);
    }
    if (nextSibling != nullptr)
    {
        nextSibling->setLightingHook(argument);
    }
}

// Answers the greatest height any part offers. The other object's position is taken into the
// part's frame, the surface is queried there, and the part's own height is added: a surface at 2
// in a part placed at 5 gives 7.
float CHierarchyNode::surfaceHeightTree(CObjectHeader* other)
{
    float best = -1e16f;
    CMatrix43 otherPlaced;
    matrixMultiply(otherPlaced, other->previousTransform, other->transform);
    walk(previousTransform,
         [&](CHierarchyNode& node, const CMatrix43& matrix)
         {
             // Every part answers, a part without geometry with its surface query's 0.0: such
             // a part offers its own height as a floor.
             CMatrix43 inverse;
             matrix.inverse(inverse);
             CMatrix43 local;
             matrixMultiply(local, otherPlaced, inverse);
             const float h = node.CObjectHeader::surfaceHeightAt(local.m[3][0], local.m[3][1],
                                                                 local.m[3][2], nullptr) +
                             matrix.m[3][1];
             best = std::max(best, h);
             return true;
         });
    return best;
}

// Tests the nodes of one tree against those of the other, pair by pair, and stops at the first hit
// rather than the nearest. Trees of 3 and 4 nodes take at most 12 tests. Later siblings of both
// start nodes are included.
bool CHierarchyNode::collideTrees(CHierarchyNode* other, float& t, bool detailed, bool probe)
{
    bool hit = false;
    walk(CMatrix43(),
         [&](CHierarchyNode& a, const CMatrix43& matrixA)
         {
             CMatrix43 movedA;
             matrixMultiply(movedA, previousTransform, matrixA);
             other->walk(CMatrix43(),
                         [&](CHierarchyNode& b, const CMatrix43& matrixB)
                         {
                             CMatrix43 movedB;
                             matrixMultiply(movedB, other->previousTransform, matrixB);
                             const CVector3 from =
                                 probe ? CVector3(b.transform.m[3][0], b.transform.m[3][1],
                                                  b.transform.m[3][2])
                                       : b.worldCentre;
                             hit = probe ? a.CObjectHeader::collideProbe(&b, t, movedA, movedB,
                                                                         from, detailed)
                                         : a.CObjectHeader::collideMoving(&b, t, movedA, movedB,
                                                                          from, detailed);
                             // Stops the inner walk; the same test below stops the outer one.
                             // Because nothing runs after a hit, the next pair can't overwrite it
                             // with false.
                             return !hit;
                         });
             return !hit;
         });
    if (hit)
    {
        // The contact is recorded on the two nodes the query was made with, not on the parts that
        // touched.
        pushAwayFrom(other);
        other->pushAwayFrom(this);
    }
    return hit;
}

bool CHierarchyNode::collideMovingTree(CHierarchyNode* other, float& t, bool detailed)
{
    return collideTrees(other, t, detailed, false);
}

bool CHierarchyNode::collideProbeTree(CHierarchyNode* other, float& t, bool detailed)
{
    return collideTrees(other, t, detailed, true);
}

// Moves nothing: it stores a direction from the other object to this one in contact. From (0,0,0)
// to (3,0,4) the length is 5 and the direction about (0.6, 0, 0.8).
void CHierarchyNode::pushAwayFrom(CObjectHeader* other)
{
    const CVector3 own(transform.m[3][0], transform.m[3][1], transform.m[3][2]);
    const CVector3 theirs(other->transform.m[3][0], other->transform.m[3][1],
                          other->transform.m[3][2]);
    CVector3 d = vectorSubtract(own, theirs);
    const float length = d.length();
    // Keeps out a zero length, which would divide by zero, as well as infinite and not-a-number
    // lengths.
    if (length > 0.0f && std::isfinite(length))
    {
        d.scale(0.99999988f / length);
    }
    else
    {
        d = CVector3(0.0f, 0.99999988f, 0.0f); // same place: push straight up
    }
    contact.set(other, d, theirs);
}

// Any result of zero or less becomes -1, so 5 points less 5 leave -1, not 0. die() is not called
// here; callers have to look at hitPoints.
void CHierarchyNode::takeDamage(int32_t amount)
{
    hitPoints -= amount;
    if (hitPoints <= 0)
    {
        hitPoints = -1;
    }
}

void CHierarchyNode::setAnimController(CAnimController* controller)
{
    animController = CRef<CAnimController>(controller);
}

// A controller held by several nodes of the tree is called once for each of them.
void CHierarchyNode::setAnimSequence(int index, int32_t playFlags, bool selfOnly)
{
    forEachController(selfOnly, [&](CAnimController& c) { c.setSequence(index, playFlags); });
}

void CHierarchyNode::setAnimTime(float time, bool selfOnly)
{
    forEachController(selfOnly, [&](CAnimController& c) { c.setTime(time); });
}

void CHierarchyNode::setAnimSequenceRange(int index, float start, float end, bool selfOnly)
{
    forEachController(selfOnly,
                      [&](CAnimController& c)
                      {
                          // An index outside the set, or an empty slot, is skipped silently, so
                          // controllers with fewer sequences can share the tree. The range is
                          // written to the sequence itself and so shows in every controller using
                          // that set.
                          if (c.set && index >= 0 && size_t(index) < c.set->sequences.size() &&
                              c.set->sequences[size_t(index)] != nullptr)
                          {
                              c.set->sequences[size_t(index)]->start = start;
                              c.set->sequences[size_t(index)]->end = end;
                          }
                      });
}

void CHierarchyNode::blendAnimSequence(int index, float time, float weight, bool selfOnly)
{
    forEachController(selfOnly,
                      [&](CAnimController& c)
                      {
                          // The kind check is what makes the cast below valid; controllers of
                          // another kind are left alone.
                          if (c.getKind() == 1)
                          {
                              static_cast<CSrtAnimController&>(c).blendSequence(index, time,
                                                                                weight);
                          }
                      });
}

void CHierarchyNode::setAnimRate(float rate, bool selfOnly)
{
    forEachController(selfOnly, [&](CAnimController& c) { c.rate = rate; });
}
