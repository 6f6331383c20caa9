/*
 * Collects a view's polygons during a frame and draws them, with those of the views below it, in
 * flush. A request comes first: it selects either a sorter or, for each of its entries, a batch in
 * the bucket of that state code. addToBuckets then cuts polygons into triangles and writes them to
 * those batches, whose vertices all lie in one store filled from front to back. flush draws the
 * buckets, then the two sorters, and empties the pool, store and batch records, so a new request
 * is needed before polygons can be added again.
 */
#include "display/CView.h"

#include "core/CGameConfig.h"
#include "display/CDisplay.h"
#include "display/TextureBinding.h"

#include <algorithm>

namespace
{

constexpr int32_t TRANSLUCENT_BUCKETS = 1024;
constexpr int32_t TRANSLUCENT_POLYGONS = 4000;
constexpr int32_t OVERLAY_BUCKETS = 16;
constexpr int32_t OVERLAY_POLYGONS = 500;
constexpr int32_t WHITE_SECOND_PASSES[] = {24, 25}; // second passes of codes 7 and 8

// The texture last bound to stage 0 by a batch; -2 when unknown.
int32_t gBoundTexture = -2;

bool isTranslucentCode(int32_t code) { return code >= 13 && code <= 16; }

// Converts a pool vertex to the device layout, which has two coordinate pairs: the batch's own set
// and the one after it. With coordinateSet 1, tu0 and tv0 come from pair 1, tu1 and tv1 from pair
// 2.
void writeVertex(BatchVertex& out, const Vertex& in, const RenderBatch& batch, bool white)
{
    copyDeviceFields(out, in);
    if (white)
    {
        out.diffuse = 0xFFFFFFFF;
    }
    // An untextured batch takes no pairs: its request may carry none (the clippers make their
    // vertices with the request's textured pairs only). The pairs after the last one read as zero
    // rather than beyond the vertex.
    const int32_t set = batch.kind != 0 ? batch.coordinateSet : VERTEX_TEX_COORDS;
    out.tu0 = set < VERTEX_TEX_COORDS ? in.texCoords[set].u : 0.0f;
    out.tv0 = set < VERTEX_TEX_COORDS ? in.texCoords[set].v : 0.0f;
    out.tu1 = set + 1 < VERTEX_TEX_COORDS ? in.texCoords[set + 1].u : 0.0f;
    out.tv1 = set + 1 < VERTEX_TEX_COORDS ? in.texCoords[set + 1].v : 0.0f;
}

} // namespace

void CRenderNode::attachTo(CRenderNode* newParent)
{
    if (newParent == nullptr)
    {
        return;
    }
    if (newParent->firstChild)
    {
        // The old first child must be referenced here before firstChild is overwritten, since that
        // gives up the parent's reference to it. The newest child therefore heads the list.
        nextSibling = newParent->firstChild;
    }
    parent = newParent;
    newParent->firstChild = CRef<CRenderNode>::adopt(this);
}

void RenderBatch::continueFrom(const RenderBatch& full)
{
    next = full.next;
    kind = full.kind;
    texture = full.texture;
    coordinateSet = full.coordinateSet;
    vertexFormat = full.vertexFormat;
    // Must match the room addToBuckets asks takeBatch for, or the batch would claim vertices it
    // does not have. From 24 the sizes run 48, 96, 192, 384, 512 and then stay at 512.
    capacity = std::min(2 * full.capacity, LARGEST_BATCH_VERTICES);
    used = 0;
}

CStateBucket::CStateBucket(int32_t stateCode)
    : code(stateCode),
      textured(stateCode % RENDER_SECOND_PASS != 0 && stateCode % RENDER_SECOND_PASS != 3)
{
}

void CStateBucket::insert(int32_t list, RenderBatch* batch)
{
    // A list is pushed only when its first batch arrives, so it is on the stack once and is drawn
    // once. The stack has room for every list index, so no push is lost.
    if (lists[list] == nullptr)
    {
        usedLists.push(list);
    }
    batch->next = lists[list];
    lists[list] = batch;
}

