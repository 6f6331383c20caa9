#include "effects/CCollapseEffect.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/ResourceFiles.h"
#include "core/WorldGlobals.h"
#include "display/CMaterial.h"
#include "meshes/CMesh.h"
#include "objects/CStructure.h"
#include "platform/headless/CHeadlessPlatform.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

// A slab of 9 x 6 with its top at y = 2 and its bottom at 0, standing 5 units above flat ground
// (no terrain: the ground is at 0), under a root without a mesh; and a low kerb whose every
// vertex lies at or below 1.0.
struct Ruin
{
    Ruin()
    {
        gUpdateList = &updates;
        structure = new CHierarchyNode(nullptr, "ruin.stf");
        material = CRef<CMaterial>::adopt(new CMaterial());
        addPiece({9.0f, 2.0f, 6.0f}, {0.0f, 5.0f, 0.0f});
        addPiece({4.0f, 0.8f, 1.0f}, {20.0f, 0.0f, 0.0f});
    }
    ~Ruin()
    {
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            o->release();
        }
        updates.removeAll();
        gUpdateList = nullptr;
        structure->release();
    }
    void addPiece(const CVector3& size, const CVector3& at)
    {
        auto* node = new CHierarchyNode(nullptr, "piece");
        node->transform.setRow(3, at);
        auto* mesh = new CMesh();
        for (int i = 0; i < 8; ++i)
        {
            mesh->positions.push_back(
                {i & 1 ? size.x : 0.0f, i & 2 ? size.y : 0.0f, i & 4 ? size.z : 0.0f});
        }
        for (const uint16_t top : {2, 7})
        {
            MeshFace face;
            face.material = material;
            face.corners[0] = {2, 0, 0};
            face.corners[1] = {top == 2 ? uint16_t(3) : uint16_t(6), 0, 0};
            face.corners[2] = {top == 2 ? uint16_t(6) : uint16_t(3), 0, 0};
            mesh->faces.push_back(face);
        }
        mesh->uvs.resize(6);
        node->setLodMesh(mesh, 0);
        mesh->release();
        structure->addChild(node);
    }

    CList<CObjectHeader> updates;
    CHierarchyNode* structure;
    CRef<CMaterial> material;
};

} // namespace

TEST(CollapsePieceRecord, PiecesAreToldApartByTheirProportions)
{
    const struct
    {
        float dx, dz, h;
        int32_t shape;
        bool tall;
    } cases[] = {
        {2.0f, 2.0f, 2.0f, 1, false},  // a small block
        {2.0f, 2.0f, 12.0f, 8, true},  // a tower
        {10.0f, 1.0f, 3.0f, 2, false}, // a wall along x
        {9.0f, 6.0f, 1.0f, 4, false},  // lower than deep: flat
        {6.0f, 4.0f, 7.0f, 8, false},  // too big for a block
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shape);
        CollapsePieceRecord record;
        const float box[6] = {0.0f, 0.0f, 0.0f, c.dx, c.dz, c.h};
        std::copy(box, box + 6, record.bounds);
        record.classify();
        EXPECT_EQ(record.shape, c.shape);
        EXPECT_EQ(record.tall, c.tall);
    }
}

TEST(CollapsePieceRecord, AFlatPieceFallsInTurnFromTheGroupNearestTheHit)
{
    CMesh mesh;
    CollapsePieceRecord record;
    // One vertex in the middle of each of the six cells of a 9 x 6 slab.
    for (int cell = 0; cell < 6; ++cell)
    {
        mesh.positions.push_back({cell % 2 == 0 ? 2.0f : 7.0f, 2.0f, 1.0f + 2.0f * (cell / 2)});
    }
    mesh.positions.push_back({0.0f, 2.0f, 0.0f});
    mesh.positions.push_back({9.0f, 2.0f, 6.0f});
    for (uint32_t i = 0; i < mesh.positions.size(); ++i)
    {
        record.add(mesh, i);
    }
    record.classify();
    ASSERT_EQ(record.shape, 4);
    record.split({8.0f, 0.0f, 5.5f}); // by the right half of the last row
    const float starts[6] = {2.25f, 1.5f, 1.5f, 0.75f, 0.75f, 0.0f};
    for (int j = 0; j < 6; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_FLOAT_EQ(record.groupStart[j], starts[j]);
        EXPECT_EQ(record.groups[static_cast<size_t>(j)], j);
        // Every group slides towards the middle.
        EXPECT_EQ(record.groupVelocity[j].x > 0.0f, j % 2 == 0);
        EXPECT_EQ(record.groupVelocity[j].z > 0.0f   ? 1
                  : record.groupVelocity[j].z < 0.0f ? -1
                                                     : 0,
                  1 - j / 2);
    }
    // A group moves only from its start and lands on a floor of 1.07 .. 2.67.
    record.groupVelocity[5].y = -10.0f;
    record.moveVertices(0.5f, 0.0f);
    const CVector3& hit = mesh.positions[5];
    EXPECT_GE(hit.y, 1.07f);
    EXPECT_LE(hit.y, 2.67f);
    EXPECT_EQ(record.groups[5], COLLAPSE_LANDED);
    EXPECT_FLOAT_EQ(mesh.positions[0].y, 2.0f);
    const CVector3 landed = hit;
    record.moveVertices(0.5f, 10.0f);
    EXPECT_EQ(mesh.positions[5], landed);
}

