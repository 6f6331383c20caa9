// Writes the sample scene's pictures: make_sample_pictures FOLDER
#include "tests/exporter/SamplePictures.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_sample_pictures FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    for (const auto& [name, bytes] :
         {std::pair{"crate.pic", cratePic()}, {"glass.pic", glassPic()}})
    {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
            return 1;
        }
    }
    return 0;
}
