/*
 * Builds, searches, copies, saves and destroys the tree of nodes that makes up an object. Nodes
 * are linked by parent, first child and next sibling, and the tree holds one reference to each
 * linked node, which releaseChain gives up. buildFromFrame turns a tree of mesh frames into nodes,
 * with the frame's name deciding whether a node gets a light, a spawn point or a mesh;
 * applyFrameMeshes later walks such a tree beside another frame tree to fill a detail level.
 * Traversals use explicit stacks, and destruction uses a shared queue, so depth does not cost call
 * stack.
 */
#include "core/CHierarchyNode.h"

#include "core/ArchiveStream.h"
#include "core/MissionTokens.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "meshes/CLight.h"
#include "meshes/CMesh.h"
#include "meshes/CMeshFile.h"
#include "meshes/MeshFrame.h"
#include "objects/CLightFlare.h"
#include "objects/CSpawnPointList.h"
#include "terrain/CTerrain.h"
#include "vehicles/CLightNode.h"

#include <cmath>
#include <cstring>
#include <memory_resource>
#include <vector>

namespace
{
CMaterial* gFlareGlowMaterial = nullptr;
CMaterial* gFlareGhostMaterial = nullptr;

// A texture by name through the display manager, loaded when absent; -1 without a display.
int32_t findTexture(const char* textureName)
{
    return gDisplayManager != nullptr ? gDisplayManager->findTexture(textureName, TEXTURE_LOAD, 0)
                                      : -1;
}

// Shared flare materials, made on first use and kept for the run.
CMaterial* flareMaterial(CMaterial*& material, const char* textureName)
{
    // The texture name matters only on the call that creates the material; later calls return the
    // same object whatever name they pass.
    if (material == nullptr)
    {
        material = new CMaterial();
        if (material != nullptr)
        {
            material->textures[MATERIAL_BASE_SLOT] = findTexture(textureName);
        }
    }
    return material;
}

// The sixth character is read only after the first five have matched, so a shorter name is not
// read past its end. "H_LGTC1" is a light frame, "H_LGT1" is not.
bool isLightFrame(const char* name)
{
    return sameNamePrefix(name, "H_LGT", 5) &&
           (name[5] == 'C' || name[5] == 'c' || name[5] == 'S' || name[5] == 's');
}

// Releases a sibling chain: each node is cut from the chain before its release, so that a node
// that survives (held elsewhere) is left with no parent and no sibling, and the chain goes on.
void releaseChain(CHierarchyNode* node)
{
    while (node != nullptr)
    {
        // Read before the release, which may destroy the node. With its sibling link cleared, the
        // node's destructor queues only its children and not the rest of this chain.
        CHierarchyNode* following = node->nextSibling;
        node->nextSibling = nullptr;
        if (node->release() != 0)
        {
            node->parent = nullptr;
        }
        node = following;
    }
}

// Chains waiting for release while a release is under way. Destroying a node queues its
// children and siblings instead of releasing them from inside its destructor, so trees of any
// depth are destroyed without deep recursion.
std::vector<CHierarchyNode*> gPendingChains;
bool gReleasingChains = false;

void releaseChains(CHierarchyNode* first, CHierarchyNode* second)
{
    for (CHierarchyNode* chain : {first, second})
    {
        if (chain != nullptr)
        {
            gPendingChains.push_back(chain);
        }
    }
    // A nested call comes from a destructor that runs inside the loop below. It only queues its
    // chains, and the outermost call goes on until the queue is empty.
    if (gReleasingChains)
    {
        return; // the release under way takes them
    }
    gReleasingChains = true;
    while (!gPendingChains.empty())
    {
        CHierarchyNode* chain = gPendingChains.back();
        // Popped before the release, since releasing can push more chains and so reallocate the
        // vector.
        gPendingChains.pop_back();
        releaseChain(chain);
    }
    gReleasingChains = false;
}
} // namespace

CHierarchyNode::CHierarchyNode(const char* nodeName) : CObjectHeader(nodeName) {}