TEST(CCollapseEffect, PiecesSinkDarkenAndSaveTheirTime)
{
    Ruin ruin;
    auto* effect = new CCollapseEffect(ruin.structure, {1.0f, 5.0f, 1.0f});
    EXPECT_EQ(effect->pieceCount, 2); // the root carries no mesh
    EXPECT_EQ(ruin.updates.first(), effect);
    // The kerb has nothing above 1.0: only the slab gets a record.
    ASSERT_EQ(effect->records.size(), 1u);
    EXPECT_EQ(effect->records[0].shape, 4);
    effect->update(0.1f);
    EXPECT_FLOAT_EQ(ruin.material->red, 0.7f);
    EXPECT_FLOAT_EQ(ruin.material->alpha, 0.0f);
    // The slab (the pieces keep the structure's depth-first order: the kerb, added last, comes
    // first) stood 5 above the ground: it sank by 0.8 g dt; the kerb on the ground stays.
    EXPECT_FLOAT_EQ(effect->firstPiece->transform.row(3).y, 0.0f);
    EXPECT_NEAR(effect->firstPiece->nextSibling->transform.row(3).y, 5.0f - 19.6f * 0.8f * 0.1f,
                1e-4f);
    EXPECT_FALSE(effect->finished);
    for (int i = 0; i < 30; ++i)
    {
        effect->update(0.1f);
    }
    EXPECT_NEAR(ruin.material->red, 0.0f, 1e-5f);
    EXPECT_NEAR(effect->elapsed, 3.1f, 1e-5f);

    FILE* file = std::tmpfile();
    ASSERT_TRUE(effect->save(file));
    std::rewind(file);
    int32_t tag = 0;
    float time = 0.0f;
    ASSERT_TRUE(readInt(file, tag));
    ASSERT_TRUE(readFloat(file, time));
    EXPECT_EQ(tag, CCollapseEffect::RECORD_TAG);
    EXPECT_NEAR(time, 3.1f, 1e-5f);
    std::fclose(file);
    effect->release();
}

TEST(CCollapseEffect, ALoadBuildsTheStructureAgainAndReplaysTheSavedTime)
{
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(GS_DATA_DIR);
    initFileSystem(nullptr);
    CNameRegistry registry;
    gNameRegistry = &registry;
    CList<CObjectHeader> updates;
    gUpdateList = &updates;
    // A structure of the sample data (its builder is linked in through the structure class).
    auto* hut = dynamic_cast<CStructure*>(loadObject("hut.stf"));
    ASSERT_NE(hut, nullptr);
    auto* effect = new CCollapseEffect(hut, {0.0f, 0.0f, 0.0f});
    hut->release();
    for (int i = 0; i < 20; ++i)
    {
        effect->update(0.1f);
    }
    FILE* file = std::tmpfile();
    ASSERT_TRUE(effect->save(file));
    std::rewind(file);
    auto* loaded = new CCollapseEffect("hut.stf");
    ASSERT_TRUE(loaded->load(file));
    EXPECT_EQ(loaded->pieceCount, effect->pieceCount);
    EXPECT_NEAR(loaded->elapsed, 2.0f, 1e-4f); // twenty steps of 0.1 s
    // A record of another kind is refused.
    std::rewind(file);
    writeInt(file, 7);
    std::rewind(file);
    auto* wrong = new CCollapseEffect("hut.stf");
    EXPECT_FALSE(wrong->load(file));
    wrong->release();
    std::fclose(file);
    for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
    {
        o->release();
    }
    updates.removeAll();
    effect->release();
    loaded->release();
    gUpdateList = nullptr;
    gNameRegistry = nullptr;
    shutdownFileSystem();
    std::filesystem::current_path(start);
}

// The node's name keeps 16 characters, so a load could not build the structure again from a
// longer file name: such a collapse is refused at the save with a message, and nothing is
// written; a name of 16 characters saves.
TEST(CCollapseEffect, AStructureFileNameLongerThanTheNodeNameIsRefusedAtTheSave)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CList<CObjectHeader> updates;
    gUpdateList = &updates;
    const struct
    {
        const char* file;
        bool saves;
    } cases[] = {{"ruin16chars_.stf", true}, {"a_ruin_of_seventeen.stf", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        platform.userInterface().clearMessageBoxes();
        auto* structure = new CEntity(c.file, nullptr, 0);
        auto* effect = new CCollapseEffect(structure, {0.0f, 0.0f, 0.0f});
        structure->release();
        EXPECT_EQ(effect->structureFile, c.file);
        FILE* file = std::tmpfile();
        EXPECT_EQ(effect->save(file), c.saves);
        EXPECT_EQ(std::ftell(file) > 0, c.saves);
        std::fclose(file);
        const auto& boxes = platform.userInterface().messageBoxes();
        ASSERT_EQ(boxes.size(), c.saves ? 0u : 1u);
        if (!c.saves)
        {
            EXPECT_EQ(boxes[0].text,
                      std::string("The collapse of ") + c.file +
                          " cannot be saved: its file name is longer than 16 characters, so the "
                          "structure could not be built again from it.");
        }
        effect->release();
    }
    for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
    {
        o->release();
    }
    updates.removeAll();
    gUpdateList = nullptr;
}