void CStateBucket::flush(CDisplay& display, std::vector<BatchVertex>& joined)
{
    // Leaving here spares the device a state change for a code nothing used.
    if (usedLists.isEmpty())
    {
        return;
    }
    // Codes 16 and 33 have no block; the display knows which codes are second passes.
    display.applyRenderStateCode(code, gGameConfig != nullptr && gGameConfig->validate);
    // -2 matches neither a texture index nor the -1 of untextured batches, so the first list drawn
    // always sets stage 0, whatever was bound there before.
    gBoundTexture = -2;
    for (int32_t list = usedLists.pop(); list >= 0; list = usedLists.pop())
    {
        const RenderBatch* first = lists[list];
        // The head is cleared before drawing because the view reuses the batch records next frame;
        // a list left filled would point at records with other contents.
        lists[list] = nullptr;
        const BatchVertex* vertices = first->vertices;
        int32_t count = first->used;
        // A single batch is drawn straight from the view's store; a chain is copied together first
        // so that one draw call covers it.
        if (first->next != nullptr)
        {
            joined.clear();
            for (const RenderBatch* batch = first; batch != nullptr; batch = batch->next)
            {
                joined.insert(joined.end(), batch->vertices, batch->vertices + batch->used);
            }
            vertices = joined.data();
            count = static_cast<int32_t>(joined.size());
        }
        // A request can open a batch that never receives a triangle.
        if (count == 0)
        {
            continue;
        }
        if (first->texture != gBoundTexture)
        {
            gBoundTexture = first->texture;
            display.device->setTexture(0, deviceSurfaceOf(display, first->texture));
        }
        display.device->drawPrimitive(D3DPT_TRIANGLELIST, vertices, static_cast<uint32_t>(count));
    }
}

CView::CView(CDisplay* owner, CRenderNode* parentNode, int32_t storeVertices)
    : display(owner), device(owner != nullptr ? owner->device.get() : nullptr)
{
    // Comes before attachTo, which adopts this reference without adding one.
    addRef(); // the reference the tree holds
    if (parentNode == nullptr && owner != nullptr)
    {
        parentNode = owner->rootView.get();
    }
    if (parentNode == nullptr || owner == nullptr)
    {
        return; // owns nothing, like a root view
    }
    attachTo(parentNode);
    vertexPool.reset(new CVertexPool(VERTEX_POOL_SIZE));
    clipRect.reset(new CClipRect());
    occlusionBuffer.reset(new COcclusionBuffer());
    translucentSorter.reset(
        new CPolygonSorter(TRANSLUCENT_BUCKETS, TRANSLUCENT_POLYGONS, true, false));
    overlaySorter.reset(new CPolygonSorter(OVERLAY_BUCKETS, OVERLAY_POLYGONS, false, true));
    // A negative count is treated as 0. A view without a store is still complete: its polygons
    // then go to the sorters.
    const uint32_t bytes = static_cast<uint32_t>(std::max(storeVertices, 0)) * sizeof(BatchVertex);
    batchStore = static_cast<BatchVertex*>(allocMiscRavioli(bytes));
    batchStoreBytes = batchStore != nullptr ? bytes : 0;
    batchStoreCursor = batchStore;
    bool complete = vertexPool && clipRect && occlusionBuffer && translucentSorter &&
                    overlaySorter && (batchStore != nullptr || bytes == 0);
    for (int32_t c = 0; c < RENDER_STATE_CODES; ++c)
    {
        stateBuckets[c].reset(new CStateBucket(c));
        complete = complete && stateBuckets[c] != nullptr;
    }
    batches.reset(new RenderBatch[VIEW_BATCHES]);
    if (!complete)
    {
        releaseStorage(); // the heap refused: the view stays in the tree but draws nothing
    }
}

// The pool stands for the rest of the storage, because the constructor gives it up together with
// the sorters, buckets and store if any of them could not be had.
bool CView::ownsStorage() const { return vertexPool != nullptr; }

void CView::releaseStorage()
{
    vertexPool.reset();
    clipRect.reset();
    occlusionBuffer.reset();
    translucentSorter.reset();
    overlaySorter.reset();
    for (auto& bucket : stateBuckets)
    {
        bucket.reset();
    }
    // The store is a raw pointer, so it is freed by hand and then set to null; the destructor
    // frees the same member again.
    freeMiscRavioli(batchStore);
    batchStore = nullptr;
    batchStoreCursor = nullptr;
    batchStoreBytes = 0;
}

CView::~CView() { freeMiscRavioli(batchStore); }

void CView::setRenderState(int32_t state, int32_t texture, int32_t, int32_t priority)
{
    RenderRequest request{1, {{priority, state, texture}}};
    applyViewRenderState(request);
}

void CView::applyRenderState(const RenderRequest& request) { applyViewRenderState(request); }

// Sends the whole request to one sorter. stageCount may keep its value from an earlier request,
// because addToBuckets looks at the sorter flags first.
void CView::routeToSorter(CPolygonSorter& sorter, bool& flag, const RenderRequest& request)
{
    flag = true;
    sorter.configure(request);
    texturedStageCount = 1;
}

