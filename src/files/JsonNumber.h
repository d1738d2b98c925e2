// Numbers in the JSON the programs write: the shortest text that reads back as the same float,
// the same in every locale. JSON has no infinity and no NaN; such a value is written as null, so
// that the document stays JSON and a reader sees that the value is missing.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

inline void appendJsonNumber(std::string& text, float value) {
    if (!std::isfinite(value)) {
        text += "null";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}
