#pragma once

#include "core/CContactEvent.h"
#include "core/CObjectHeader.h"
#include "meshes/CAnimController.h"

#include <array>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct MeshFrame;
class CHierarchyNode;
class SphereInputs;

// A node met on a walk down a tree, with the matrix of the node above it.
struct NodeWalkStep
{
    CHierarchyNode* node;
    CMatrix43 parentMatrix;
};

// What the sphere computations of one tree keep from node to node: the boxes of meshes
// (CMesh::getBounds), which they look at again from every node above them, and the room for
// the meshes below a node and for the walk that finds them.
struct SphereWork
{
    std::unordered_map<const CMesh*, std::pair<CVector3, CVector3>> boxes;
    std::vector<std::pair<const CMesh*, CMatrix43>> below;
    std::vector<NodeWalkStep> steps;
};

// A node of a drawn tree with its world matrix.
struct NodeDrawRecord
{
    CHierarchyNode* node = nullptr;
    CMatrix43 world;
};

constexpr int NODE_DRAW_RECORDS = 200; // drawable nodes of one drawn tree
// Refilled by every CHierarchyNode::draw; objects draw one at a time, so one array serves all.
extern NodeDrawRecord gNodeDrawRecords[NODE_DRAW_RECORDS];

// A game object in a tree of frames. A node holds counted references to its first child and its
// next sibling, never to its parent; linking hands the creator's reference to the tree.
class CHierarchyNode : public CObjectHeader
{
  public:
    static constexpr uint32_t TAG = typeTag("HIER");

    explicit CHierarchyNode(const char* nodeName);
    CHierarchyNode(CHierarchyNode* parentNode, const char* nodeName);
    ~CHierarchyNode() override;

    bool isKindOf(uint32_t tag) const override;
    void setBoundingSphere(float x, float y, float z, float radius) override;
    void computeBoundingSphere() override;
    void scale(float factor) override;
    void buildRenderMesh() override;
    void update(float dt) override;
    void applyPendingMotion(int argument) override;
    void setMarked(bool flag) override;
    void setHidden(bool flag, bool selfOnly) override;
    void resetStaticLighting() override;
    void setLightingHook(int argument) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    // Culls the tree by its sphere placed by placement, then draws every drawable node with the
    // matrix chained from the nodes' own transforms.
    void draw(const CMatrix43& placement, CView* view) override;

    virtual void drawNodeList(const NodeDrawRecord* records, int count, CView* view);
    // This node alone; light flares draw their sprite here.
    virtual bool drawAt(const CMatrix43& matrix, CView* view);
    virtual float surfaceHeightTree(CObjectHeader* other);
    virtual bool collideMovingTree(CHierarchyNode* other, float& t, bool detailed);
    virtual bool collideProbeTree(CHierarchyNode* other, float& t, bool detailed);
    virtual void pushAwayFrom(CObjectHeader* other);
    virtual int reservedQuery(int argument);
    virtual void die();
    virtual void takeDamage(int32_t amount);

    void addChild(CHierarchyNode* child);
    void detach();
    CHierarchyNode* findNode(const char* pattern, bool matchSuffix);
    // start (this node when null) and every node below it, depth first.
    std::vector<CHierarchyNode*> collectSubtree(CHierarchyNode* start);
    CMatrix43 getWorldTransform(const CHierarchyNode* stop) const;
    // The topmost ancestor: the node itself when it has no parent.
    CHierarchyNode* getRoot() { return parent != nullptr ? parent->getRoot() : this; }
    void buildFromFrame(const MeshFrame* frame, bool selfOnly);
    void applyFrameMeshes(const MeshFrame* frame, int lodLevel, bool withAnimation, bool selfOnly);
    void copyGeometryFrom(const CHierarchyNode& source);

    // Nodes with a mesh or a flare, in pre-order, each with its matrix chained from the node's
    // own transforms and then `base`.
    std::vector<NodeDrawRecord> collectRenderNodes(const CMatrix43& base);
    // The same into records, at most capacity of them (further nodes are not drawn); answers
    // the count.
    int collectRenderNodes(NodeDrawRecord* records, int capacity, const CMatrix43& base);
    int countMeshNodes();

