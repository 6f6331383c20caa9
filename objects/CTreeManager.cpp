#include "objects/CTreeManager.h"

#include "objects/CTree.h"

CTreeManager* gTreeManager = nullptr;

CTreeManager::CTreeManager(const char* managerName) : CNamedObject(managerName) {}

void CTreeManager::addTree(CTree* tree)
{
    ++treeCount;
    for (CTree*& head : chains)
    {
        if (head->getTreeKind() == tree->getTreeKind())
        {
            tree->nextTree = head;
            head = tree;
            return;
        }
    }
    chains.push_back(tree);
}

void CTreeManager::drawTrees(CView*) {}
