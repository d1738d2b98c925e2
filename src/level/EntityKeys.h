// The numbers an entity's keys hold ("origin" "0 0 24", "light" "300"), read the same in every
// locale. A number that is not finite or too large to mean anything makes its key read as absent,
// so nothing the level is built from holds one; checkEntityKeys says which keys those are.
#pragma once

#include "level/MapFile.h"

#include <optional>
#include <string_view>
#include <vector>

// An angle or any other number of a key beyond ±ENTITY_NUMBER_LIMIT means nothing to the engine:
// a billion degrees or a billion times a light's value is a slip of the keyboard. "origin" is a
// position and is bound by MAP_NUMBER_LIMIT, as the brushes are.
constexpr double ENTITY_NUMBER_LIMIT = 1.0e9;

// The numbers at the start of the key's value, white space before each, as the C library reads
// them in its own locale: "300abc" holds 300, "1,5" holds 1. Empty when the entity has no such
// key or when one of its numbers is not finite or beyond the key's limit.
std::vector<double> entityNumbers(const MapEntity& entity, std::string_view key);

// The first number of the key. An "angle" is reduced to 0 ≤ angle < 360 degrees.
std::optional<double> entityNumber(const MapEntity& entity, std::string_view key);

// The first three numbers of the key, as "origin" and "_color" hold them.
std::optional<Vector3d> entityVector(const MapEntity& entity, std::string_view key);

// A warning for each key of the map that the engine reads as a number and that entityNumbers
// reads as absent because of a number that is not finite or beyond the key's limit, located at
// the entity.
void checkEntityKeys(const MapFile& map, std::vector<MapMessage>& messages);