    // This node's controller only: the old one is released, the new one gains a reference.
    void setAnimController(CAnimController* controller);
    // The animation hooks act on every controller of the node's subtree (and, unless selfOnly,
    // of its later siblings).
    void setAnimSequence(int index, int32_t playFlags, bool selfOnly);
    void setAnimTime(float time, bool selfOnly);
    void setAnimSequenceRange(int index, float start, float end, bool selfOnly);
    void blendAnimSequence(int index, float time, float weight, bool selfOnly);
    void setAnimRate(float rate, bool selfOnly);
    bool computeBoundingBox(CVector3& min, CVector3& max);

    int32_t maxHitPoints = 1;
    int32_t hitPoints = 1;
    int32_t spareInteger = 0;
    CHierarchyNode* nextSibling = nullptr; // counted
    CHierarchyNode* firstChild = nullptr;  // counted
    CHierarchyNode* parent = nullptr;
    CMatrix43 baseFrame;
    CRef<CAnimController> animController; // drives the node's transform
    CContactEvent contact;

  protected:
    // Releases the whole child list.
    void releaseChildren();

  private:
    // computeBoundingSphere, taking the meshes' boxes from work and adding those it makes;
    // answers the sphere it set (centre and radius).
    std::array<float, 4> computeSphere(SphereWork& work);
    // The spheres of the nodes just built from frame, children before their parents: those
    // kept on the frame when the tree is made of the same bytes, else computed and kept.
    void computeBuiltSpheres(const MeshFrame& frame,
                             bool selfOnly,
                             std::span<CHierarchyNode* const> built);
    // What computeSphere reads of this node's tree (and of its later siblings unless selfOnly),
    // in pre-order: shape, transforms and meshes.
    void addSphereInputs(SphereInputs& inputs, bool selfOnly) const;
    template <typename Visit> void walk(const CMatrix43& above, Visit visit);
    // The same walk with its stack in steps, which it leaves empty.
    template <typename Visit>
    void walk(const CMatrix43& above, Visit visit, std::vector<NodeWalkStep>& steps);
    template <typename Keep> void visitRenderNodes(const CMatrix43& base, Keep keep);
    // Calls act on each controller of the subtree, and of the later siblings unless selfOnly.
    template <typename Act> void forEachController(bool selfOnly, Act act);
    // A node's own controller for the frame's transform animation, or null.
    void takeFrameAnimation(const MeshFrame& frame);
    void buildLight(const MeshFrame* frame);
    void buildSpawnPoint(const MeshFrame* frame);
    bool collideTrees(CHierarchyNode* other, float& t, bool detailed, bool probe);
};

// Walks the node, its subtree and its later siblings in pre-order, each node with its local
// transform chained onto its parent's matrix (`above` for the start node); the visitor returns
// false to stop. The stack grows with the tree.
template <typename Visit> void CHierarchyNode::walk(const CMatrix43& above, Visit visit)
{
    std::vector<NodeWalkStep> stack;
    walk(above, visit, stack);
}

template <typename Visit>
void CHierarchyNode::walk(const CMatrix43& above, Visit visit, std::vector<NodeWalkStep>& stack)
{
    stack.push_back({this, above});
    while (!stack.empty())
    {
        const NodeWalkStep pending = stack.back();
        stack.pop_back();
        CMatrix43 matrix;
        matrixMultiply(matrix, pending.node->transform, pending.parentMatrix);
        if (!visit(*pending.node, matrix))
        {
            stack.clear();
            return;
        }
        if (pending.node->nextSibling != nullptr)
        {
            stack.push_back({pending.node->nextSibling, pending.parentMatrix});
        }
        if (pending.node->firstChild != nullptr)
        {
            stack.push_back({pending.node->firstChild, matrix});
        }
    }
}

template <typename Act> void CHierarchyNode::forEachController(bool selfOnly, Act act)
{
    if (animController)
    {
        act(*animController);
    }
    if (firstChild != nullptr)
    {
        firstChild->walk(CMatrix43(),
                         [&](CHierarchyNode& node, const CMatrix43&)
                         {
                             if (node.animController)
                             {
                                 act(*node.animController);
                             }
                             return true;
                         });
    }
    if (!selfOnly && nextSibling != nullptr)
    {
        nextSibling->forEachController(false, act);
    }
}
