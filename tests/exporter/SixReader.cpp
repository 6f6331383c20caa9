/*
 * Turns the text form into bytes line by line: a line is cut into tokens, a type word sets how the
 * tokens after it are packed, and the bytes go to one output vector. The type starts over as NONE
 * on each line, so a value depends only on the type words before it on its own line. Tokens met
 * while no type is set add nothing.
 */
#include "tests/exporter/SixReader.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

std::vector<uint8_t> sixToBinary(const std::string& text)
{
    enum Type
    {
        NONE,
        BYTE,
        WORD,
        LONG,
        FLOAT,
        STRING
    };
    std::vector<uint8_t> out;
    // Writes the low byte first whatever the byte order of the host: put(0x1234, 2) adds 34, then
    // 12.
    const auto put = [&](uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
        {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        Type type = NONE;
        bool stringOpen = false;
        size_t at = 0;
        while (at < line.size())
        {
            const size_t from = line.find_first_not_of(" \t\r\n,\"", at);
            if (from == std::string::npos)
            {
                break;
            }
            const size_t to = line.find_first_of(" \t\r\n,\"", from);
            const std::string token = line.substr(from, to == std::string::npos ? to : to - from);
            at = to == std::string::npos ? line.size() : to;
            if (token[0] == ';')
            {
                break;
            }
            // The order must match Type from BYTE on, because index w becomes Type w + 1: "long"
            // at index 2 gives LONG, which is 3.
            const char* words[] = {"byte", "word", "long", "float", "string"};
            bool isType = false;
            for (int w = 0; w < 5; ++w)
            {
                if (strcasecmp(token.c_str(), words[w]) == 0)
                {
                    type = static_cast<Type>(w + 1);
                    stringOpen = type == STRING;
                    isType = true;
                }
            }
            if (isType)
            {
                continue;
            }
            // Integers keep their low bits, whatever their size.
            const auto bits = static_cast<uint32_t>(std::strtoull(token.c_str(), nullptr, 16));
            float number = 0.0f;
            uint32_t raw = 0;
            switch (type)
            {
            case BYTE:
                put(bits, 1);
                break;
            case WORD:
                put(bits, 2);
                break;
            case LONG:
                put(bits, 4);
                break;
            case FLOAT:
                // Floats are read as decimal text, unlike the hexadecimal integers: 1.0 has the
                // bits 0x3F800000 and is stored as 00 00 80 3F.
                number = std::strtof(token.c_str(), nullptr);
                std::memcpy(&raw, &number, sizeof(number));
                put(raw, 4);
                break;
            case STRING:
                out.insert(out.end(), token.begin(), token.end());
                out.push_back(0);
                stringOpen = false;
                type = NONE;
                break;
            case NONE:
                break;
            }
        }
        // Quotes are separators, so an empty quoted string yields no token at all; it still needs
        // its closing zero byte.
        if (stringOpen)
        {
            out.push_back(0);
        }
    }
    return out;
}
