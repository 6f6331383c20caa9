#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The road types of "roadtype.txt", by index: display name, texture file name and lane count.
// A curve stores its type as an index; the mission file stores the texture name.
extern int32_t gRoadTypeCount;
extern std::vector<std::string> gRoadTypeNames;
extern std::vector<std::string> gRoadTypeTextures;
extern std::vector<int32_t> gRoadTypeLanes;

// Reads "roadtype.txt" from the working directory, replacing the tables; a missing file is
// reported and leaves them as they were. The count is the number of lines that read.
void loadRoadTypes();
// The same from the file's text, without a message.
void readRoadTypes(const std::string& text);

// The first type with exactly this texture name (case counts), or -1.
int32_t findRoadType(const char* textureName);

// Horizontal distance of two points given as x and z.
double distance2D(double x0, double z0, double x1, double z1);
