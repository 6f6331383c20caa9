/*
 * Sorts trees into singly linked chains by kind, threaded through the trees' own nextTree fields.
 * Each tree also points back to its manager, and that pointer decides whether a removal does
 * anything. Adding, removing and clearing must keep the chains, the back pointers and the count in
 * step.
 */
#include "objects/CTreeManager.h"

#include "objects/CTree.h"

CTreeManager* gTreeManager = nullptr;

CTreeManager::CTreeManager(const char* managerName) : CNamedObject(managerName) {}

// Clearing resets the back pointers, so a tree that outlives the manager does not call into it
// from its own destructor.
CTreeManager::~CTreeManager() { clear(); }

void CTreeManager::addTree(CTree* tree)
{
    if (tree->treeManager != nullptr)
    {
        tree->treeManager->removeTree(tree); // a second link into a chain would close a loop
    }
    tree->treeManager = this;
    ++m_treeCount;
    for (CTree*& head : m_chains)
    {
        // The head is used without a null check because removeTree erases a chain as soon as it
        // becomes empty.
        if (head->getTreeKind() == tree->getTreeKind())
        {
            tree->nextTree = head;
            head = tree;
            return;
        }
    }
    // The first tree of a kind starts a chain; its nextTree is already null, as a new tree has it
    // and as removeTree and clear leave it.
    m_chains.push_back(tree);
}

// Walks every chain rather than the tree's kind: a tree being destroyed no longer answers its
// kind's tag.
void CTreeManager::removeTree(CTree* tree)
{
    if (tree->treeManager != this)
    {
        return;
    }
    for (auto chain = m_chains.begin(); chain != m_chains.end(); ++chain)
    {
        // The walk holds the address of the pointer that leads to the tree, so a head and an inner
        // tree are unlinked alike. Removing B from A, B, C writes C into A's nextTree; removing A
        // writes B into the chain's head.
        for (CTree** link = &*chain; *link != nullptr; link = &(*link)->nextTree)
        {
            if (*link != tree)
            {
                continue;
            }
            *link = tree->nextTree;
            if (*chain == nullptr)
            {
                // Erasing invalidates the iterator, which is harmless only because the method
                // returns without advancing it.
                m_chains.erase(chain);
            }
            tree->nextTree = nullptr;
            tree->treeManager = nullptr;
            --m_treeCount;
            return;
        }
    }
}

void CTreeManager::clear()
{
    for (CTree* head : m_chains)
    {
        for (CTree* tree = head; tree != nullptr;)
        {
            // The successor is read first, because the next line cuts the link.
            CTree* const next = tree->nextTree;
            tree->nextTree = nullptr;
            tree->treeManager = nullptr;
            tree = next;
        }
    }
    m_chains.clear();
    m_treeCount = 0;
}

void CTreeManager::drawTrees(CView*) {}

void addToTreeManager(CObjectHeader* object)
{
    // The subclasses' isKindOf falls back to CTree's, so aspens and pines pass this test too and
    // the cast holds for them.
    if (gTreeManager != nullptr && object->isKindOf(CTree::TAG))
    {
        gTreeManager->addTree(static_cast<CTree*>(object));
    }
}
