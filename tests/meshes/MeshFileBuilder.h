/*
 * Builds one mesh file as two strings, so that a test can give the same content to a text reader
 * and to a binary reader. Calls chain, each returning the builder, and their order is the field
 * order of both forms. A value call writes one line of text and appends the packed bytes; a
 * separator touches the text alone.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

// Writes a mesh file in both forms at once, field group by field group, as the exporter lays
// them out: the text form with its type words and comments, the binary form packed.
class CMeshFileBuilder
{
  public:
    CMeshFileBuilder& longs(std::initializer_list<int32_t> values, const char* comment = "")
    {
        return numbers("long", values, 4, comment);
    }
    CMeshFileBuilder& words(std::initializer_list<int32_t> values, const char* comment = "")
    {
        return numbers("word", values, 2, comment);
    }
    CMeshFileBuilder& bytes(std::initializer_list<int32_t> values, const char* comment = "")
    {
        return numbers("byte", values, 1, comment);
    }
    CMeshFileBuilder& floats(std::initializer_list<float> values, const char* comment = "")
    {
        text += "\tfloat\t";
        const char* separator = "";
        for (const float value : values)
        {
            char number[64];
            std::snprintf(number, sizeof(number), "%s%6.6f", separator, value);
            text += number;
            separator = ",\t";
            binary.append(reinterpret_cast<const char*>(&value), sizeof(value));
        }
        return comment_(comment);
    }
    CMeshFileBuilder& string(const std::string& value, size_t width, const char* comment = "")
    {
        // The text pads the value with spaces to width, while the binary holds just its characters
        // and a null. The value must not be longer than width, because the subtraction is
        // unsigned.
        text += "\tstring\t\"" + value + std::string(width - value.size(), ' ') + "\"";
        binary += value;
        binary.push_back('\0');
        return comment_(comment);
    }
    CMeshFileBuilder& sep()
    {
        text += "\n";
        return *this;
    }

    std::string text;
    std::string binary;

  private:
    CMeshFileBuilder& numbers(const char* type,
                              std::initializer_list<int32_t> values,
                              size_t width,
                              const char* comment)
    {
        text += std::string("\t") + type + "\t";
        const char* separator = "";
        for (const int32_t value : values)
        {
            char number[32];
            // A word keeps its sign extension in the text: -1 shows as 0xffffffff but packs as ff
            // ff. A byte is cut to two digits, so 255 shows as 0xff.
            const uint32_t shown = width == 1 ? static_cast<uint8_t>(value) : value;
            std::snprintf(number, sizeof(number), width == 1 ? "%s0x%2.2x" : "%s0x%8.8x", separator,
                          shown);
            text += number;
            separator = ",\t";
            // Takes the low bytes of the value, which come first on a little-endian machine.
            binary.append(reinterpret_cast<const char*>(&value), width);
        }
        return comment_(comment);
    }
    CMeshFileBuilder& comment_(const char* comment)
    {
        text += std::string("\t\t\t\t") + comment + "\n";
        return *this;
    }
};
