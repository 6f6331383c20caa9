/*
 * Checks the defaults of a new material, its block on gMaterialsHeap and its share in the
 * ownership of its animation. A material made with new is given up through release(), which frees
 * its block here because the test holds the sole reference.
 */
#include "display/CMaterial.h"

#include <gtest/gtest.h>

namespace
{

class CountedController : public CRefCounted
{
  public:
    explicit CountedController(int& destroyed) : m_destroyed(destroyed) {}
    // Counts into the caller's int, which outlives the object, so a test can still read it after
    // the destruction.
    ~CountedController() override { ++m_destroyed; }

  private:
    int& m_destroyed;
};

} // namespace

TEST(CMaterial, StartsWhiteOpaqueUntexturedOnItsHeap)
{
    // The heap is compared with this starting count, so blocks already on it don't matter.
    const uint32_t blocks = gMaterialsHeap.blockCount();
    CMaterial* material = new CMaterial();
    EXPECT_EQ(gMaterialsHeap.blockCount(), blocks + 1);
    EXPECT_EQ(std::vector<int32_t>(material->textures, material->textures + 4),
              std::vector<int32_t>({-1, -1, -1, -1}));
    EXPECT_EQ(std::vector<float>({material->lightMapScaleU, material->lightMapScaleV, material->red,
                                  material->green, material->blue, material->alpha}),
              std::vector<float>({1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(material->flags, 0u);
    EXPECT_EQ(material->surfaceType, 0);
    EXPECT_EQ(material->uvSequenceCount, 0);
    EXPECT_EQ(std::vector<float>(material->uvState, material->uvState + 5),
              std::vector<float>({0, 0, 0, 1, 1}));
    EXPECT_FALSE(material->uvAnimation);
    material->release();
    EXPECT_EQ(gMaterialsHeap.blockCount(), blocks);
}

TEST(CMaterial, ReleasesItsAnimationWithIt)
{
    int destroyed = 0;
    CMaterial* material = new CMaterial();
    CRef<CRefCounted> shared = CRef<CRefCounted>::adopt(new CountedController(destroyed));
    material->uvAnimation = shared;
    material->release();
    EXPECT_EQ(destroyed, 0); // another holder keeps it
    material = new CMaterial();
    // The move hands over the test's own reference, leaving the material as last holder.
    material->uvAnimation = std::move(shared);
    material->release();
    EXPECT_EQ(destroyed, 1);
}
