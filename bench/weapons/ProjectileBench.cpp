// Ten copies of the sample car, in a ring on the sample terrain, fire their light machine guns
// outward at 50 rounds a second each: 500 projectiles a second stepped at 50 frames a second,
// each step of each bullet tested against the terrain and the cars. Beside it the reference: the
// same shots as plain points falling through the terrain's height at each step.
#include "bench/support/CRatioReporter.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/ResourceFiles.h"
#include "core/WorldGlobals.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CProjectile.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr int CARS = 10;
constexpr float DT = 0.02f;            // 50 frames a second
constexpr float SHOT_INTERVAL = 0.02f; // 50 rounds a second a car
constexpr int STEPS = 500;             // ten seconds of play
constexpr float RING_RADIUS = 40.0f;
constexpr CVector3 RING_CENTRE{200.0f, 0.0f, 200.0f};

// The sample data folder with its terrain and the ring of cars; the update list holds the shots.
struct SampleWorld
{
    SampleWorld()
    {
        std::filesystem::current_path(std::string(GS_SOURCE_DIR) + "/data");
        initFileSystem(nullptr);
        gNameRegistry = &registry;
        terrain.setName("SAMPLE.MRM");
        terrain.loadFile();
        gTerrain = &terrain;
        gUpdateList = &updateList;
        for (int i = 0; i < CARS; ++i)
        {
            CObjectHeader* car = loadObject("dart.vdf");
            const float angle = 6.2831853f * static_cast<float>(i) / CARS;
            const CVector3 out{std::sin(angle), 0.0f, std::cos(angle)};
            CVector3 at = vectorAdd(RING_CENTRE, vectorScale(RING_RADIUS, out));
            at.y = groundHeightAt(at.x, 1000.0f, at.z, nullptr, nullptr, false);
            // The car's front is its -z side: look inward so the guns face out.
            car->transform.setFrame(at, vectorScale(-1.0f, out), {0.0f, 1.0f, 0.0f});
            terrain.insertObject(car, false);
            CWeapon* gun = static_cast<CCombatVehicle*>(car)->weaponSystem->weapon(0);
            gun->fireInterval = SHOT_INTERVAL;
            guns.push_back(gun);
            cars.push_back(car);
        }
    }

    ~SampleWorld()
    {
        dropShots(true);
        for (CObjectHeader* car : cars)
        {
            terrain.removeObject(car, false);
            car->release();
        }
        gUpdateList = nullptr;
        gTerrain = nullptr;
        gNameRegistry = nullptr;
        shutdownFileSystem();
    }

    // Lets go of the dead shots (all of them when everything is true).
    void dropShots(bool everything)
    {
        std::vector<CObjectHeader*> kept;
        for (CObjectHeader* shot = updateList.first(); shot != nullptr; shot = updateList.next())
        {
            if (!everything && shot->isAlive())
            {
                kept.push_back(shot);
                continue;
            }
            terrain.removeObject(shot, true);
            shot->release();
        }
        updateList.removeAll();
        for (CObjectHeader* shot : kept)
        {
            updateList.append(shot);
        }
    }

    int step()
    {
        for (CWeapon* gun : guns)
        {
            gun->refill();
            gun->setTrigger(true);
            gun->updateFiring(DT, 0.0f);
        }
        int flying = 0;
        for (CObjectHeader* shot = updateList.first(); shot != nullptr; shot = updateList.next())
        {
            shot->update(DT);
            ++flying;
        }
        dropShots(false);
        return flying;
    }

    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CNameRegistry registry;
    CTerrain terrain;
    CList<CObjectHeader> updateList;
    std::vector<CObjectHeader*> cars;
    std::vector<CWeapon*> guns;
};

void fireIntoSampleWorld(benchmark::State& state)
{
    const std::filesystem::path start = std::filesystem::current_path();
    int64_t steps = 0;
    int64_t flying = 0;
    for (auto _ : state)
    {
        SampleWorld world;
        for (int s = 0; s < STEPS; ++s)
        {
            flying += world.step();
        }
        steps += STEPS;
    }
    std::filesystem::current_path(start);
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["shots_in_flight"] = static_cast<double>(flying) / static_cast<double>(steps);
}

// The reference: points at the same muzzle speed, flight time and firing rate, ended when they
// pass the flight time or drop below the ground height under them.
void plainPointsOverTheTerrain(benchmark::State& state)
{
    struct Shot
    {
        CVector3 p;
        CVector3 v;
        float age;
    };
    const std::filesystem::path start = std::filesystem::current_path();
    int64_t steps = 0;
    for (auto _ : state)
    {
        SampleWorld world;
        const float speed = world.guns[0]->bulletVelocity;
        const float flight = world.guns[0]->flightTime;
        std::vector<Shot> shots;
        for (int s = 0; s < STEPS; ++s)
        {
            for (CObjectHeader* car : world.cars)
            {
                const CVector3 muzzle = vectorAdd(car->transform.row(3), {0.0f, 0.95f, 0.0f});
                shots.push_back({muzzle, vectorScale(-speed, car->transform.row(2)), 0.0f});
            }
            std::erase_if(shots,
                          [&](Shot& shot)
                          {
                              shot.age += DT;
                              shot.p.addAssign(vectorScale(DT, shot.v));
                              return shot.age > flight ||
                                     world.terrain.heightAt(shot.p.x, shot.p.z) > shot.p.y;
                          });
            benchmark::DoNotOptimize(shots.data());
        }
        steps += STEPS;
    }
    std::filesystem::current_path(start);
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(fireIntoSampleWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(plainPointsOverTheTerrain)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("fireIntoSampleWorld", "plainPointsOverTheTerrain");
    benchmark::Shutdown();
    return 0;
}
