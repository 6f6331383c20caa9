#include "editor/CEditorView.h"

#include "objects/CTree.h"
#include "objects/CTreeManager.h"
#include "tests/objects/ObjectTestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// An initialised object view over a folder holding two trees of different kinds and a hut.
class ObjectViewFiles : public CObjectFiles
{
  protected:
    void SetUp() override
    {
        CObjectFiles::SetUp();
        files({{"aspen.stf", objectFile("Aspen_Tree_Object", "tree.six", "")},
               {"pine.stf", objectFile("Pine_Tree_Object", "tree.six", "")},
               {"hut.stf", objectFile("Structure_Object", "tree.six", "")},
               {"tree.six", meshWithFrames({{"trunk", -1, 0.5f}})}});
        ASSERT_TRUE(view->init());
    }
    void TearDown() override
    {
        view->shutdown();
        view->release();
        delete gTreeManager;
        gTreeManager = nullptr;
        CObjectFiles::TearDown();
    }

    CObjectEditorView* view = new CObjectEditorView();
};

} // namespace

// Each tree that the object view loads joins the tree manager as the head of its kind's chain;
// other objects do not.
TEST_F(ObjectViewFiles, ALoadedTreeJoinsTheTreeManager)
{
    for (const char* file : {"aspen.stf", "pine.stf", "hut.stf", "aspen.stf"})
    {
        SCOPED_TRACE(file);
        ASSERT_NE(gTreeManager, nullptr);
        const int32_t before = gTreeManager->treeCount();
        ASSERT_TRUE(view->loadObject(file));
        CObjectHeader* shown = view->currentObject();
        const bool tree = shown->isKindOf(CTree::TAG);
        EXPECT_EQ(gTreeManager->treeCount(), before + (tree ? 1 : 0));
        const std::vector<CTree*>& heads = gTreeManager->chains();
        EXPECT_EQ(std::count(heads.begin(), heads.end(), shown), tree ? 1 : 0);
    }
}
