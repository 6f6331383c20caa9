#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// What a writer to a FILE* writes, as a string.
template <typename Write> std::string writtenText(Write write)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    write(file);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}
