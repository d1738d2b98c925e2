// The spline data file: reading its numbers alike on every platform, its lines and splines, and
// the messages for a file that is missing or malformed.
#include "splines/SplineFile.h"

#include "files/Folder.h"
#include "files/LookedFor.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

namespace {

const char* const READ_ERROR = "Error reading from the spline data file";

// Numbers read as atof reads them in the C locale, by the engine's own code, so that every
// platform, in every locale, reads a file alike: leading white space, a sign, then a decimal or
// a hexadecimal ("0x") number with an optional point and exponent, or "inf", "infinity", "nan"
// or "nan(…)" in any case. Whatever follows is ignored, and no number at all reads as 0. A value
// too large for a double reads as an infinity, one too small as 0.

// Halfway between the largest float and the next power of two, 2^128: from here on a double
// rounds to an infinite float.
constexpr double FLOAT_ROUNDING_LIMIT = 0x1.ffffffp127;

// Past this, an exponent is as good as infinite.
constexpr long long EXPONENT_LIMIT = 1LL << 40;

// ---- Numbers ----

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// For a number out of a double's range (its text without sign and "0x"), whether it was too large
// rather than too small: the power of ten (of two for hexadecimal, whose digits are four each)
// of its first significant digit, plus its exponent. Out of range, that is far from 0 either way.
bool tooLarge(std::string_view number, bool hex) {
    std::size_t i = 0;
    long long integerDigits = 0;
    long long leadingZeros = 0;
    bool significant = false;
    for (; i < number.size() && isDigit(number[i], hex); ++i) {
        significant = significant || number[i] != '0';
        integerDigits += significant ? 1 : 0;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && isDigit(number[i], hex); ++i) {
            significant = significant || number[i] != '0';
            leadingZeros += significant ? 0 : 1;
        }
    }
    // What is left is the exponent: its letter, a sign and digits.
    long long exponent = 0;
    std::size_t j = i + 1;
    const bool negative = j < number.size() && number[j] == '-';
    if (j < number.size() && (number[j] == '-' || number[j] == '+')) {
        ++j;
    }
    for (; j < number.size() && isDigit(number[j], false); ++j) {
        exponent = std::min(exponent * 10 + (number[j] - '0'), EXPONENT_LIMIT);
    }
    const long long order = integerDigits > 0 ? integerDigits - 1 : -(leadingZeros + 1);
    return (hex ? order * 4 : order) + (negative ? -exponent : exponent) > 0;
}

double readNumber(const char* text) {
    const char* end = text + std::strlen(text);
    const char* p = text;
    while (p < end && isBlank(*p)) {
        ++p;
    }
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) {
        ++p;
    }
    bool hex = false;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // "0x" without a hexadecimal digit after it is the number 0 and some text.
        const bool digits =
            isDigit(p[2], true) || (p[2] == '.' && end - p > 3 && isDigit(p[3], true));
        if (!digits) {
            return 0.0;
        }
        hex = true;
        p += 2;
    }
    // from_chars takes a minus sign of its own, which after the one sign allowed is no number.
    if (p == end || *p == '-' || *p == '+') {
        return 0.0;
    }
    double value = 0.0;
    const auto [last, error] =
        std::from_chars(p, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (error == std::errc::invalid_argument) {
        value = 0.0;
    } else if (error == std::errc::result_out_of_range) {
        value = tooLarge({p, static_cast<std::size_t>(last - p)}, hex)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    }
    return negative ? -value : value;
}

// ---- Lines and splines ----

void showError(MessageBoxes& messages, const std::string& text) {
    messages.show(text, "Error", MessageIcon::Error);
}

// Why reading stopped inside a spline.
enum class SplineFault {
    None,
    EndOfFile,
    BadOrder,
    BadLastIndex,
    BadNumber,
};

// Reads the file one value at a time. After the first fault every further read gives 0 and
// reads nothing, so a spline can be read straight through and checked where it matters.
class SplineReader {
public:
    explicit SplineReader(std::FILE* file) : file(file) {}

    // The next line, or the next 32 characters of a longer one; false at the end of the file.
    // A carriage return before a line feed belongs to the line end, as in text mode.
    bool next() {
        if (fault != SplineFault::None) {
            return false;
        }
        int length = 0;
        while (length < SPLINE_LINE_LENGTH - 1) {
            int c = std::getc(file);
            if (c == EOF) {
                break;
            }
            if (c == '\r') {
                const int following = std::getc(file);
                if (following == '\n') {
                    c = '\n';
                } else if (following != EOF) {
                    std::ungetc(following, file);
                }
            }
            line[length++] = static_cast<char>(c);
            if (c == '\n') {
                break;
            }
        }
        line[length] = '\0';
        if (length == 0) {
            fault = SplineFault::EndOfFile;
            return false;
        }
        lineNumber += 1;
        return true;
    }

    // atoi: leading blanks skipped, trailing text ignored, no number reads as 0. Values beyond
    // the range of int saturate instead of overflowing.
    int integer() {
        if (!next()) {
            return 0;
        }
        const long value = std::strtol(line, nullptr, 10);
        if (value < INT_MIN) {
            return INT_MIN;
        }
        return value > INT_MAX ? INT_MAX : static_cast<int>(value);
    }

