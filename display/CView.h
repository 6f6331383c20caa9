#pragma once

#include "core/CRefCounted.h"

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

// A render view. The display's present flushes its root's first child inside one scene.
class CView : public CRenderNode
{
  public:
    // Draws what the view collected, then its children and its later siblings.
    virtual void flush();
};