RenderBatch* CView::takeBatch(int32_t room)
{
    // Space is used strictly in order and comes back only when flush resets the cursor. In a store
    // of 48 vertices a first batch of 24 fits, but a second is refused because it would reach the
    // end exactly.
    const uint32_t usedBytes = static_cast<uint32_t>(batchStoreCursor - batchStore) *
                               static_cast<uint32_t>(sizeof(BatchVertex));
    const uint32_t roomBytes = static_cast<uint32_t>(room) * sizeof(BatchVertex);
    // A batch whose room would reach or pass the end of the store is refused, and so is one
    // beyond the frame's batch records.
    if (batchesUsed >= VIEW_BATCHES || usedBytes + roomBytes >= batchStoreBytes)
    {
        return nullptr;
    }
    RenderBatch* batch = &batches[batchesUsed++];
    *batch = RenderBatch{};
    batch->vertices = batchStoreCursor;
    batch->capacity = room;
    batchStoreCursor += room;
    return batch;
}

void CView::applyViewRenderState(const RenderRequest& request)
{
    const RenderRequestEntry& first = request.entries[0];
    toTranslucentSorter = false;
    toOverlaySorter = false;
    // Both flags are already false and stageCount is still 0 here, so polygons added to such a
    // view are counted as dropped.
    if (translucentSorter == nullptr || overlaySorter == nullptr)
    {
        return; // a view that owns nothing, such as the display's root: it draws nothing
    }
    if ((first.stateCode & RENDER_OVERLAY) != 0)
    {
        routeToSorter(*overlaySorter, toOverlaySorter, request);
        return;
    }
    // The first entry decides for the whole request. Code 12 joins the translucent ones when the
    // device lacks the alpha test it needs, and a view without a store sends everything here that
    // is not overlay.
    if (isTranslucentCode(first.stateCode) ||
        (first.stateCode == 12 && !display->canAlphaTestGreaterEqual) || batchStoreBytes == 0)
    {
        routeToSorter(*translucentSorter, toTranslucentSorter, request);
        return;
    }
    const int32_t entries = std::clamp(request.entryCount, 1, RENDER_REQUEST_ENTRIES);
    stageCount = entries;
    int32_t textured = 0;
    for (int32_t k = 0; k < entries; ++k)
    {
        const RenderRequestEntry& entry = request.entries[k];
        const int32_t code = entry.stateCode & 0xFF;
        CStateBucket* bucket = code < RENDER_STATE_CODES ? stateBuckets[code].get() : nullptr;
        // Texture t uses list t + 1, so 1023 is the highest that fits; 1024 would need list 1025
        // and the request is refused. Untextured codes ignore the texture and share list 0.
        const int32_t list = bucket != nullptr && bucket->textured ? entry.texture + 1 : 0;
        RenderBatch* batch = nullptr;
        if (bucket != nullptr && list >= 0 && list < BUCKET_LISTS)
        {
            batch = bucket->lists[list];
            // Only the last batch of a chain can have room left, so filling resumes there.
            while (batch != nullptr && batch->next != nullptr)
            {
                batch = batch->next;
            }
            if (batch == nullptr && (batch = takeBatch(FIRST_BATCH_VERTICES)) != nullptr)
            {
                batch->kind = bucket->textured ? 1 : 0;
                batch->texture = bucket->textured ? entry.texture : -1;
                bucket->insert(list, batch);
            }
        }
        if (batch == nullptr)
        {
            // Refused: no stage of this request keeps a batch, so its polygons are dropped
            // instead of landing in the batches of an earlier request.
            stageCount = 0;
            // Batches opened for earlier entries of the request stay in their lists, and the
            // bucket's flush skips them if they are empty.
            ++m_statistics.refusedRequests;
            return;
        }
        stageBatch[k] = batch;
        // Counts the textured entries before this one: textured, untextured, textured gives sets
        // 0, 1, 1, and the untextured one is not read. A reused batch may change its set, since
        // vertices already written hold their own copy of the coordinates.
        batch->coordinateSet = textured;
        stageState[k] = entry.stateCode;
        textured += bucket->textured ? 1 : 0;
    }
    texturedStageCount = textured;
}

