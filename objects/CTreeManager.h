#pragma once

#include "core/CNamedObject.h"

#include <cstdint>
#include <vector>

class CObjectHeader;
class CTree;
class CView;

// Keeps the editor's trees in one chain per kind. It holds no references on them: a tree leaves
// its chain when it is destroyed, and the trees still held when the manager goes are let go.
class CTreeManager : public CNamedObject
{
  public:
    explicit CTreeManager(const char* managerName);
    ~CTreeManager() override;

    // The tree becomes the head of its kind's chain; a tree held already moves there.
    void addTree(CTree* tree);
    // Takes the tree out of its chain; nothing for a tree that this manager does not hold.
    void removeTree(CTree* tree);
    // Lets go of every tree, as when the mission that placed them is gone.
    void clear();
    // Trees are drawn one by one with the rest of the draw list; nothing is drawn here.
    void drawTrees(CView* view);

    int32_t treeCount() const { return m_treeCount; }
    // The head tree of each kind's chain, in order of the kinds' arrival.
    const std::vector<CTree*>& chains() const { return m_chains; }

  private:
    int32_t m_treeCount = 0;
    std::vector<CTree*> m_chains;
};

extern CTreeManager* gTreeManager; // the editor's, made by the view initialisation

// Hands the object to gTreeManager when it is a tree and the manager exists.
void addToTreeManager(CObjectHeader* object);
