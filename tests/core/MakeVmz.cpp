// make_vmz ARCHIVE FILE...: writes a resource archive holding the files under their own names
// (the part after the last '/'), in the order given.
#include "tests/support/VmzWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>

// Every input is read and the archive built in memory before anything is written, so an unreadable
// input leaves an existing archive as it was.
int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: make_vmz ARCHIVE FILE...\n");
        return 2;
    }
    std::vector<VmzEntry> entries;
    for (int i = 2; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "make_vmz: cannot read %s\n", argv[i]);
            return 1;
        }
        const std::string path = argv[i];
        // Without a slash, find_last_of gives npos, and adding 1 wraps it to 0, so the whole path
        // is the name.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        if (name.size() > 15)
        {
            std::fprintf(stderr, "make_vmz: %s: names hold at most 15 characters\n", argv[i]);
            return 1;
        }
        entries.push_back({name, std::string(std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>())});
    }
    const std::string archive = buildVmz(entries);
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::ofstream out(temporary, std::ios::binary);
    out << archive;
    out.close();
    // The close comes first because it flushes, and a failed flush shows only in the stream's
    // state. The rename then puts a complete archive in place.
    if (!out || std::rename(temporary.c_str(), argv[1]) != 0)
    {
        std::fprintf(stderr, "make_vmz: cannot write %s\n", argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
