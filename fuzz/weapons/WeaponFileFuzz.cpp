// Weapon files through CWeapon::loadFile: the keyword blocks, the values, and the geometry file
// they name with the frame of each mount kind.
#include "core/CNameRegistry.h"
#include "core/CRecord.h"
#include "core/ResourceFiles.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/MeshFileWriter.h"
#include "weapons/CWeapon.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
class CFuzzWeapon : public CWeapon
{
  public:
    explicit CFuzzWeapon(int32_t mount) : CWeapon("Fuzz_Gun", mount)
    {
        std::snprintf(fileName, sizeof(fileName), "fuzz.wdf");
        loadFile();
    }
};

void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

// A working folder with a gun geometry the inputs may name.
struct CFuzzWorld
{
    CFuzzWorld()
    {
        folder.cd();
        std::vector<TestMeshObject> objects{
            frameObject("ROOT", -1, -1, 1),     frameObject("H_INTERNAL", 0, 3, 2),
            frameObject("GUN_PF", 1, -1, -1),   frameObject("H_BUMPERR", 0, -1, 4),
            frameObject("SPRAY_PF", 3, -1, -1),
        };
        writeFile("gun.sbx", CMeshFileWriter(false).write({TestMaterial()}, objects));
        gPlatform = &platform;
        initFileSystem(nullptr);
        gNameRegistry = &registry;
    }

    ~CFuzzWorld() { shutdownFileSystem(); }

    CTempFolder folder; // the last member to go
    CHeadlessPlatform platform;
    CNameRegistry registry;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzWorld world;
    writeFile("fuzz.wdf", std::string(reinterpret_cast<const char*>(data), size));
    purgeRecord("fuzz.wdf");
    for (int32_t mount : {0, 4})
    {
        CFuzzWeapon* weapon = new CFuzzWeapon(mount);
        weapon->setTrigger(true);
        weapon->update(0.1f);
        weapon->release();
    }
    world.platform.userInterface().clearMessageBoxes();
    return 0;
}
