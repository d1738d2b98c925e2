// from_chars does the reading, in no locale; what is left here is the sign it does not take and
// telling a value too small for a double from one too large, which it reports alike.
#include "level/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// An exponent is added up only this far: past it the number is out of range either way.
constexpr long EXPONENT_CAP = 100000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The power of ten of the number's first significant digit, plus one: positive for a number of
// one or more, zero or below for a fraction. Only its sign is used, and out of range it is far
// from zero.
long decimalOrder(std::string_view number) {
    std::size_t at = 0;
    if (at < number.size() && (number[at] == '-' || number[at] == '+')) {
        at += 1;
    }
    long order = 0;
    bool significant = false;
    for (; at < number.size() && isDigit(number[at]); ++at) {
        significant = significant || number[at] != '0';
        order += significant && order < EXPONENT_CAP ? 1 : 0;
    }
    if (at < number.size() && number[at] == '.') {
        for (at += 1; at < number.size() && isDigit(number[at]); ++at) {
            if (significant) {
                continue;
            }
            significant = number[at] != '0';
            order -= !significant && order > -EXPONENT_CAP ? 1 : 0;
        }
    }
    if (at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
        at += 1;
        const bool negative = at < number.size() && number[at] == '-';
        if (at < number.size() && (number[at] == '-' || number[at] == '+')) {
            at += 1;
        }
        long exponent = 0;
        for (; at < number.size() && isDigit(number[at]); ++at) {
            exponent = std::min(exponent * 10 + (number[at] - '0'), EXPONENT_CAP);
        }
        order += negative ? -exponent : exponent;
    }
    return order;
}

} // namespace

Decimal readDecimal(std::string_view text) {
    // from_chars takes a minus sign only; a plus is skipped, but not before another sign.
    std::size_t sign = 0;
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') {
        sign = 1;
    }
    const char* const first = text.data() + sign;
    double value = 0.0;
    const auto [stop, failure] = std::from_chars(first, text.data() + text.size(), value);
    if (failure == std::errc::invalid_argument) {
        return {};
    }
    const std::size_t length = static_cast<std::size_t>(stop - text.data());
    if (failure == std::errc::result_out_of_range) {
        const std::string_view number = text.substr(0, length);
        if (decimalOrder(number) > 0) {
            return {DecimalKind::TooLarge, 0.0, length};
        }
        return {DecimalKind::Finite, number.find('-') == 0 ? -0.0 : 0.0, length};
    }
    if (!std::isfinite(value)) {
        return {DecimalKind::NotFinite, 0.0, length};
    }
    return {DecimalKind::Finite, value, length};
}
