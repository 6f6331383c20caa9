/*
 * Owns the 3D brushes and switches between them, keeping the current brush's model in the draw and
 * update lists. A switch takes the old model out, looks up the new brush by type, hands over the
 * position and puts the new model in. The lists are borrowed, may be null, and must outlive the
 * set, because its destructor still removes a model from them.
 */
#include "editor/tools/CBrushSet.h"

#include "core/CObjectHeader.h"
#include "editor/tools/CClusterBrushes.h"
#include "editor/tools/CGridFlipBrush.h"
#include "editor/tools/CHeightBrushes.h"
#include "editor/tools/CObjectBrush.h"
#include "editor/tools/CPointBrushes.h"
#include "editor/tools/CTextureBrush.h"

CBrushSet::CBrushSet(CTerrain* terrain,
                     CList<CObjectHeader>* drawList,
                     CList<CObjectHeader>* updateList)
    : m_drawList(drawList), m_updateList(updateList)
{
    // The object brush snaps stringed objects around whichever brush of the set is current.
    const BrushPosition currentPosition = [this](CVector3* out)
    {
        if (m_current == nullptr)
        {
            return false;
        }
        *out = m_current->position();
        return true;
    };
    m_brushes.push_back(std::make_unique<CElevatorBrush>(terrain));
    m_brushes.push_back(std::make_unique<CGaussianBrush>(terrain));
    m_brushes.push_back(std::make_unique<CSmoothBrush>(terrain));
    m_brushes.push_back(std::make_unique<CTextureBrush>(terrain));
    m_brushes.push_back(std::make_unique<CGridFlipBrush>(terrain));
    m_brushes.push_back(std::make_unique<CFixedHeightBrush>(terrain));
    m_brushes.push_back(std::make_unique<CObjectBrush>(terrain, currentPosition));
    m_brushes.push_back(std::make_unique<CSelectAreaBrush>(terrain));
    m_brushes.push_back(std::make_unique<CPasteBrush>(terrain));
    m_brushes.push_back(std::make_unique<CPathPointBrush>(terrain));
    m_brushes.push_back(std::make_unique<CLightPointBrush>(terrain));
    m_brushes.push_back(std::make_unique<CPointSelectBrush>(terrain));
}

// No brush is expected to have type -1, so this only deselects. It runs before m_brushes is
// destroyed, while the model can still be reached.
CBrushSet::~CBrushSet() { selectBrush(-1); }

// The set keeps ownership of the result; null means no brush has that type.
CTerrainBrush* CBrushSet::findByType(int32_t type) const
{
    for (const std::unique_ptr<CTerrainBrush>& brush : m_brushes)
    {
        if (brush->type() == type)
        {
            return brush.get();
        }
    }
    return nullptr;
}

bool CBrushSet::selectBrush(int32_t type)
{
    CVector3 at;
    if (m_current != nullptr)
    {
        at = m_current->position();
        for (CList<CObjectHeader>* list : {m_updateList, m_drawList})
        {
            bool found = false;
            if (list != nullptr)
            {
                list->remove(m_current->model(), &found);
            }
            // Release only the reference that a list really held.
            if (found)
            {
                m_current->model()->release();
            }
        }
    }
    m_current = findByType(type);
    if (m_current == nullptr)
    {
        return false;
    }
    m_current->setPosition(at);
    for (CList<CObjectHeader>* list : {m_drawList, m_updateList})
    {
        if (list != nullptr)
        {
            // Each list gets a reference of its own, matching the release on removal.
            m_current->model()->addRef();
            list->append(m_current->model());
        }
    }
    return true;
}
