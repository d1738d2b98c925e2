/*
 * Reads one input with the level reader from memory and then through a file, and holds both
 * readings to the same promises. The parse from memory comes first, since its result, map and
 * messages are what the later steps compare with. Its messages are checked against the line
 * lengths of the input, its map face by face and key by key. The map is written out even after a
 * failed read, and the reading from the file must give that same text. Only a good read goes on to
 * have its written text parsed once more.
 */
#include "Feed.h"
#include "FeedCheck.h"
#include "MemoryFile.h"

#include "level/EntityKeys.h"
#include "level/MapFile.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Two readings are compared through these formatted texts, so a difference in place or wording
// counts as well as one in number or order.
std::vector<std::string> texts(const std::vector<MapMessage>& messages) {
    std::vector<std::string> out;
    for (const MapMessage& message : messages) {
        out.push_back(formatMessage(message));
    }
    return out;
}

// Reads the number that starts at pos and the ':' after it.
bool readField(std::string_view text, std::size_t& pos, long long& value) {
    const char* const end = text.data() + text.size();
    // A minus sign is accepted here, so a negative number passes and is left to the range check in
    // locatedInside. A number too large for long long fails. The test for end has to come before
    // stop is read, and pos moves only on success.
    const auto [stop, failure] = std::from_chars(text.data() + pos, end, value);
    if (failure != std::errc{} || stop == end || *stop != ':') {
        return false;
    }
    pos = static_cast<std::size_t>(stop - text.data()) + 1;
    return true;
}

// "<name>:<line>:<column>: <text>" with the place inside the input: the line exists and the
// column is on it or just past its end.
bool locatedInside(const std::string& message, const std::string& name,
                   const std::vector<std::size_t>& lineLengths) {
    // The name is matched whole instead of searching for the first ':', because a path may hold
    // colons itself.
    if (message.compare(0, name.size() + 1, name + ":") != 0) {
        return false;
    }
    std::size_t pos = name.size() + 1;
    long long line = 0;
    long long column = 0;
    // For the name "a.map" and the message "a.map:3:7: text", pos goes from 6 to 8 to 10, where
    // the blank must be, and at least one character has to follow it.
    if (!readField(message, pos, line) || !readField(message, pos, column) ||
        message.compare(pos, 1, " ") != 0 || message.size() <= pos + 1) {
        return false;
    }
    // The line is checked against the list before it is used as an index. A line of 5 bytes allows
    // the columns 1 to 6.
    return line >= 1 && line <= static_cast<long long>(lineLengths.size()) && column >= 1 &&
           column <= static_cast<long long>(lineLengths[line - 1]) + 1;
}

// Lines end with LF, CR LF or a lone CR.
std::vector<std::size_t> lineLengths(std::string_view text) {
    std::vector<std::size_t> lengths;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            // The rest after the last line end counts as a line even when it is empty:
            // "ab\r\ncd\n" gives 2, 2, 0, and an empty input gives one line of length 0, so that
            // 1:1 is a place in it.
            lengths.push_back(text.size() - start);
            return lengths;
        }
        lengths.push_back(end - start);
        // CR LF has to be skipped as a pair, or its LF would count as a line of its own and shift
        // every later line number.
        start = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    }
}

void checkMessages(bool read, const std::vector<MapMessage>& messages, const std::string& name,
                   std::string_view text) {
    const std::vector<std::size_t> lengths = lineLengths(text);
    std::size_t errors = 0;
    for (const MapMessage& message : messages) {
        errors += message.isError() ? 1 : 0;
        feedCheck(locatedInside(formatMessage(message), name, lengths),
                  "every message names the file and a place inside it");
    }
    feedCheck(errors == (read ? 0u : 1u), "a failed read gives one error, a good one none");
    // After a failed read the check above has already made sure of one error, so the list is not
    // empty when back() is called.
    feedCheck(read || messages.back().isError(), "the error is the last message");
}

bool withinLimit(double value) {
    return std::isfinite(value) && std::fabs(value) <= MAP_NUMBER_LIMIT;
}

bool withinLimit(const Vector3d& v) {
    return withinLimit(v.x) && withinLimit(v.y) && withinLimit(v.z);
}