CHierarchyNode::CHierarchyNode(CHierarchyNode* parentNode, const char* nodeName)
    : CObjectHeader(nodeName), parent(parentNode)
{
}

// Destroying a node releases its following siblings as well as its children. A node that is to go
// alone must have its sibling link cleared first, as detach and releaseChain do.
CHierarchyNode::~CHierarchyNode()
{
    CHierarchyNode* children = firstChild;
    CHierarchyNode* siblings = nextSibling;
    firstChild = nullptr;
    nextSibling = nullptr;
    releaseChains(children, siblings);
    contact.clear();
}

// When called while another release is under way, the children are only queued and may still exist
// on return.
void CHierarchyNode::releaseChildren()
{
    CHierarchyNode* first = firstChild;
    firstChild = nullptr;
    releaseChains(first, nullptr);
}

bool CHierarchyNode::isKindOf(uint32_t tag) const
{
    return tag == TAG || CObjectHeader::isKindOf(tag);
}

// The new child goes to the front of the list, and no reference is added: the tree takes over the
// caller's. The child's own sibling link is overwritten only when this node already has children;
// otherwise a chain that hangs from the child stays attached, which detach depends on.
void CHierarchyNode::addChild(CHierarchyNode* child)
{
    if (firstChild != nullptr)
    {
        child->nextSibling = firstChild;
    }
    firstChild = child;
    child->parent = this;
}

// Unlinks the node with its subtree but does not release it, so the reference the tree held passes
// to the caller. A node without a parent is left as it is, sibling link included.
void CHierarchyNode::detach()
{
    if (parent == nullptr)
    {
        return;
    }
    if (parent->firstChild == this)
    {
        // Emptied first so that addChild keeps the next sibling's chain whole. For children A, B,
        // C, detaching A makes B the first child, still followed by C.
        parent->firstChild = nullptr;
        if (nextSibling != nullptr)
        {
            parent->addChild(nextSibling);
        }
    }
    else
    {
        for (CHierarchyNode* n = parent->firstChild; n != nullptr; n = n->nextSibling)
        {
            if (n->nextSibling == this)
            {
                n->nextSibling = nextSibling;
                break;
            }
        }
    }
    parent = nullptr;
    // Without this, destroying the detached node would release siblings that still belong to the
    // old parent.
    nextSibling = nullptr;
}

// The search covers this node, its following siblings and everything below them. A whole row of
// siblings is tested before any children, then the children of the latest row's last node come
// first: with siblings A and B the order is A, B, B's children, A's children. Where several names
// match, this order decides which node is returned.
CHierarchyNode* CHierarchyNode::findNode(const char* pattern, bool matchSuffix)
{
    const size_t length = std::strlen(pattern);
    // Nodes wait on it for their children; it starts in room of its own, as in buildFromFrame.
    alignas(std::max_align_t) std::byte room[32 * sizeof(CHierarchyNode*)];
    std::pmr::monotonic_buffer_resource arena(room, sizeof room);
    std::pmr::vector<CHierarchyNode*> stack(&arena);
    stack.reserve(32);
    CHierarchyNode* n = this;
    while (n != nullptr)
    {
        stack.push_back(n);
        // A prefix match needs no length: the comparison stops at the shorter name's end.
        const char* nodeName = n->name();
        const size_t nameLength = matchSuffix ? std::strlen(nodeName) : length;
        if (nameLength >= length)
        {
            // For a suffix match the comparison starts where the last characters begin: a name of
            // 8 characters and a pattern of 3 are compared from offset 5. Shorter names were ruled
            // out above, so the offset cannot go below zero.
            const char* compared = matchSuffix ? nodeName + nameLength - length : nodeName;
            if (sameNamePrefix(compared, pattern, length))
            {
                return n;
            }
        }
        n = n->nextSibling;
        while (n == nullptr && !stack.empty())
        {
            n = stack.back()->firstChild;
            stack.pop_back();
        }
    }
    return nullptr;
}