    // atof in the C locale, whatever locale the toolkit has set: "1.5" is one and a half
    // everywhere. Infinities, NaNs and values that round to no finite float are a fault: a
    // camera sent to such a position would never come back. A value a little above the largest
    // float that still rounds to it is good: the largest float's usual 9-digit text,
    // "3.40282347e+38", is one.
    float real() {
        if (!next()) {
            return 0.0f;
        }
        const double value = readNumber(line);
        if (!std::isfinite(value) || std::fabs(value) >= FLOAT_ROUNDING_LIMIT) {
            fault = SplineFault::BadNumber;
            return 0.0f;
        }
        const double largest = std::numeric_limits<float>::max();
        return static_cast<float>(std::clamp(value, -largest, largest));
    }

    bool ok() const { return fault == SplineFault::None; }
    SplineFault fail(SplineFault why) {
        fault = why;
        return fault;
    }

    SplineFault fault = SplineFault::None;
    // Number of the last line read, counting every piece of a split line.
    int lineNumber = 0;

private:
    std::FILE* file;
    char line[SPLINE_LINE_LENGTH] = {};
};

SplineFault readSpline(SplineReader& reader, Spline& spline) {
    spline.visible = reader.integer() != 0;
    spline.loop = reader.integer() != 0;
    spline.order = reader.integer();
    if (reader.ok() && (spline.order < 1 || spline.order > MAX_SPLINE_ORDER)) {
        return reader.fail(SplineFault::BadOrder);
    }
    spline.lastIndex = reader.integer();
    // Checked before any point is read: the points go into fixed storage.
    if (reader.ok() && (spline.lastIndex < 0 || spline.lastIndex >= MAX_CONTROL_POINTS)) {
        return reader.fail(SplineFault::BadLastIndex);
    }
    spline.resolution = reader.integer();
    spline.startTime = reader.real();
    spline.endTime = reader.real();
    for (float& component : spline.colour) {
        component = reader.real();
    }
    if (!reader.ok()) {
        return reader.fault;
    }
    for (int j = 0; j <= spline.lastIndex; ++j) {
        Vector& point = spline.controlPoints[j];
        point.x = reader.real();
        point.y = reader.real();
        point.z = reader.real();
    }
    if (!reader.ok()) {
        return reader.fault;
    }
    spline.windowStart = spline.startTime;
    spline.windowEnd = spline.endTime;
    return SplineFault::None;
}

std::string faultMessage(SplineFault fault, int lineNumber) {
    const std::string where = " on line " + std::to_string(lineNumber) + " of the spline data file";
    switch (fault) {
    case SplineFault::BadOrder:
        return "Bad spline order" + where + ": it must be 1 to " + std::to_string(MAX_SPLINE_ORDER);
    case SplineFault::BadLastIndex:
        return "Bad last control point index" + where + ": it must be 0 to " +
               std::to_string(MAX_CONTROL_POINTS - 1);
    case SplineFault::BadNumber:
        return "Bad number" + where;
    case SplineFault::EndOfFile:
    case SplineFault::None:
        break;
    }
    return READ_ERROR;
}

// Reads everything after the file has been opened; false when a message was shown.
bool readSplines(SplineState& state, SplineReader& reader, MessageBoxes& messages) {
    const int count = reader.integer();
    if (!reader.ok()) {
        showError(messages, READ_ERROR);
        return false;
    }
    if (count < 0 || count > MAX_SPLINE_COUNT) {
        showError(messages, "Bad spline count on line 1 of the spline data file: it must be 0 to " +
                                std::to_string(MAX_SPLINE_COUNT));
        return false;
    }

    // Records are reused by key and created only once a spline's lines are reached, so a count
    // larger than the file holds costs nothing beyond the splines actually there.
    int present = state.splineCount;
    int whole = 0;
    while (whole < count) {
        Spline* spline = state.splines.find(whole);
        if (spline == nullptr) {
            spline = &createSpline(state, whole);
            present = whole + 1;
        }
        if (readSpline(reader, *spline) != SplineFault::None) {
            break;
        }
        whole += 1;
    }
    for (int k = present - 1; k >= whole; --k) {
        deleteSpline(state, k);
    }

    state.splineCount = whole;
    state.cameraSpline = whole - 1;
    if (state.lookAtSpline >= whole) {
        state.lookAtSpline = whole - 1;
    }
    if (!reader.ok()) {
        showError(messages, faultMessage(reader.fault, reader.lineNumber));
        return false;
    }
    return true;
}

} // namespace

// ---- Loading ----

void loadSplines(SplineState& state, const std::string& splinePath, MessageBoxes& messages) {
    std::srand(static_cast<unsigned int>(std::time(nullptr)));
    readSplineFile(state, splinePath, messages);
}

bool readSplineFile(SplineState& state, const std::string& path, MessageBoxes& messages) {
    // Binary mode: the reader itself treats CR LF as a line end, the same on every platform.
    std::FILE* file = isFolder(path) ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        showError(messages, "Spline File didn't open" + lookedFor(path));
        return false;
    }
    SplineReader reader(file);
    const bool whole = readSplines(state, reader, messages);
    if (std::fclose(file) != 0) {
        showError(messages, "File didn't close");
    }
    return whole;
}
