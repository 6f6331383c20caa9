/*
 * Keeps both ordered sets of a search as AVL trees built from one template, which is instantiated
 * once per link slot and comparison. Because each tree touches only its own slot, a record can
 * stand in both sets at once. Inserting and removing recurse down to the place of change and
 * rebalance every subtree on the way back, so the caller must store the returned root.
 */
#include "ai/SearchSets.h"

#include <algorithm>

namespace
{

constexpr int OPEN_SET = 0;
constexpr int NODE_SET = 1;

int compareOpen(const SearchNode* a, const SearchNode* b)
{
    if (a->f != b->f)
    {
        return a->f < b->f ? -1 : 1;
    }
    // The key breaks ties in f, which makes the order of expansion repeatable for equal estimates.
    return a->key == b->key ? 0 : (a->key < b->key ? -1 : 1);
}

int compareKeys(const SearchNode* a, const SearchNode* b)
{
    return a->key == b->key ? 0 : (a->key < b->key ? -1 : 1);
}

// An AVL tree over the links of one set.
template <int SET, int (*COMPARE)(const SearchNode*, const SearchNode*)> struct Tree
{
    static SearchSetLinks& links(SearchNode* node) { return node->setLinks[SET]; }
    static int height(SearchNode* node) { return node != nullptr ? links(node).height : 0; }

    static void updateHeight(SearchNode* node)
    {
        links(node).height = 1 + std::max(height(links(node).left), height(links(node).right));
    }

    static SearchNode* rotateRight(SearchNode* node)
    {
        SearchNode* top = links(node).left;
        links(node).left = links(top).right;
        links(top).right = node;
        updateHeight(node);
        // The old root now hangs below top, so its height has to be settled before top's.
        updateHeight(top);
        return top;
    }

    static SearchNode* rotateLeft(SearchNode* node)
    {
        SearchNode* top = links(node).right;
        links(node).right = links(top).left;
        links(top).left = node;
        updateHeight(node);
        updateHeight(top);
        return top;
    }

    // Restores the height rule at one node whose subtrees are already balanced and differ by at
    // most two, and returns the root of the subtree, which may be another record.
    static SearchNode* rebalance(SearchNode* node)
    {
        updateHeight(node);
        SearchSetLinks& l = links(node);
        const int balance = height(l.left) - height(l.right);
        if (balance > 1)
        {
            // When the inner grandchild is the taller one, a single rotation would only move the
            // excess to the other side, so the child is turned first. Equal heights, which a
            // removal can leave, take the single rotation.
            if (height(links(l.left).left) < height(links(l.left).right))
            {
                l.left = rotateLeft(l.left);
            }
            return rotateRight(node);
        }
        if (balance < -1)
        {
            if (height(links(l.right).right) < height(links(l.right).left))
            {
                l.right = rotateRight(l.right);
            }
            return rotateLeft(node);
        }
        return node;
    }

    static SearchNode* insert(SearchNode* root, SearchNode* node)
    {
        if (root == nullptr)
        {
            // Overwrites links left from an earlier stay in a set.
            links(node) = {1, nullptr, nullptr};
            return node;
        }
        if (COMPARE(node, root) < 0)
        {
            links(root).left = insert(links(root).left, node);
        }
        else
        {
            links(root).right = insert(links(root).right, node);
        }
        return rebalance(root);
    }

    // Unlinks the leftmost record, hands it out through least and returns what remains. The root
    // must not be null.
    static SearchNode* removeLeast(SearchNode* root, SearchNode*& least)
    {
        if (links(root).left == nullptr)
        {
            least = root;
            return links(root).right;
        }
        links(root).left = removeLeast(links(root).left, least);
        return rebalance(root);
    }

    // Equal records may lie on either side after rotations: both are searched.
    static SearchNode* remove(SearchNode* root, SearchNode* node, bool& found)
    {
        if (root == nullptr)
        {
            return nullptr;
        }
        // The match is by address, not by comparison, so another record with the same f and key is
        // never taken out instead.
        if (root == node)
        {
            found = true;
            SearchNode* left = links(root).left;
            SearchNode* right = links(root).right;
            if (left == nullptr || right == nullptr)
            {
                return left != nullptr ? left : right;
            }
            SearchNode* least = nullptr;
            // The least record of the right side takes the removed one's place: it sorts after
            // everything on the left and not after anything that remains on the right.
            right = removeLeast(right, least);
            links(least).left = left;
            links(least).right = right;
            return rebalance(least);
        }
        const int order = COMPARE(node, root);
        // An equal comparison searches the left side first and the right side only if the record
        // was not found there.
        if (order <= 0)
        {
            links(root).left = remove(links(root).left, node, found);
        }
        if (order >= 0 && !found)
        {
            links(root).right = remove(links(root).right, node, found);
        }
        return rebalance(root);
    }
};

using OpenTree = Tree<OPEN_SET, compareOpen>;
using NodeTree = Tree<NODE_SET, compareKeys>;

} // namespace

SearchNode* openSetInsert(SearchNode* root, SearchNode* node)
{
    return OpenTree::insert(root, node);
}

SearchNode* openSetRemove(SearchNode* root, SearchNode* node)
{
    // The search follows the record's present f. A record whose f is to change must therefore be
    // removed first and inserted again afterwards, or the descent may take the wrong side and miss
    // it.
    bool found = false;
    return OpenTree::remove(root, node, found);
}

SearchNode* openSetLeast(SearchNode* root)
{
    while (root != nullptr && root->setLinks[OPEN_SET].left != nullptr)
    {
        root = root->setLinks[OPEN_SET].left;
    }
    return root;
}

SearchNode* nodeSetInsert(SearchNode* root, SearchNode* node)
{
    return NodeTree::insert(root, node);
}

SearchNode* nodeSetFind(SearchNode* root, int32_t key)
{
    while (root != nullptr && root->key != key)
    {
        root = key < root->key ? root->setLinks[NODE_SET].left : root->setLinks[NODE_SET].right;
    }
    return root;
}
