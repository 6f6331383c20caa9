/*
 * Builds the script link file in memory and writes it in one go. Labels come from a walk over the
 * draw list merged with the objects kept unloaded, curves from the editor's path and road lists.
 * The byte layout is a label count with its records, then a curve count with its curves, so the
 * counts must agree with what the loops append.
 */
#include "editor/LinkFileWriter.h"

#include "core/CEntity.h"
#include "platform/Files.h"
#include "vehicles/CCombatVehicle.h"

#include <cstring>
#include <strings.h>

namespace
{

void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// The text, then zero bytes up to the end of the field; at least one zero ends it.
void putName(std::vector<uint8_t>& out, const std::string& name)
{
    // A name of 5 characters is followed by 35 zeros, one of 39 or more by a single zero, so the
    // field is 40 bytes in each case.
    const size_t length = std::min(name.size(), LINK_NAME_FIELD - 1);
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
    out.insert(out.end(), LINK_NAME_FIELD - length, 0);
}

bool isMapWall(const LinkCurve& curve) { return strcasecmp(curve.name.c_str(), "mapwall") == 0; }

void putCurve(std::vector<uint8_t>& out, const LinkCurve& curve)
{
    putName(out, curve.name);
    appendPointSequence(out, curve.points);
}

} // namespace

bool hasObjectFileExtension(const CObjectHeader& object)
{
    // The last dot decides, and case does not matter. A name without a dot is not a placed object.
    const char* dot = std::strrchr(object.name(), '.');
    return dot != nullptr && strcasecmp(dot, ".MRM") != 0 && strcasecmp(dot, ".AIM") != 0;
}

std::vector<std::string> collectLinkLabels(CList<CObjectHeader>& drawList,
                                           const std::vector<CUnloadedObject>& unloaded)
{
    std::vector<std::string> labels;
    size_t next = 0;
    const auto addKeptUpTo = [&](size_t placed)
    {
        // Stops at the first entry that belongs further on, so the unloaded objects must be sorted
        // by their "after" count.
        for (; next < unloaded.size() && unloaded[next].after <= placed; ++next)
        {
            labels.push_back(unloaded[next].label);
        }
    };
    size_t placed = 0;
    for (CObjectHeader* object = drawList.first(); object != nullptr; object = drawList.next())
    {
        if (!hasObjectFileExtension(*object))
        {
            continue;
        }
        // The count before this object is passed, then raised. An unloaded object with "after" 2
        // thus comes behind the second placed object and before the third. Skipped objects and
        // driver labels do not count.
        addKeptUpTo(placed++);
        const bool isEntity = object->isKindOf(CEntity::TAG);
        // An object that is not an entity still gives an empty label, so the labels after it keep
        // their positions.
        labels.push_back(isEntity ? static_cast<CEntity*>(object)->getMissionName() : "");
        if (object->isKindOf(CCombatVehicle::TAG)) // the driver's label follows its vehicle's
        {
            labels.push_back(static_cast<CCombatVehicle*>(object)->getDriverLabel());
        }
    }
    // Adds what is left over, such as objects that stood behind the last placed one.
    addKeptUpTo(SIZE_MAX);
    return labels;
}

std::vector<uint8_t> buildLinkFile(const std::vector<std::string>& labels,
                                   const std::vector<LinkCurve>& paths,
                                   const std::vector<LinkCurve>& roads)
{
    std::vector<uint8_t> out;
    putU32(out, static_cast<uint32_t>(labels.size()));
    for (const std::string& label : labels)
    {
        // A label record is 48 bytes: the 40-byte name and two zero words. With three labels the
        // curve count therefore starts at byte 148.
        putName(out, label);
        putU32(out, 0);
        putU32(out, 0);
    }
    uint32_t curveCount = static_cast<uint32_t>(roads.size());
    // The count stands before the curves, so it is worked out first. It must leave out the same
    // paths as the writing loop below, or a reader would lose its place.
    for (const LinkCurve& path : paths)
    {
        curveCount += isMapWall(path) ? 0 : 1;
    }
    putU32(out, curveCount);
    for (const LinkCurve& path : paths)
    {
        if (!isMapWall(path))
        {
            putCurve(out, path);
        }
    }
    for (const LinkCurve& road : roads)
    {
        putCurve(out, road);
    }
    return out;
}

std::vector<LinkCurve> linkCurvesOf(const CurveList& curves)
{
    std::vector<LinkCurve> out;
    for (const std::unique_ptr<CEditCurve>& curve : curves)
    {
        LinkCurve link{curve->getName(), curve->linkPoints()};
        if (!link.points.empty())
        {
            out.push_back(std::move(link));
        }
    }
    return out;
}

bool writeLinkFile(const std::string& path,
                   const std::vector<std::string>& labels,
                   const std::vector<LinkCurve>& paths,
                   const std::vector<LinkCurve>& roads,
                   std::string& error)
{
    // The bytes are complete before the file is touched, so building them cannot leave a
    // half-written file.
    const std::vector<uint8_t> bytes = buildLinkFile(labels, paths, roads);
    return replaceFile(path, bytes.data(), bytes.size(), error);
}
