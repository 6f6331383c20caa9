#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The script link file (".IXP") the editor writes beside a mission: the labels of its placed
// objects, then its paths with their points. Little-endian, names in 40-byte fields.
constexpr int32_t MAX_LINK_LABELS = 999;
constexpr int32_t MAX_LINK_PATHS = 1000;
constexpr size_t LINK_NAME_SIZE = 40;

struct LinkLabel
{
    std::string name;
    uint32_t first = 0;
    uint32_t second = 0;
};

struct LinkPath
{
    std::string name;
    std::vector<uint32_t> points; // x, y, z of each point, as the bits of 32-bit floats
};

// Read the label part, then (from where it ended) the path part; each logs what is wrong and
// answers false when the part cannot be used.
bool readLinkLabels(FILE* file, const std::string& linkName, std::vector<LinkLabel>& labels);
bool readLinkPaths(FILE* file, std::vector<LinkPath>& paths);

// The first label or path of the name, or none.
const LinkLabel* findLinkLabel(const std::vector<LinkLabel>& labels, const std::string& name);
const LinkPath* findLinkPath(const std::vector<LinkPath>& paths, const std::string& name);
