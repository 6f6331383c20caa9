/*
 * Writes a mission's lights to text and reads them back, draws them, and finds the one around a
 * point. writeText and readText are a pair: the reader tries the keys in the order the writer
 * prints them, so a key added to one needs the same place in the other. Drawing and picking both
 * walk gLightObjects, which owns the lights, and take a light's place from the last row of its
 * transform and its reach from its radius.
 */
#include "editor/CLightObject.h"

#include "display/DebugDrawing.h"
#include "editor/CMissionCursor.h"
#include "editor/EditorGlobals.h"

std::vector<std::unique_ptr<CLightObject>> gLightObjects;

void CLightObject::writeText(FILE* file) const
{
    std::fprintf(file, "Light_Object_Header {\n\tTransform {\n");
    for (int row = 0; row < 4; ++row)
    {
        // Each semicolon must touch its number, as the reader skips white space before a number
        // but not before ';'.
        std::fprintf(file, "\t\t%f; %f; %f;\n", static_cast<double>(transform.m[row][0]),
                     static_cast<double>(transform.m[row][1]),
                     static_cast<double>(transform.m[row][2]));
    }
    std::fprintf(file, "\t}\n");
    std::fprintf(file, "\tLight_Red:\t%d\n\tLight_Green:\t%d\n\tLight_Blue:\t%d\n", red, green,
                 blue);
    std::fprintf(file, "\tLight_Radius:\t%lf\n\tLight_Distance:\t%lf\n", radius, distance);
    std::fprintf(file, "\tPrelight:\t%d\n}\n", prelight);
}

// light -> "Light_Object_Header" "{" "Transform" "{" row row row row "}" value* "}"
bool CLightObject::readText(CMissionCursor& in)
{
    const size_t start = in.position();
    // The rows are gathered here first, so a transform that breaks off midway leaves the light's
    // own unchanged.
    double rows[4][3] = {};
    bool read =
        in.match("Light_Object_Header") && in.match("{") && in.match("Transform") && in.match("{");
    for (int row = 0; read && row < 4; ++row)
    {
        for (int column = 0; read && column < 3; ++column)
        {
            read = in.readDouble(rows[row][column], "Transform", COORDINATE) && in.readChar(';');
        }
    }
    if (!read || !in.match("}"))
    {
        in.restore(start);
        return false;
    }
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            transform.m[row][column] = static_cast<float>(rows[row][column]);
        }
    }
    // The light keeps its colour numbers as read; it is drawn with their low 8 bits.
    in.keyDecimal("Light_Red:", red, ANY_INTEGER);
    in.keyDecimal("Light_Green:", green, ANY_INTEGER);
    in.keyDecimal("Light_Blue:", blue, ANY_INTEGER);
    if (in.match("Light_Radius:"))
    {
        in.readDouble(radius, "Light_Radius:", DISTANCE);
    }
    if (in.match("Light_Distance:"))
    {
        in.readDouble(distance, "Light_Distance:", DISTANCE);
    }
    int32_t flag = 0;
    // keyDecimal can pass the keyword and then find no number, so the position is kept to go back
    // to. Unlike the other values, a missing prelight becomes 0 rather than staying as it was.
    const size_t beforePrelight = in.position();
    if (in.keyDecimal("Prelight:", flag, ANY_INTEGER))
    {
        prelight = static_cast<uint8_t>(flag);
    }
    else
    {
        in.restore(beforePrelight);
        prelight = 0;
    }
    in.match("}");
    // The refusal belongs to the cursor, not to this block, so an earlier one also ends here. Only
    // the cursor goes back: the transform and values stored above stay changed.
    if (!in.refusal().empty())
    {
        in.restore(start); // a value out of range ends the lights
        return false;
    }
    return true;
}

void drawLightObjects(const CMatrix43& cameraMatrix, CCameraView& view)
{
    for (const std::unique_ptr<CLightObject>& light : gLightObjects)
    {
        // Red 300, green 255 and blue 0 give 0x402CFF00, since 300 & 0xFF is 44 (0x2C).
        const uint32_t colour = 0x40000000u | uint32_t(light->red & 0xFF) << 16 |
                                uint32_t(light->green & 0xFF) << 8 | uint32_t(light->blue & 0xFF);
        const CVector3 position = light->transform.row(3);
        const float radius = static_cast<float>(light->radius);
        if (gLightsAsCircles != 0)
        {
            drawDebugCircle(view, position, radius, colour);
        }
        else
        {
            drawDebugSphere(cameraMatrix, view, position, radius, 16, colour);
        }
    }
}

CLightObject* findLightAt(const CVector3& point)
{
    CLightObject* nearest = nullptr;
    float best = 1.0e10f;
    for (const std::unique_ptr<CLightObject>& light : gLightObjects)
    {
        const CVector3 position = light->transform.row(3);
        const float dx = point.x - position.x;
        const float dy = point.y - position.y;
        const float dz = point.z - position.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        const float reach = static_cast<float>(light->radius);
        // Squares are compared, so no root is needed. A point 3 from a light of radius 4 is inside
        // (16 >= 9); one 2 from a light of radius 1 is not (1 < 4), though nearer. The strict "<"
        // keeps the earlier of two equally near lights.
        if (reach * reach >= squared && squared < best)
        {
            best = squared;
            nearest = light.get();
        }
    }
    return nearest;
}
