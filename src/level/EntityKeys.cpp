// Entity values are read number by number with the level reader's own decimal reader, each going
// on where the last one ended, as strtod would in the C locale; each key the engine reads has a
// limit of its own.
#include "level/EntityKeys.h"

#include "level/Decimal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

constexpr double DEGREES_PER_TURN = 360.0;

// The keys the compiler reads as numbers.
constexpr std::array<std::string_view, 10> NUMBER_KEYS = {
    "origin", "angle", "light", "_light",     "_color",
    "color",  "wait",  "delay", "spawnflags", "_minlight"};

double limitOf(std::string_view key) {
    return key == "origin" ? MAP_NUMBER_LIMIT : ENTITY_NUMBER_LIMIT;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

struct KeyNumbers {
    std::vector<double> values;
    // Why the key reads as absent, or empty.
    std::string problem;
};

KeyNumbers readKey(std::string_view key, std::string_view text) {
    KeyNumbers read;
    const double limit = limitOf(key);
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && isSpace(text[at])) {
            at += 1;
        }
        const Decimal number = readDecimal(text.substr(at));
        if (number.kind == DecimalKind::None) {
            return read;
        }
        if (number.kind == DecimalKind::NotFinite) {
            read.problem = "is not a finite number";
        } else if (number.kind == DecimalKind::TooLarge || std::fabs(number.value) > limit) {
            read.problem = key == "origin" ? "is beyond the coordinate limit ±1000000"
                                           : "is beyond ±1000000000";
        }
        if (!read.problem.empty()) {
            read.problem = std::string(text.substr(at, number.length)) + " " + read.problem;
            read.values.clear();
            return read;
        }
        read.values.push_back(number.value);
        at += number.length;
    }
}

double reducedAngle(double degrees) {
    const double turned = std::fmod(degrees, DEGREES_PER_TURN);
    const double positive = turned < 0.0 ? turned + DEGREES_PER_TURN : turned;
    // A tiny negative angle rounds up to a whole turn; +0 also turns -0 into 0.
    return positive >= DEGREES_PER_TURN ? 0.0 : positive + 0.0;
}

} // namespace

std::vector<double> entityNumbers(const MapEntity& entity, std::string_view key) {
    const std::string* text = entity.value(key);
    return text ? readKey(key, *text).values : std::vector<double>{};
}

std::optional<double> entityNumber(const MapEntity& entity, std::string_view key) {
    const std::vector<double> numbers = entityNumbers(entity, key);
    if (numbers.empty()) {
        return std::nullopt;
    }
    return key == "angle" ? reducedAngle(numbers[0]) : numbers[0];
}

std::optional<Vector3d> entityVector(const MapEntity& entity, std::string_view key) {
    const std::vector<double> numbers = entityNumbers(entity, key);
    if (numbers.size() < 3) {
        return std::nullopt;
    }
    return Vector3d{numbers[0], numbers[1], numbers[2]};
}

void checkEntityKeys(const MapFile& map, std::vector<MapMessage>& messages) {
    for (const MapEntity& entity : map.entities) {
        for (const auto& [key, value] : entity.keys) {
            // Only the first pair of a key is read.
            if (std::find(NUMBER_KEYS.begin(), NUMBER_KEYS.end(), key) == NUMBER_KEYS.end() ||
                entity.value(key) != &value) {
                continue;
            }
            const KeyNumbers read = readKey(key, value);
            if (read.problem.empty()) {
                continue;
            }
            const std::string className =
                entity.className().empty() ? "entity" : std::string(entity.className());
            messages.push_back(mapMessage(MessageSeverity::Warning, map.name, entity.location,
                                          className + " \"" + key + "\": " + read.problem +
                                              "; the key is read as absent"));
        }
    }
}