std::vector<CHierarchyNode*> CHierarchyNode::collectSubtree(CHierarchyNode* start)
{
    CHierarchyNode* top = start != nullptr ? start : this;
    std::vector<CHierarchyNode*> out;
    out.reserve(16); // most objects' trees at once
    // The top node is added by hand and the walk begins at its first child, so the top node is
    // first in the result.
    out.push_back(top);
    if (top->firstChild != nullptr)
    {
        top->firstChild->walk(CMatrix43(),
                              [&](CHierarchyNode& node, const CMatrix43&)
                              {
                                  out.push_back(&node);
                                  return true;
                              });
    }
    return out;
}

// Multiplies the transforms from this node upwards, the node's own first and each parent's on the
// right. The stop node's transform is left out: for A under B under C with C as stop, the result
// is A times B. A null stop, or one that is not an ancestor, carries on through the root.
CMatrix43 CHierarchyNode::getWorldTransform(const CHierarchyNode* stop) const
{
    CMatrix43 result;
    for (const CHierarchyNode* n = this; n != nullptr && n != stop; n = n->parent)
    {
        CMatrix43 step;
        matrixMultiply(step, result, n->transform);
        result = step;
    }
    return result;
}

void CHierarchyNode::buildLight(const MeshFrame* frame)
{
    CPointLight* light =
        CPointLight::constructFromFrame(nullptr, 2, this, frame, findTexture("litebeam.tga"));
    CLightNode* lightNode = new CLightNode(light);
    if (lightNode != nullptr)
    {
        if (gTerrain != nullptr)
        {
            gTerrain->addLight(light);
        }
        addChild(lightNode);
    }
    // Gives up the reference made here, after the terrain and the light node have been handed the
    // light.
    light->release();

    transform = frame->transform;
    CLightFlare* flare = new CLightFlare(flareMaterial(gFlareGlowMaterial, "lfhhead.tga"),
                                         flareMaterial(gFlareGhostMaterial, "lffwhite.tga"), 0);
    if (flare == nullptr)
    {
        return; // the object heap refused: no flare
    }
    flare->on = 1;
    flare->glowScale = 10.0f;
    const CMaterial* colour = frame->mesh ? frame->mesh->firstMaterial() : nullptr;
    if (colour != nullptr)
    {
        flare->setColour(colour->red, colour->green, colour->blue);
    }
    // Added after the light node, so the flare becomes the first child and the light node follows
    // it.
    addChild(flare);
}

// Any earlier controller is dropped first, so a frame without a controller of kind 1 leaves the
// node with none. The new controller is built from the frame's animation set but is given this
// node's transform to work on.
void CHierarchyNode::takeFrameAnimation(const MeshFrame& frame)
{
    animController.reset();
    const CSrtAnimController* source = frame.mesh ? frame.mesh->animController.get() : nullptr;
    if (source != nullptr && source->getKind() == 1)
    {
        animController =
            CRef<CAnimController>::adopt(new CSrtAnimController(source->set.get(), &transform));
    }
}

// The node keeps its own transform and takes no mesh; the frame's transform goes only into the
// spawn matrix, placed in the world by the node's chain of parents. The base frame is stored even
// when there is no spawn point list.
void CHierarchyNode::buildSpawnPoint(const MeshFrame* frame)
{
    baseFrame = getWorldTransform(nullptr);
    CMatrix43 spawn;
    matrixMultiply(spawn, frame->transform, baseFrame);
    if (gSpawnPointList != nullptr)
    {
        gSpawnPointList->addSpawnPoint(spawn, 0);
    }
}

