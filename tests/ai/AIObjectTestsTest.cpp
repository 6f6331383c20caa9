#include "ai/AIObjectTests.h"

#include "core/CObjectHeader.h"
#include "core/CRefCounted.h"

#include <gtest/gtest.h>

namespace
{

// An object of the given kind on top of the object root.
class CKindObject : public CObjectHeader
{
  public:
    explicit CKindObject(uint32_t tag) : CObjectHeader("kind"), m_tag(tag) {}
    bool isKindOf(uint32_t tag) const override
    {
        return tag == m_tag || CObjectHeader::isKindOf(tag);
    }

  private:
    uint32_t m_tag;
};

TEST(AIObjectTests, KnowsPedestriansByTheirKind)
{
    const struct
    {
        uint32_t tag;
        bool pedestrian;
    } cases[] = {{typeTag("PEDO"), true}, {typeTag("ACTR"), false}, {typeTag("OBJC"), false}};
    for (const auto& c : cases)
    {
        CKindObject* object = new CKindObject(c.tag);
        EXPECT_EQ(isPedestrianObject(*object), c.pedestrian);
        object->release();
    }
}

} // namespace
