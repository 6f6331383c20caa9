// Steps worlds of moving boxes over the sample terrain: each step integrates every body, keeps
// it a unit above the ground, bounces it off the walls of its square, and runs one collision
// pass. The square grows with the box count so
// the density stays the same, and so does the density of the fixed posts standing in it, which
// the pass meets through the terrain cells; the figures show the cost per step growing about
// linearly.
#include "core/CEntity.h"
#include "core/CHierarchyNode.h"
#include "core/ResourceFiles.h"
#include "physics/CBoxVolumes.h"
#include "physics/CCollisionWorld.h"
#include "physics/CRigidBody.h"
#include "physics/CShapeVolumes.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int STEPS = 1000;
constexpr float DT = 0.025f;
constexpr float AREA_PER_BOX = 64.0f; // one box per 8 x 8 units
constexpr float ORIGIN_X = 2100.0f;   // the sample mission's ground south of the lake
constexpr float ORIGIN_Z = 1500.0f;
constexpr int BOXES_PER_POST = 4;

// The sample mission's terrain, read once for every world size.
struct SampleTerrain
{
    SampleTerrain()
    {
        if (chdir(GS_DATA_DIR) != 0)
        {
            std::fprintf(stderr, "cannot enter %s\n", GS_DATA_DIR);
            return;
        }
        initFileSystem(nullptr);
        terrain.setName("SAMPLE.MRM");
        if (!terrain.loadFile())
        {
            std::fprintf(stderr, "cannot load SAMPLE.MRM\n");
        }
    }
    CHeadlessPlatform platform;
    CTerrain terrain;
};

CTerrain& sampleTerrain()
{
    static SampleTerrain sample;
    return sample.terrain;
}

struct BoxWorld
{
    explicit BoxWorld(int count) : terrain(sampleTerrain()), world(&terrain)
    {
        side = std::sqrt(AREA_PER_BOX * static_cast<float>(count));
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(0.0f, side);
        std::uniform_real_distribution<float> speed(-6.0f, 6.0f);
        for (int i = 0; i < count; ++i)
        {
            auto* owner = new CEntity("box.stf", nullptr, 0);
            owner->transform.setRow(3, aboveGround(place(random), place(random)));
            owner->setRigidBody(new CRigidBody(1000.0f, owner->transform));
            owner->rigidBody->setVelocity({speed(random), 0.0f, speed(random)});
            owner->collisionTree = std::make_unique<CMovingBoxVolume>(
                owner, CVector3{1.0f, 1.0f, 1.0f}, CVector3{-1.0f, -1.0f, -1.0f});
            world.addVolume(owner->collisionTree.get());
            owner->release(); // the world's reference keeps it
            owners.push_back(owner);
        }
        for (int i = 0; i < count / BOXES_PER_POST; ++i)
        {
            postOwner->transform.setRow(3, aboveGround(place(random), place(random)));
            posts.push_back(std::make_unique<CFixedBoxVolume>(postOwner, CVector3{0.5f, 2.0f, 0.5f},
                                                              CVector3{-0.5f, -1.0f, -0.5f}));
            world.addVolume(posts.back().get());
        }
    }
    // A unit above the ground at the offset into the square.
    CVector3 aboveGround(float x, float z) const
    {
        return {ORIGIN_X + x, terrain.heightAt(ORIGIN_X + x, ORIGIN_Z + z) + 1.0f, ORIGIN_Z + z};
    }

    ~BoxWorld()
    {
        for (const auto& post : posts)
        {
            world.removeStaticVolume(post.get());
        }
        postOwner->release();
        for (CEntity* owner : owners)
        {
            owner->addRef();
            world.removeMovingVolume(owner->collisionTree.get());
            owner->release();
        }
    }

    int32_t step(int32_t stamp)
    {
        for (CEntity* owner : owners)
        {
            CRigidBody& body = *owner->rigidBody;
            body.savePreviousState();
            body.integrate(owner->transform, DT);
            CVector3 p = owner->transform.row(3);
            CVector3 v;
            body.getVelocity(v);
            if (p.x < ORIGIN_X || p.x > ORIGIN_X + side)
            {
                v.x = -v.x;
            }
            if (p.z < ORIGIN_Z || p.z > ORIGIN_Z + side)
            {
                v.z = -v.z;
            }
            v.y = 0.0f;
            p.y = terrain.heightAt(p.x, p.z) + 1.0f;
            owner->transform.setRow(3, p);
            body.setState(owner->transform, v, {});
        }
        return world.runPass(stamp);
    }

    CTerrain& terrain;
    CCollisionWorld world;
    float side = 0.0f;
    std::vector<CEntity*> owners;
    CHierarchyNode* postOwner = new CHierarchyNode("posts"); // placed at each post as it is made
    std::vector<std::unique_ptr<CFixedBoxVolume>> posts;
};

void stepBoxes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    int64_t contacts = 0;
    int64_t steps = 0;
    for (auto _ : state)
    {
        BoxWorld boxes(count);
        for (int s = 0; s < STEPS; ++s)
        {
            contacts += boxes.step(s);
        }
        steps += STEPS;
    }
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["contacts_per_step"] =
        static_cast<double>(contacts) / static_cast<double>(steps);
    state.counters["us_per_box_step"] =
        benchmark::Counter(static_cast<double>(steps) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(stepBoxes)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
