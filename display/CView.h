#pragma once

#include "core/CRefCounted.h"
#include "display/CClipRect.h"
#include "display/CPolygonSorter.h"
#include "display/CVertexPool.h"
#include "display/MiscRavioli.h"
#include "display/PolygonRecord.h"
#include "display/RenderRequest.h"
#include "meshes/COcclusionBuffer.h"
#include "platform/D3DTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDisplay;
class C3DDevice;

constexpr int32_t VIEW_TAG = 0x52435854;     // 'RCXT'
constexpr int32_t VIEW_BATCHES = 1536;       // batch records per frame
constexpr int32_t BUCKET_LISTS = 1025;       // list 0 untextured, t + 1 texture t
constexpr int32_t FIRST_BATCH_VERTICES = 24; // room of a list's first batch
constexpr int32_t LARGEST_BATCH_VERTICES = 512;
constexpr uint32_t BATCH_VERTEX_FORMAT = 0x2C4; // XYZRHW, diffuse, specular, two pairs

// A node of a display's view tree: a parent, and counted references to the most recently
// attached child and to the next child of the same parent. Nothing detaches a node: it lives
// until its parent or its previous sibling releases it.
class CRenderNode : public CRefCounted
{
  public:
    // Makes this node the parent's first child; null does nothing. Takes no reference: the
    // caller hands over the one it holds.
    void attachTo(CRenderNode* parent);

    CRenderNode* parent = nullptr;
    CRef<CRenderNode> nextSibling;
    CRef<CRenderNode> firstChild;
};

using BatchVertex = TLVertex;

// A run of triangles of one state, texture and coordinate set, drawn by one call.
struct RenderBatch
{
    // Takes over the list position and kind of a full batch, with twice its room (at most 512).
    void continueFrom(const RenderBatch& full);

    RenderBatch* next = nullptr;
    int32_t kind = 0;     // 0 untextured, 1 textured
    int32_t texture = -1; // -1 for an untextured batch
    int32_t coordinateSet = 0;
    uint32_t vertexFormat = BATCH_VERTEX_FORMAT;
    BatchVertex* vertices = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
};

// A fixed stack of list indices; pushes beyond its capacity are ignored, an empty pop gives -1.
class CIndexStack
{
  public:
    explicit CIndexStack(int32_t capacity)
        : m_items(std::make_unique<int32_t[]>(capacity)), m_capacity(capacity)
    {
    }
    void push(int32_t item)
    {
        if (m_count < m_capacity)
        {
            m_items[m_count++] = item;
        }
    }
    int32_t pop() { return m_count > 0 ? m_items[--m_count] : -1; }
    bool isEmpty() const { return m_count == 0; }

  private:
    std::unique_ptr<int32_t[]> m_items;
    int32_t m_count = 0;
    int32_t m_capacity;
};

// The batches of one render-state code in lists by texture, drawn under the code's block.
class CStateBucket
{
  public:
    NAMED_HEAP_ALLOCATION(gMiscRavioliHeap)

    explicit CStateBucket(int32_t code);

    void insert(int32_t list, RenderBatch* batch);
    // Applies the code's block once and draws every used list, then empties them. A list of
    // several batches is drawn by one call, its batches joined in order in the scratch store.
    void flush(CDisplay& display, std::vector<BatchVertex>& joined);

    RenderBatch* lists[BUCKET_LISTS] = {};
    CIndexStack usedLists{BUCKET_LISTS};
    int32_t code;
    bool textured;
};

// What a view had to leave undrawn: triangles for which no batch could be had (store or batch
// records used up, or submitted under a refused request), requests refused for that reason, and
// submitted polygons whose record was malformed (more than eight vertices, an index beyond the
// pool).
struct ViewStatistics
{
    uint32_t droppedTriangles = 0;
    uint32_t refusedRequests = 0;
    uint32_t malformedPolygons = 0;
};

// A render view: files the polygons it is handed under the render state and texture chosen last,
// and draws them once a frame when the display presents: state by state, texture by texture,
// then the translucent polygons back to front and the overlay polygons by priority.
class CView : public CRenderNode
{
  public:
    // The display's root view: attached nowhere, owning nothing.
    CView() = default;
    // Attaches under parent (the display's root view for null); the tree holds one reference.
    // storeVertices sizes the batch store.
    CView(CDisplay* display, CRenderNode* parent, int32_t storeVertices);
    ~CView() override;

    // A one-entry request; the third argument is not read.
    virtual void setRenderState(int32_t state, int32_t texture, int32_t unused, int32_t priority);
    virtual void applyRenderState(const RenderRequest& request);
    // Draws what the view collected, then its later siblings, then its children.
    virtual void flush();
    // Resets colour and depth over the view's rectangle.
    virtual void clearDepth();
    virtual bool isKindOf(int32_t tag) const { return tag == VIEW_TAG; }

    // Screen-space polygons (final vertices) into the current request's buckets or sorter.
    void addToBuckets(const PolygonRecord* polygons, int count);

    const ViewStatistics& statistics() const { return m_statistics; }
    // False for the display's root and for a view whose storage the heap refused: such a view
    // receives nothing and draws nothing of its own.
    bool ownsStorage() const;

    CDisplay* display = nullptr;
    std::unique_ptr<CVertexPool> vertexPool;
    std::unique_ptr<CClipRect> clipRect;
    BatchVertex* batchStore = nullptr;
    BatchVertex* batchStoreCursor = nullptr;
    uint32_t batchStoreBytes = 0;
    C3DDevice* device = nullptr;
    std::unique_ptr<CPolygonSorter> translucentSorter;
    bool toTranslucentSorter = false;
    std::unique_ptr<CPolygonSorter> overlaySorter;
    bool toOverlaySorter = false;
    std::unique_ptr<CStateBucket> stateBuckets[RENDER_STATE_CODES];
    RenderBatch* stageBatch[RENDER_REQUEST_ENTRIES] = {};
    int32_t stageState[RENDER_REQUEST_ENTRIES] = {};
    int32_t stageCount = 0;
    int32_t texturedStageCount = 0;
    std::unique_ptr<RenderBatch[]> batches;
    int32_t batchesUsed = 0;
    std::unique_ptr<COcclusionBuffer> occlusionBuffer;

  protected:
    void applyViewRenderState(const RenderRequest& request);
    ViewStatistics& mutableStatistics() { return m_statistics; }

  private:
    void releaseStorage();
    void routeToSorter(CPolygonSorter& sorter, bool& flag, const RenderRequest& request);
    // A new batch record with room for vertices from the store; null when either is used up.
    RenderBatch* takeBatch(int32_t room);

    ViewStatistics m_statistics;
    std::vector<BatchVertex> m_joined; // a list's batches drawn as one; kept from frame to frame
};
