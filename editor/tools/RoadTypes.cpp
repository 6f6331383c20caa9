/*
 * Holds the table of road types and fills it from a text that starts with a count, followed by one
 * entry per line. loadRoadTypes fetches the whole file and hands it to readRoadTypes, which
 * empties the tables and refills them through parseEntry until the count is met, the text ends or
 * a line fails. The three vectors run in parallel, so one index serves them all, and
 * gRoadTypeCount must match their length because findRoadType loops by it.
 */
#include "editor/tools/RoadTypes.h"

#include "editor/EditorGlobals.h"
#include "platform/CPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t gRoadTypeCount = 0;
std::vector<std::string> gRoadTypeNames;
std::vector<std::string> gRoadTypeTextures;
std::vector<int32_t> gRoadTypeLanes;

namespace
{

constexpr size_t MAX_LINE = 259;    // characters of an entry line
constexpr int32_t MAX_TYPES = 4096; // a larger announced count is taken as this many

// "name", "texture", lanes: the two quoted texts and the number after the next comma.
bool parseEntry(const std::string& line, std::string& name, std::string& texture, int32_t& lanes)
{
    // Each search starts behind the previous hit, and a miss is passed down the chain as npos, so
    // the single test of laneComma covers all six. In "Dirt", "dirt.tga", 2 the commas between the
    // parts are found, while one inside the quotes is skipped.
    const size_t nameOpen = line.find('"');
    const size_t nameClose =
        nameOpen == std::string::npos ? nameOpen : line.find('"', nameOpen + 1);
    const size_t comma = nameClose == std::string::npos ? nameClose : line.find(',', nameClose + 1);
    const size_t textureOpen = comma == std::string::npos ? comma : line.find('"', comma + 1);
    const size_t textureClose =
        textureOpen == std::string::npos ? textureOpen : line.find('"', textureOpen + 1);
    const size_t laneComma =
        textureClose == std::string::npos ? textureClose : line.find(',', textureClose + 1);
    if (laneComma == std::string::npos)
    {
        return false;
    }
    name = line.substr(nameOpen + 1, nameClose - nameOpen - 1);
    texture = line.substr(textureOpen + 1, textureClose - textureOpen - 1);
    // Reading stops at the first character that is no digit, such as a carriage return; a field
    // without a number gives 0 lanes.
    const long value = std::strtol(line.c_str() + laneComma + 1, nullptr, 10);
    lanes = static_cast<int32_t>(value);
    return true;
}

} // namespace

void readRoadTypes(const std::string& text)
{
    gRoadTypeCount = 0;
    gRoadTypeNames.clear();
    gRoadTypeTextures.clear();
    gRoadTypeLanes.clear();
    const char* begin = text.c_str();
    char* end = nullptr;
    const long announced = std::strtol(begin, &end, 10);
    // strtol leaves end at begin when it finds no number. The tables are already empty by then.
    if (end == begin)
    {
        return; // no count: no road types
    }
    size_t at = static_cast<size_t>(end - begin);
    while (at < text.size() && std::strchr(" \t\r\n\v\f", text[at]) != nullptr)
    {
        ++at;
    }
    const long wanted = std::clamp<long>(announced, 0, MAX_TYPES);
    while (static_cast<long>(gRoadTypeNames.size()) < wanted && at < text.size())
    {
        // A last line without a newline ends at the end of the text.
        const size_t lineEnd = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, std::min(lineEnd - at, MAX_LINE));
        // Advances by the full line, even if only its first 259 characters were kept, so the next
        // entry starts in the right place.
        at = lineEnd + 1;
        std::string name;
        std::string texture;
        int32_t lanes = 0;
        if (!parseEntry(line, name, texture, lanes))
        {
            // A blank or malformed line ends the list; entries read before it stay.
            break;
        }
        gRoadTypeNames.push_back(name);
        gRoadTypeTextures.push_back(texture);
        gRoadTypeLanes.push_back(lanes);
    }
    // Counts what was stored, not what was announced: 5 announced with a bad fourth line gives 3.
    gRoadTypeCount = static_cast<int32_t>(gRoadTypeNames.size());
}

void loadRoadTypes()
{
    FILE* file = std::fopen("roadtype.txt", "rb");
    if (file == nullptr)
    {
        showMessageBox("Could not find roadtype.txt.  This file is a listing of all valid road "
                       "types.",
                       "", MessageButtons::OK);
        return;
    }
    std::string text;
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        text.append(buffer, count);
    }
    std::fclose(file);
    readRoadTypes(text);
}

int32_t findRoadType(const char* textureName)
{
    for (int32_t i = 0; i < gRoadTypeCount; ++i)
    {
        if (gRoadTypeTextures[size_t(i)] == textureName)
        {
            return i;
        }
    }
    return -1;
}

double distance2D(double x0, double z0, double x1, double z1)
{
    return std::sqrt((x0 - x1) * (x0 - x1) + (z0 - z1) * (z0 - z1));
}
