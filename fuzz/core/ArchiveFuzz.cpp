// Mounts the input as a resource archive, by file and by mapped view, and reads every record the
// directory lists.
#include "core/CFileSystem.h"
#include "tests/support/CTempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// The input goes to a file of a folder of our own, removed when the run ends.
const std::string& archivePath()
{
    static const CTempFolder folder;
    static const std::string path = folder / "input.vmz";
    return path;
}

void readAll(CFileSystem& fileSystem)
{
    for (const FileSystemRecord& entry : fileSystem.entries())
    {
        const RecordData data = fileSystem.readRecord(entry.name);
        if (data.bytes && data.bytes[data.size] != 0)
        {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* const file = std::fopen(archivePath().c_str(), "wb");
    if (file == nullptr)
    {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    for (const bool byView : {false, true})
    {
        CFileSystem fileSystem;
        fileSystem.mount(archivePath(), byView);
        readAll(fileSystem);
    }
    return 0;
}
