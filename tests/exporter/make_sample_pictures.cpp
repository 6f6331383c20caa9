// Writes the sample scene's pictures, and the vehicles' material pictures into FOLDER/scenes:
// make_sample_pictures FOLDER
#include "tests/exporter/SamplePictures.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A failed open leaves the stream in a failed state and the write then does nothing, so the one
// test after it covers both. Folders are not created.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The material colours of the sample car, its wheels and the bunker.
const struct
{
    // File name without the ".pic" that main adds.
    const char* name;
    uint8_t red, green, blue;
} VEHICLE_PICTURES[] = {
    {"dartpnt", 191, 31, 26}, {"dartgls", 51, 77, 115},   {"dartdrk", 38, 38, 38},
    {"dartrub", 26, 26, 26},  {"darthub", 179, 179, 184}, {"pbconc", 140, 140, 128},
    {"pbsteel", 89, 97, 102},
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_sample_pictures FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    // The first std::pair fixes the element type, which lets the plain braces of the second
    // convert to it.
    for (const auto& [name, bytes] :
         {std::pair{"crate.pic", cratePic()}, {"glass.pic", glassPic()}})
    {
        // The first failure ends the run with code 1; files already written stay.
        if (!writeFile(folder + "/" + name, bytes))
        {
            return 1;
        }
    }
    for (const auto& picture : VEHICLE_PICTURES)
    {
        // The "scenes" folder must already exist inside FOLDER, or the first of these writes
        // fails.
        if (!writeFile(folder + "/scenes/" + picture.name + ".pic",
                       materialPic(picture.red, picture.green, picture.blue)))
        {
            return 1;
        }
    }
    return 0;
}
