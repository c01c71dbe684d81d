#pragma once

#include <cstdio>
#include <string>

// printf's formatting into a short string, for a figure in a table.
template <typename... Values>
std::string Format(const char* format, Values... values)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, values...);
    return text;
}