// selfOnly leaves out the siblings of the top frame only: its children are still built, and the
// entries pushed below carry false, so their siblings are built too.
void CHierarchyNode::buildFromFrame(const MeshFrame* frame, bool selfOnly)
{
    // Each pending entry is a node that stands for a frame; children are built before later
    // siblings, as the frames are visited depth first.
    struct Pending
    {
        CHierarchyNode* node;
        const MeshFrame* frame;
        bool selfOnly;
    };
    // Room on the stack for most trees, so that a build allocates only its nodes.
    alignas(std::max_align_t) std::byte room[16 * sizeof(Pending) + 32 * sizeof(CHierarchyNode*)];
    // The two reserve calls below take their room from this buffer; a larger tree makes the
    // vectors grow into heap memory.
    std::pmr::monotonic_buffer_resource arena(room, sizeof room);
    std::pmr::vector<Pending> stack(&arena);
    std::pmr::vector<CHierarchyNode*> built(&arena);
    stack.reserve(16);
    built.reserve(32);
    stack.push_back({this, frame, selfOnly});
    while (!stack.empty())
    {
        const Pending pending = stack.back();
        stack.pop_back();
        CHierarchyNode& node = *pending.node;
        const MeshFrame& source = *pending.frame;
        built.push_back(&node);
        const bool light = isLightFrame(source.name);
        if (light)
        {
            node.buildLight(&source);
        }
        else if (sameNamePrefix(source.name, "H_SPAWN", 7))
        {
            node.buildSpawnPoint(&source);
        }
        else if (!sameNamePrefix(source.name, "H_LGT", 5))
        {
            node.takeFrameAnimation(source);
            node.placeLodMesh(source.mesh.get(), 0, false); // the sphere comes at the end
            node.transform = source.transform;
        }
        // A sibling named with "G_" ends the row: frames after it are reached only through it, so
        // they are skipped too. The same test on a first child leaves out the whole list of
        // children.
        if (!pending.selfOnly && source.nextSibling != nullptr &&
            std::strncmp(source.nextSibling->name, "G_", 2) != 0)
        {
            node.nextSibling = new CHierarchyNode(node.parent, source.nextSibling->name);
            if (node.nextSibling != nullptr)
            {
                stack.push_back({node.nextSibling, source.nextSibling, false});
            }
        }
        // A light node already has its light and flare as children, and setting firstChild here
        // would cut them off. The child is pushed after the sibling, so it is popped and built
        // first.
        if (!light && source.firstChild != nullptr &&
            std::strncmp(source.firstChild->name, "G_", 2) != 0)
        {
            node.firstChild = new CHierarchyNode(&node, source.firstChild->name);
            if (node.firstChild != nullptr)
            {
                stack.push_back({node.firstChild, source.firstChild, false});
            }
        }
    }
    // Runs once every node is linked and has its mesh; the list has each node after its parent.
    computeBuiltSpheres(*frame, selfOnly, built);
}

void CHierarchyNode::applyFrameMeshes(const MeshFrame* frame,
                                      int lodLevel,
                                      bool withAnimation,
                                      bool selfOnly)
{
    // Trees are matched child by child; where the node tree has no counterpart, the frame and
    // its subtree are skipped. A light frame's node holds its light, not the frame's children.
    struct Pending
    {
        CHierarchyNode* node;
        const MeshFrame* frame;
        bool selfOnly;
    };
    std::vector<Pending> stack{{this, frame, selfOnly}};
    while (!stack.empty())
    {
        const Pending pending = stack.back();
        stack.pop_back();
        if (withAnimation)
        {
            pending.node->takeFrameAnimation(*pending.frame);
        }
        pending.node->setLodMesh(pending.frame->mesh.get(), lodLevel);
        if (!pending.selfOnly && pending.frame->nextSibling != nullptr &&
            pending.node->nextSibling != nullptr)
        {
            // Nodes and frames are paired by position and not by name, so the frame tree must have
            // the same order of children as the one the nodes were built from.
            stack.push_back({pending.node->nextSibling, pending.frame->nextSibling, false});
        }
        if (!isLightFrame(pending.frame->name) && pending.frame->firstChild != nullptr &&
            pending.node->firstChild != nullptr)
        {
            stack.push_back({pending.node->firstChild, pending.frame->firstChild, false});
        }
    }
}

