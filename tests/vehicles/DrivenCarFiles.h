#pragma once

#include "ObjectTestFiles.h"
#include "physics/CRigidBody.h"
#include "vehicles/CCar.h"
#include "vehicles/CWheel.h"

#include <string>
#include <utility>
#include <vector>

namespace drivencar
{
constexpr float FRAME = 1.0f / 40.0f;

inline TestMeshObject
boxObject(const char* name, int16_t parent, const float low[3], const float high[3])
{
    TestMeshObject object = frameObject(name, parent, -1, -1);
    CMeshFileWriter::addBox(object, low, high);
    return object;
}

// A 2 x 1 x 4 body with its wheel mounts at the four corners, 0.3 above the car's origin, and
// the left head and tail lamp frames only; with wreckage, a hulk frame and two body chunks, one
// 2 to the car's right ("CHNK1") and one at its origin ("CHNK2"); every face shows the texture
// paint.
inline std::string drivingCarMesh(bool wreckage = false, const char* paint = "")
{
    const float low[3] = {-1.0f, 0.4f, -2.0f};
    const float high[3] = {1.0f, 1.4f, 2.0f};
    std::vector<TestMeshObject> objects = {
        frameObject("ROOT", -1, -1, 1),       frameObject("frm-H_LOD1", 0, 3, 2),
        boxObject("BDY", 1, low, high),       frameObject("frm-H_WHEELS", 0, -1, 4),
        frameObject("WHLF", 3, 5, -1, 0.3f),  frameObject("WHRF", 3, 6, -1, 0.3f),
        frameObject("WHLB", 3, 7, -1, 0.3f),  frameObject("WHRB", 3, -1, -1, 0.3f),
        frameObject("HLGTL", 2, 9, -1, 0.8f), frameObject("TLGTL", 2, -1, -1, 0.8f),
    };
    objects[2].child = 8;
    if (wreckage)
    {
        const float piece[3] = {0.2f, 0.2f, 0.2f};
        const float minus[3] = {-0.2f, 0.6f, -0.2f};
        objects[3].sibling = 10;
        objects.push_back(boxObject("frm-H_HULK", 0, minus, piece));
        objects.push_back(frameObject("frm-H_CHUNK", 0, -1, 12));
        objects.push_back(boxObject("CHNK1", 11, minus, piece));
        objects.push_back(boxObject("CHNK2", 11, minus, piece));
        objects[10].sibling = 11;
        objects[12].sibling = 13;
        objects[12].translation[0] = 2.0f;
    }
    const float corners[4][2] = {{-0.9f, 1.5f}, {0.9f, 1.5f}, {-0.9f, -1.5f}, {0.9f, -1.5f}};
    for (int i = 0; i < 4; ++i)
    {
        objects[size_t(4 + i)].translation[0] = corners[i][0];
        objects[size_t(4 + i)].translation[2] = corners[i][1];
    }
    TestMaterial material;
    material.texture = paint;
    return CMeshFileWriter(true).write({material}, objects);
}

// Both wheel shapes: 0.6 across, centred on the hub, so the radius is 0.3.
inline std::string drivingWheelMesh()
{
    const float low[3] = {-0.1f, -0.3f, -0.3f};
    const float high[3] = {0.1f, 0.3f, 0.3f};
    return CMeshFileWriter(true).write({TestMaterial()}, {frameObject("ROOT", -1, -1, 1),
                                                          boxObject("frm-H_LEFT", 0, low, high),
                                                          boxObject("frm-H_RIGHT", 0, low, high)});
}

// The files of a car standing on four wheels, "drive.vdf" with its chassis and meshes.
inline std::vector<std::pair<std::string, std::string>> drivenCarFiles(bool wreckage)
{
    return {{"drive.vdf", "Vehicle_Object\nVehicle_Data {\n Chassis = drive.cdf\n}\n"},
            {"drive.cdf", "Entity_Data {\n  Geometry_Files {\n    Files = 1\n    "
                          "\"drive.six\" 0\n  }\n}\nChassis_Data {\n Weight = 3300\n"
                          " coef_drag = 3\n Wheels {\n  wheel.six none\n }\n}\n"},
            {"drive.six", drivingCarMesh(wreckage)},
            {"wheel.six", drivingWheelMesh()}};
}

// The loaded car activated, with a driver seat taken and a running engine.
inline CRef<CCar> activateDriven(CRef<CCar> made)
{
    if (made)
    {
        made->activate();
        made->stateFlags &= ~CCombatVehicle::DRIVERLESS;
        made->engine.running = 1;
    }
    return made;
}

class DrivenCar : public CObjectFiles
{
  protected:
    // An activated car with a driver and a running engine, standing on the flat ground that a
    // world without terrain has at height 0.
    CRef<CCar> car(bool wreckage = false)
    {
        files(drivenCarFiles(wreckage));
        return activateDriven(load<CCar>("drive.vdf"));
    }

    static void drive(CCar& car, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += FRAME)
        {
            car.stepPhysics(FRAME);
        }
    }

    static float forwardSpeed(CCar& car)
    {
        CVector3 v;
        car.rigidBody->getVelocity(v);
        return v.dot(car.transform.row(2));
    }
};
} // namespace drivencar

using drivencar::DrivenCar;
