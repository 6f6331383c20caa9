// 100 cars driving over the sample terrain, one frame of every car per iteration, beside the
// ground-height queries that those steps ask of the terrain.
#include "bench/support/CRatioReporter.h"
#include "core/CEntity.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/ResourceFiles.h"
#include "physics/CRigidBody.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCar.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int CAR_COUNT = 100;
constexpr float FRAME = 1.0f / 40.0f;
constexpr float GRID_X = 2100.0f; // the sample mission's ground south of the lake
constexpr float GRID_Z = 1500.0f;
constexpr float SPACING = 12.0f;

// The members outlive the destructor body, so the globals that point at registry and terrain are
// cleared while both still exist.
struct Scene
{
    CHeadlessPlatform platform;
    CNameRegistry registry;
    CTerrain terrain;
    std::vector<CCar*> cars;

    Scene()
    {
        if (chdir(GS_DATA_DIR) != 0)
        {
            std::fprintf(stderr, "cannot enter %s\n", GS_DATA_DIR);
            return;
        }
        gNameRegistry = &registry;
        gWorldObjects = new CEntityList();
        initFileSystem(nullptr);
        terrain.setName("SAMPLE.MRM");
        if (!terrain.loadFile())
        {
            std::fprintf(stderr, "cannot load SAMPLE.MRM\n");
        }
        gTerrain = &terrain;
        for (int i = 0; i < CAR_COUNT; ++i)
        {
            CObjectHeader* object = loadObject("dart.vdf");
            // The kind is checked as well as null, because the static_cast below makes no check of
            // its own. The early return keeps the cars loaded so far, and the benchmarks then step
            // just those.
            if (object == nullptr || !object->isKindOf(CCar::TAG))
            {
                std::fprintf(stderr, "cannot load objects/dart.vdf\n");
                return;
            }
            CCar* car = static_cast<CCar*>(object);
            car->activate();
            CMatrix43 start;
            // Ten cars to a row: car 37 gets column 7 and row 3, so x is 2100 + 84 and z is 1500 +
            // 36.
            start.m[3][0] = GRID_X + SPACING * float(i % 10);
            start.m[3][2] = GRID_Z + SPACING * float(i / 10);
            car->placeOnGround(start, 0.0f);
            car->stateFlags &= ~CCombatVehicle::DRIVERLESS;
            car->engine.running = 1;
            car->setPedal(0.6f);
            // Runs through -0.4, -0.2, 0, 0.2 and 0.4, so neighbours in a row steer differently.
            car->steering = float(i % 5 - 2) * 0.2f;
            cars.push_back(car);
        }
    }
    ~Scene()
    {
        for (CCar* car : cars)
        {
            car->release();
        }
        gTerrain = nullptr;
        gWorldObjects->release();
        gWorldObjects = nullptr;
        gNameRegistry = nullptr;
        shutdownFileSystem();
    }
};

Scene& scene()
{
    // Built on the first call and shared by both benchmarks and main, so the cars stay wherever
    // the last steps left them. The benchmarks call this ahead of their timed loops, which keeps
    // loading out of the figures.
    static Scene made;
    return made;
}

void carSteps(benchmark::State& state)
{
    Scene& world = scene();
    for (auto _ : state)
    {
        for (CCar* car : world.cars)
        {
            // Comes before the step, so what is saved is the state the step starts from.
            car->rigidBody->savePreviousState();
            car->stepPhysics(FRAME);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(world.cars.size()));
    state.counters["steps_per_second"] = benchmark::Counter(
        double(state.iterations()) * double(world.cars.size()), benchmark::Counter::kIsRate);
}

// Reference: the ground queries alone, eight per substep at the cars' positions.
void groundQueries(benchmark::State& state)
{
    Scene& world = scene();
    const Substeps steps = CCar::substepsFor(FRAME, false, false);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (CCar* car : world.cars)
        {
            const CVector3 p = car->position();
            // Spreads the queries over a small grid: the low bit of i shifts x by 0 or 1 and the
            // remaining bits shift z. With one substep, i = 5 asks at x + 1 and z + 2.
            for (int i = 0; i < 8 * steps.count; ++i)
            {
                CVector3 normal;
                sum += groundHeightAt(p.x + float(i & 1), p.y + 2.0f, p.z + float(i >> 1), &normal,
                                      nullptr, true);
            }
        }
        // Makes the sum count as used, so the compiler cannot drop the queries as dead work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(world.cars.size()));
}

} // namespace

BENCHMARK(carSteps);
BENCHMARK(groundQueries);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto steps = reporter.seconds.find("carSteps");
    if (steps != reporter.seconds.end() && steps->second > 0.0)
    {
        // One iteration steps all cars once, so 0.002 seconds per iteration gives 100 / 0.002 =
        // 50000 car steps per second.
        std::printf("car steps per second: %.0f\n", CAR_COUNT / steps->second);
    }
    reporter.printRatio("carSteps", "groundQueries");
    // What the cars did: a step that lost them would make the figure meaningless.
    int moving = 0;
    int upright = 0;
    for (CCar* car : scene().cars)
    {
        moving += car->getSpeed() > 1.0f ? 1 : 0;
        // In a rotation matrix this element is the cosine of the tilt from vertical; above 0.7
        // means a lean of less than about 45 degrees.
        upright += car->transform.m[1][1] > 0.7f ? 1 : 0;
    }
    std::printf("cars moving: %d, upright: %d of %zu\n", moving, upright, scene().cars.size());
    benchmark::Shutdown();
    return 0;
}
