#pragma once

#include "core/CEntity.h"

#include <cstdint>

class CTreeManager;

// Static scenery: a tree takes one of seven fixed headings when activated and, in a running game,
// a vertical trunk segment for collisions. Its kinds differ only in their tags.
class CTree : public CEntity
{
  public:
    static constexpr uint32_t TAG = typeTag("TREE");
    static constexpr int HEADING_SECTORS = 7;

    CTree(const char* objectName, const CRecordCursor* cursor);
    ~CTree() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void applyPendingMotion(int argument) override;
    void activate() override;
    virtual uint32_t getTreeKind() const { return TAG; }

    int32_t headingSector = 0;           // 0..6
    CTree* nextTree = nullptr;           // the tree manager's chain of this kind; not counted
    CTreeManager* treeManager = nullptr; // the manager whose chain holds the tree, or null
};

class CAspenTree : public CTree
{
  public:
    static constexpr uint32_t TAG = typeTag("ATRE");

    using CTree::CTree;
    bool isKindOf(uint32_t tag) const override { return tag == TAG || CTree::isKindOf(tag); }
    uint32_t getTreeKind() const override { return TAG; }
};

class CPineTree : public CTree
{
  public:
    static constexpr uint32_t TAG = typeTag("PTRE");

    using CTree::CTree;
    bool isKindOf(uint32_t tag) const override { return tag == TAG || CTree::isKindOf(tag); }
    uint32_t getTreeKind() const override { return TAG; }
};