// The source's world transform becomes this node's local one, so the copy stands in the same place
// when it has no parent. Children and animation are not copied.
void CHierarchyNode::copyGeometryFrom(const CHierarchyNode& source)
{
    const CVector3 centre = source.localCentre;
    const float radius = source.localRadius;
    transform = source.getWorldTransform(nullptr);
    for (int slot = 0; slot < MESH_SLOTS; ++slot)
    {
        if (source.meshSlots[slot] != nullptr)
        {
            // The meshes are cloned, so the two nodes do not share them. A slot that is empty in
            // the source keeps the mesh this node already had.
            CMesh* copy = source.meshSlots[slot]->clone();
            if (meshSlots[slot] != nullptr)
            {
                meshSlots[slot]->release();
            }
            meshSlots[slot] = copy;
        }
    }
    currentMeshSet = source.currentMeshSet;
    // The current mesh is a second pointer to the selected slot, so it is set again after the
    // slots have been replaced.
    currentMesh = meshSlots[currentMeshSet];
    setBoundingSphere(centre.x, centre.y, centre.z, radius);
}

int CHierarchyNode::reservedQuery(int) { return 0; }

// Only changes the alive state; the node stays linked in its tree and is not released.
void CHierarchyNode::die() { setAlive(false); }

// The order and type of the fields are the file format, and load must read them in the same
// sequence. Links, meshes and animation are not written, so the tree has to exist before its nodes
// are loaded.
bool CHierarchyNode::save(FILE* stream)
{
    float local[4] = {localCentre.x, localCentre.y, localCentre.z, localRadius};
    float world[4] = {worldCentre.x, worldCentre.y, worldCentre.z, worldRadius};
    writeMatrix43(stream, baseFrame);
    writeInt(stream, maxHitPoints);
    writeInt(stream, hitPoints);
    writeInt(stream, spareInteger);
    writeMatrix43(stream, transform);
    writeVec4(stream, local);
    writeVec4(stream, world);
    writeMatrix43(stream, previousTransform);
    writeInt(stream, currentMeshSet);
    writeInt(stream, isMarked() ? 1 : 0);
    writeInt(stream, isHidden() ? 1 : 0);
    writeInt(stream, savedWord);
    writeBool(stream, noStaticLighting);
    writeString(stream, name());
    writeBool(stream, isAlive() ? 1 : 0);
    return true;
}

bool CHierarchyNode::load(FILE* stream)
{
    float local[4] = {};
    float world[4] = {};
    int32_t marked = 0;
    int32_t hidden = 0;
    uint8_t aliveFlag = 0;
    char token[TOKEN_CAPACITY];
    // Reading stops at the first field that fails. Values read straight into members by then stay
    // changed, while the spheres, flags, name and alive state are untouched until all fields have
    // been read.
    if (!readMatrix43(stream, baseFrame) || !readInt(stream, maxHitPoints) ||
        !readInt(stream, hitPoints) || !readInt(stream, spareInteger) ||
        !readMatrix43(stream, transform) || !readVec4(stream, local) || !readVec4(stream, world) ||
        !readMatrix43(stream, previousTransform) || !readInt(stream, currentMeshSet) ||
        !readInt(stream, marked) || !readInt(stream, hidden) || !readInt(stream, savedWord) ||
        !readBool(stream, noStaticLighting) || !readString(stream, token, sizeof(token)) ||
        !readBool(stream, aliveFlag))
    {
        return false;
    }
    // The index selects an entry of meshSlots, so a value from the file outside 0 to MESH_SLOTS -
    // 1 is refused.
    if (currentMeshSet < 0 || currentMeshSet >= MESH_SLOTS)
    {
        return false;
    }
    localCentre = CVector3(local[0], local[1], local[2]);
    localRadius = local[3];
    worldCentre = CVector3(world[0], world[1], world[2]);
    worldRadius = world[3];
    // Replaces just these two bits and keeps the other flags. Only the lowest bit of each integer
    // counts, matching the 0 or 1 that save writes.
    flags = (flags & ~(FLAG_MARKED | FLAG_HIDDEN)) | ((marked & 1) ? FLAG_MARKED : 0) |
            ((hidden & 1) ? FLAG_HIDDEN : 0);
    setName(token);
    setAlive(aliveFlag != 0);
    resetStaticLighting();
    return true;
}