void checkFace(const MapFace& face) {
    for (const Vector3d& point : face.points) {
        feedCheck(withinLimit(point), "every point read is finite and within the limit");
    }
    // The cross product is exactly zero when two of the points coincide or all three lie on one
    // line, as (0,0,0), (1,0,0), (2,0,0) do. No tolerance is applied, so a very thin triangle
    // passes.
    feedCheck(cross(face.points[2] - face.points[0], face.points[1] - face.points[0]) != Vector3d{},
              "the points of every face read span a plane");
    feedCheck(withinLimit(face.uAxis) && withinLimit(face.vAxis) && withinLimit(face.uOffset) &&
                  withinLimit(face.vOffset) && withinLimit(face.rotation) &&
                  withinLimit(face.uScale) && withinLimit(face.vScale),
              "every texture number read is finite and within the limit");
    feedCheck(face.uScale != 0.0 && face.vScale != 0.0, "no scale read is 0");
    feedCheck(face.valveAxes || (face.uAxis == Vector3d{} && face.vAxis == Vector3d{}),
              "standard faces carry no axes");
    // A bare name holds no white space, a quoted one no quote.
    const bool spaced = face.texture.find_first_of(" \t\v\f") != std::string::npos;
    // Neither form of name could hold both white space and a quote: a"b can stand bare and my
    // floor can be quoted, but my "floor fits neither.
    feedCheck(!face.texture.empty() && face.texture.find_first_of("\n\r") == std::string::npos &&
                  !(spaced && face.texture.find('"') != std::string::npos),
              "every texture name is a word or a quoted name of one line");
}

// The numbers of every key, as the compiler reads them, are finite and within their limit.
void checkEntityNumbers(const MapEntity& entity) {
    for (const auto& pair : entity.keys) {
        // An origin is a place in the map and gets the same limit as the points of faces.
        const double limit = pair.first == "origin" ? MAP_NUMBER_LIMIT : ENTITY_NUMBER_LIMIT;
        for (const double value : entityNumbers(entity, pair.first)) {
            feedCheck(std::isfinite(value) && std::fabs(value) <= limit,
                      "every entity number read is finite and within its limit");
        }
    }
    if (const std::optional<double> angle = entityNumber(entity, "angle")) {
        feedCheck(*angle >= 0.0 && *angle < 360.0, "an angle is read as 0 ... 360 degrees");
    }
}

void checkMap(const MapFile& map) {
    for (const MapEntity& entity : map.entities) {
        checkEntityNumbers(entity);
        for (const MapBrush& brush : entity.brushes) {
            // Four planes are the fewest that can enclose a volume.
            feedCheck(brush.faces.size() >= 4, "every brush read has four faces or more");
            for (const MapFace& face : brush.faces) {
                checkFace(face);
            }
        }
    }
}

} // namespace

void feedMap(const std::uint8_t* bytes, std::size_t size) {
    static MemoryFile file("fuzz-map");
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    // The path also names the text parsed from memory, so that the messages of both readings can
    // match to the letter. The file itself does not hold this input until the write below.
    const std::string& name = file.path();

    MapFile map;
    std::vector<MapMessage> messages;
    const bool read = parseMap(text, name, map, messages);
    checkMessages(read, messages, name, text);
    feedCheck(read || map.entities.empty(), "a failed read leaves no entity");
    feedCheck(map.name == name, "the map is named as its messages name it");
    checkMap(map);
    // The warnings about keys get a list of their own, because messages is compared later with
    // what the reading from the file gives.
    std::vector<MapMessage> keyMessages;
    checkEntityKeys(map, keyMessages);
    for (const MapMessage& message : keyMessages) {
        feedCheck(!message.isError() &&
                      locatedInside(formatMessage(message), name, lineLengths(text)),
                  "every key warning names the file and a place inside it");
    }
    const std::string written = writeMap(map);

    file.write(bytes, size);
    MapFile fromFile;
    std::vector<MapMessage> fileMessages;
    // The read has to stand first in this condition, as it fills the map and messages that the
    // other two parts compare.
    feedCheck(readMapFile(name, fromFile, fileMessages) == read &&
                  texts(fileMessages) == texts(messages) && writeMap(fromFile) == written,
              "the file reads as its text in memory");

    if (read) {
        MapFile again;
        std::vector<MapMessage> againMessages;
        // The first reading may have given warnings, but its written form must give none. The maps
        // are compared by their text, so every number has to be written in a form that reads back
        // to the same digits.
        feedCheck(parseMap(written, name, again, againMessages) && againMessages.empty() &&
                      writeMap(again) == written,
                  "a map written out reads back the same, with no message");
    }
}
