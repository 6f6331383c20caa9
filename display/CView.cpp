#include "display/CView.h"

void CRenderNode::attachTo(CRenderNode* newParent)
{
    if (newParent == nullptr)
    {
        return;
    }
    if (newParent->firstChild)
    {
        nextSibling = newParent->firstChild;
    }
    parent = newParent;
    newParent->firstChild = CRef<CRenderNode>::adopt(this);
}

void CView::flush()
{
    // A view draws its own polygons first (in the classes that collect them), then this.
    if (CView* child = dynamic_cast<CView*>(firstChild.get()))
    {
        child->flush();
    }
    if (CView* sibling = dynamic_cast<CView*>(nextSibling.get()))
    {
        sibling->flush();
    }
}
