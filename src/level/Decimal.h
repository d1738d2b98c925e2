// Decimal numbers as level files write them, read the same whatever locale the program runs in:
// the C library's conversions follow the locale, and the desktop program takes the user's, in
// which "0.5" may read as 0.
#pragma once

#include <cstddef>
#include <string_view>

enum class DecimalKind {
    // No number at the start of the text.
    None,
    // A finite double; one too small for a double is 0 with its sign, as the C library reads it.
    Finite,
    // Beyond the largest double.
    TooLarge,
    // "inf", "infinity" or "nan", in any case.
    NotFinite,
};

struct Decimal {
    DecimalKind kind = DecimalKind::None;
    // Set for Finite only.
    double value = 0.0;
    // The characters the number takes; 0 for None.
    std::size_t length = 0;
};

// The number at the start of text: an optional sign, digits with an optional point, an optional
// exponent. Nothing before it is skipped.
Decimal readDecimal(std::string_view text);
