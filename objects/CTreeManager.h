#pragma once

#include "core/CNamedObject.h"

#include <cstdint>
#include <vector>

class CTree;
class CView;

// Keeps the editor's trees in one chain per kind; it holds no references on them.
class CTreeManager : public CNamedObject
{
  public:
    explicit CTreeManager(const char* managerName);

    void addTree(CTree* tree);
    // Trees are drawn one by one with the rest of the draw list; nothing is drawn here.
    void drawTrees(CView* view);

    int32_t treeCount = 0;
    std::vector<CTree*>
        chains; // the head tree of each kind's chain, in order of the kinds' arrival
};

extern CTreeManager* gTreeManager; // the editor's, made by the view initialisation