// Files polygons under the request chosen last; it may be called many times for one request, each
// call continuing in the batches the previous one left.
void CView::addToBuckets(const PolygonRecord* polygons, int count)
{
    if (toTranslucentSorter || toOverlaySorter)
    {
        CPolygonSorter& sorter = toTranslucentSorter ? *translucentSorter : *overlaySorter;
        for (int p = 0; p < count; ++p)
        {
            sorter.insert(*vertexPool, polygons[p]);
        }
        return;
    }
    uint32_t perStage = 0; // triangles each entry draws
    for (int p = 0; p < count; ++p)
    {
        const int n = std::min<int>(polygons[p].count, POLYGON_MAX_VERTICES);
        perStage += n > 2 ? static_cast<uint32_t>(n - 2) : 0;
    }
    // A view that owns nothing also leaves here, before its null vertexPool would be read.
    if (stageCount == 0)
    {
        m_statistics.droppedTriangles += perStage;
        return;
    }
    const CVertexPool& pool = *vertexPool;
    for (int32_t k = 0; k < stageCount; ++k)
    {
        const bool white =
            stageState[k] == WHITE_SECOND_PASSES[0] || stageState[k] == WHITE_SECOND_PASSES[1];
        uint32_t written = 0;
        for (int p = 0; p < count; ++p)
        {
            const PolygonRecord& polygon = polygons[p];
            const int n = std::min<int>(polygon.count, POLYGON_MAX_VERTICES);
            // One index beyond the pool skips the whole polygon, so a triangle is never written
            // from a vertex outside it.
            if (!std::all_of(polygon.indices, polygon.indices + std::max(n, 0),
                             [&](uint16_t index) { return index < pool.capacity(); }))
            {
                continue;
            }
            // Cuts the polygon into a fan around its first vertex: five vertices give 0-1-2, 0-2-3
            // and 0-3-4. Fewer than three give nothing.
            for (int j = 2; j < n; ++j)
            {
                RenderBatch* batch = stageBatch[k];
                // A triangle is never split between batches. A batch of 24 holds 8 triangles; one
                // of 512 holds 170 and leaves two vertices unused.
                if (batch->used + 3 > batch->capacity)
                {
                    RenderBatch* larger =
                        takeBatch(std::min(2 * batch->capacity, LARGEST_BATCH_VERTICES));
                    // Counts what is left of this entry plus all of the later ones: with 10
                    // triangles each, two entries and a stop after 4 in the first, 6 + 10 = 16 are
                    // dropped. Triangles already written are still drawn.
                    if (larger == nullptr)
                    {
                        // The store is full: the rest of this submission is dropped.
                        m_statistics.droppedTriangles +=
                            perStage - written +
                            perStage * static_cast<uint32_t>(stageCount - 1 - k);
                        return;
                    }
                    BatchVertex* room = larger->vertices;
                    larger->continueFrom(*batch);
                    larger->vertices = room;
                    // The full batch stays in the chain and is drawn before the larger one.
                    // stageBatch moves on so that later calls continue in the new batch.
                    batch->next = larger;
                    stageBatch[k] = batch = larger;
                }
                const uint16_t corners[3] = {polygon.indices[0], polygon.indices[j - 1],
                                             polygon.indices[j]};
                for (uint16_t index : corners)
                {
                    writeVertex(batch->vertices[batch->used++], pool[index], *batch, white);
                }
                ++written;
            }
        }
    }
}

void CView::flush()
{
    if (batchStoreBytes != 0)
    {
        // Buckets are drawn in rising order of state code, ahead of both sorters.
        for (auto& bucket : stateBuckets)
        {
            if (bucket != nullptr)
            {
                bucket->flush(*display, m_joined);
            }
        }
    }
    if (translucentSorter != nullptr && overlaySorter != nullptr)
    {
        translucentSorter->draw(*display);
        overlaySorter->draw(*display);
        // The store and records may be emptied only now, because the batches drawn above live in
        // them. The buckets have already dropped their pointers.
        vertexPool->reset();
        batchStoreCursor = batchStore;
        batchesUsed = 0;
        stageCount = 0; // the batch records are free again: a new frame starts with a request
        occlusionBuffer->clear();
    }
    // A view without storage still passes the call on, which is how the root reaches the others.
    // Later siblings are drawn before this view's children, and a neighbour that is not a CView
    // ends the walk on that side.
    if (CView* sibling = dynamic_cast<CView*>(nextSibling.get()))
    {
        sibling->flush();
    }
    if (CView* child = dynamic_cast<CView*>(firstChild.get()))
    {
        // Only the first child's rectangle is cleared, before it and its siblings draw, so what
        // was drawn earlier there cannot hide them by depth.
        child->clearDepth();
        child->flush();
    }
}

void CView::clearDepth()
{
    if (device == nullptr || clipRect == nullptr)
    {
        return;
    }
    device->setRenderState(D3DRENDERSTATE_ZENABLE, 1);
    device->setRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    // With the depth test always passing, the quad replaces depths nearer than its own; with
    // blending off and stage 0 taking the diffuse colour, it also paints the rectangle black.
    device->setRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    device->setRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    device->setTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->setTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->setTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    const CClipRect& r = *clipRect;
    TLVertex quad[4];
    const float corners[4][2] = {
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    for (int k = 0; k < 4; ++k)
    {
        quad[k] = TLVertex{};
        quad[k].sx = corners[k][0];
        quad[k].sy = corners[k][1];
        // Just short of the far limit of 1, so later geometry in front of it passes the
        // less-or-equal test restored below.
        quad[k].sz = 0.9999f;
        quad[k].rhw = 0.0f;
        quad[k].diffuse = 0;
    }
    device->drawPrimitive(D3DPT_TRIANGLEFAN, quad, 4);
    // Only the depth function is put back; the other states set here stay as they are until
    // something else changes them.
    device->setRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
}
