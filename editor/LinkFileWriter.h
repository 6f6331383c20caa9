#pragma once

#include "core/CList.h"
#include "core/CVector3.h"
#include "editor/CUnloadedObject.h"
#include "editor/tools/CurveLists.h"

#include <cstdint>
#include <string>
#include <vector>

class CObjectHeader;

constexpr size_t LINK_NAME_FIELD = 40; // bytes of a name field: 39 characters and a zero

// A curve as the link file carries it: its name and the points a script may follow.
struct LinkCurve
{
    std::string name;
    std::vector<CVector3> points;
};

// True when the object's name has an extension other than ".MRM" (terrain) and ".AIM" (AI mesh):
// it is a placed object loaded from an object file.
bool hasObjectFileExtension(const CObjectHeader& object);

// The labels the placed objects of a draw list give, in list order: each its mission name; the
// objects kept unloaded give theirs in their places among them.
std::vector<std::string> collectLinkLabels(CList<CObjectHeader>& drawList,
                                           const std::vector<CUnloadedObject>& unloaded = {});

// The bytes of a script link file: the labels, then the paths not named "mapwall", then the
// roads. Names longer than 39 characters are cut.
std::vector<uint8_t> buildLinkFile(const std::vector<std::string>& labels,
                                   const std::vector<LinkCurve>& paths,
                                   const std::vector<LinkCurve>& roads);

// The curves of a list with the points the link file carries: the paths' stored points, the
// roads' sampled centre lines. Curves without points are left out.
std::vector<LinkCurve> linkCurvesOf(const CurveList& curves);

// Writes the link file whole or leaves the previous one; false, with the reason, when it cannot
// be written.
bool writeLinkFile(const std::string& path,
                   const std::vector<std::string>& labels,
                   const std::vector<LinkCurve>& paths,
                   const std::vector<LinkCurve>& roads,
                   std::string& error);
