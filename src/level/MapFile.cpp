// The .map reader: one pass over the text in memory, a hand-written scanner that tracks line and
// column, and a parser for the three levels of the format (entity, brush, face). A syntax error
// ends the read at once; a brush whose faces are wrong on their own is dropped when its closing
// brace is reached, and reading goes on with the next one.
#include "level/MapFile.h"

#include "level/Decimal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <system_error>
#include <tuple>

namespace {

// Below this sine of the angle between two edges the three points of a face are taken as
// collinear: a plane through them would turn with the last bit of a coordinate. Integer points
// an editor writes, even a hundred thousand units apart, stay far above it.
constexpr double COLLINEAR_SINE = 1.0e-9;
// Two faces of a brush are on the same plane when their unit normals agree to this step and
// their distances to this one, in map units.
constexpr double DUPLICATE_NORMAL_STEP = 1.0e-6;
constexpr double DUPLICATE_DISTANCE_STEP = 1.0e-3;

// The scanner's character classes, looked up per byte: the hot loops of the reader.
enum CharClass : unsigned char { SPACE = 1, ENDS_NUMBER = 2, STARTS_NUMBER = 4 };

constexpr std::array<unsigned char, 256> charClasses() {
    std::array<unsigned char, 256> classes{};
    for (const unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) {
        classes[c] = SPACE | ENDS_NUMBER;
    }
    // These end a number even without a space before them, as in "(0 0 0)".
    for (const unsigned char c : {'(', ')', '[', ']', '{', '}', '"'}) {
        classes[c] = ENDS_NUMBER;
    }
    for (const unsigned char c :
         {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-', '+', '.'}) {
        classes[c] = STARTS_NUMBER;
    }
    return classes;
}

constexpr std::array<unsigned char, 256> CHAR_CLASSES = charClasses();

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool is(char c, CharClass charClass) {
    return (CHAR_CLASSES[static_cast<unsigned char>(c)] & charClass) != 0;
}

// Whole numbers of up to this many digits are exact in a double and read without from_chars:
// nearly every coordinate an editor writes is one.
constexpr std::size_t FAST_DIGITS = 15;

// The token as a whole number of at most FAST_DIGITS digits, with an optional minus sign.
bool readWholeNumber(std::string_view token, double& value) {
    const bool negative = !token.empty() && token[0] == '-';
    const std::string_view digits = token.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > FAST_DIGITS) {
        return false;
    }
    long long whole = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        whole = whole * 10 + (c - '0');
    }
    value = negative ? -static_cast<double>(whole) : static_cast<double>(whole);
    return true;
}

struct FacePlane {
    Vector3d normal;
    double distance;
};

class MapReader {
public:
    MapReader(std::string_view text, const std::string& name, std::vector<MapMessage>& messages)
        : text(text), name(name), messages(messages) {}

    bool read(MapFile& map) {
        // Some editors start the file with a UTF-8 byte order mark; columns count after it.
        if (text.starts_with(BYTE_ORDER_MARK)) {
            pos = BYTE_ORDER_MARK.size();
            lineStart = pos;
        }
        skipSpace();
        while (pos < text.size()) {
            if (text[pos] != '{') {
                return fail(here(), "expected '{' to start an entity");
            }
            MapEntity& entity = map.entities.emplace_back();
            if (!readEntity(entity)) {
                return false;
            }
            skipSpace();
        }
        return true;
    }

private:
    MapLocation here() const { return {line, static_cast<int>(pos - lineStart + 1)}; }

    bool fail(MapLocation at, std::string_view what) {
        messages.push_back(mapMessage(MessageSeverity::Error, name, at, std::string(what)));
        return false;
    }

    void warn(MapLocation at, std::string_view what) {
        messages.push_back(mapMessage(MessageSeverity::Warning, name, at, std::string(what)));
    }

    // Skips white space and // comments, counting lines. A line ends with LF, CR LF or a CR
    // alone, as old Mac editors write it. The scanning loops work on a local position, which the
    // compiler keeps in a register.
    void skipSpace() {
        std::size_t at = pos;
        const std::size_t size = text.size();
        while (at < size) {
            const char c = text[at];
            if (c == '\n' || (c == '\r' && (at + 1 == size || text[at + 1] != '\n'))) {
                at += 1;
                line += 1;
                lineStart = at;
            } else if (is(c, SPACE)) {
                at += 1;
            } else if (c == '/' && at + 1 < size && text[at + 1] == '/') {
                at = std::min(text.find_first_of("\r\n", at), size);
            } else {
                break;
            }
        }
        pos = at;
    }

    // Moves past the characters that have none of these classes.
    void skipUntil(unsigned char classes) {
        std::size_t at = pos;
        const std::size_t size = text.size();
        while (at < size && (CHAR_CLASSES[static_cast<unsigned char>(text[at])] & classes) == 0) {
            at += 1;
        }
        pos = at;
    }

    // After white space: the next character is c, which is then taken.
    bool take(char c) {
        skipSpace();
        if (pos < text.size() && text[pos] == c) {
            pos += 1;
            return true;
        }
        return false;
    }

    bool expect(char c, const char* what) { return take(c) || fail(here(), what); }

    // A "quoted" string of one line; pos is on the opening quote.
    bool readQuoted(std::string& out) {
        const MapLocation start = here();
        const std::size_t end = text.find_first_of("\"\r\n", pos + 1);
        if (end == std::string_view::npos || text[end] != '"') {
            return fail(start, "unclosed quote");
        }
        out.assign(text.substr(pos + 1, end - pos - 1));
        pos = end + 1;
        return true;
    }

    bool readEntity(MapEntity& entity) {
        entity.location = here();
        pos += 1;
        for (;;) {
            skipSpace();
            if (pos >= text.size()) {
                return fail(entity.location, "unclosed brace");
            }
            const char c = text[pos];
            if (c == '}') {
                pos += 1;
                return true;
            }
            if (c == '{') {
                if (!readBrush(entity)) {
                    return false;
                }
                continue;
            }
            if (c == '(') {
                return fail(here(), "a face outside a brush: expected '{' before it");
            }
            if (c != '"') {
                return fail(here(), "expected a quoted key, '{' or '}'");
            }
            auto& pair = entity.keys.emplace_back();
            if (!readQuoted(pair.first)) {
                return false;
            }
            skipSpace();
            if (pos >= text.size() || text[pos] != '"') {
                return fail(here(), "expected a quoted value");
            }
            if (!readQuoted(pair.second)) {
                return false;
            }
        }
    }

    bool readBrush(MapEntity& entity) {
        MapBrush brush;
        brush.location = here();
        pos += 1;
        outOfRange = {};
        for (;;) {
            skipSpace();
            if (pos >= text.size()) {
                return fail(brush.location, "unclosed brace");
            }
            const char c = text[pos];
            if (c == '}') {
                pos += 1;
                keepBrush(entity, std::move(brush));
                return true;
            }
            if (c != '(') {
                const std::string_view word = text.substr(pos, 8);
                if (word.starts_with("brushDef") || word.starts_with("patchDef")) {
                    return fail(here(), "Quake 3 brushDef and patchDef are not supported");
                }
                return fail(here(), "expected '(' or '}'");
            }
            if (!readFace(brush.faces.emplace_back())) {
                return false;
            }
        }
    }

    // A number of the brush's geometry or texturing (limited) or one of the Quake 2 numbers,
    // which are bits and a value, not lengths (not limited). A limited number beyond
    // MAP_NUMBER_LIMIT, or too large for a double, drops the brush at its end.
    bool readNumber(double& value, bool limited = true) {
        skipSpace();
        const MapLocation start = here();
        const std::size_t first = pos;
        skipUntil(ENDS_NUMBER);
        const std::string_view token = text.substr(first, pos - first);
        if (readWholeNumber(token, value)) {
            noteLimit(value, limited, start);
            return true;
        }
        const Decimal decimal = readDecimal(token);
        if (decimal.kind == DecimalKind::None || decimal.length != token.size()) {
            return fail(start, "expected a number");
        }
        if (decimal.kind == DecimalKind::NotFinite) {
            return fail(start, "expected a finite number");
        }
        value = decimal.value;
        noteLimit(decimal.kind == DecimalKind::TooLarge ? HUGE_VAL : value, limited, start);
        return true;
    }

    void noteLimit(double value, bool limited, MapLocation start) {
        if (limited && std::fabs(value) > MAP_NUMBER_LIMIT && outOfRange.line == 0) {
            outOfRange = start;
        }
    }

    bool readNumbers(double* values, int count) {
        for (int i = 0; i < count; ++i) {
            if (!readNumber(values[i])) {
                return false;
            }
        }
        return true;
    }

    bool readPoint(Vector3d& point) {
        std::array<double, 3> xyz{};
        if (!expect('(', "expected '('") || !readNumbers(xyz.data(), 3) ||
            !expect(')', "expected ')'")) {
            return false;
        }
        point = {xyz[0], xyz[1], xyz[2]};
        return true;
    }

    // [ x y z offset ]
    bool readAxis(Vector3d& axis, double& offset) {
        std::array<double, 4> values{};
        if (!expect('[', "expected '['") || !readNumbers(values.data(), 4) ||
            !expect(']', "expected ']'")) {
            return false;
        }
        axis = {values[0], values[1], values[2]};
        offset = values[3];
        return true;
    }

    // Whatever runs up to the next white space, so that "*water1", "+0button" and "{fence" are
    // names like any other; or a quoted name, as editors write one with spaces.
    bool readTexture(std::string& texture) {
        skipSpace();
        const MapLocation start = here();
        if (pos < text.size() && text[pos] == '"') {
            if (!readQuoted(texture)) {
                return false;
            }
            return !texture.empty() || fail(start, "expected a texture name");
        }
        const std::size_t first = pos;
        skipUntil(SPACE);
        const std::string_view word = text.substr(first, pos - first);
        if (word.empty() || word.find_first_of("()[]}\"") == 0) {
            return fail(start, "expected a texture name");
        }
        texture.assign(word);
        return true;
    }

    bool readFace(MapFace& face) {
        face.location = here();
        if (!readPoint(face.points[0]) || !readPoint(face.points[1]) ||
            !readPoint(face.points[2]) || !readTexture(face.texture)) {
            return false;
        }
        skipSpace();
        if (pos < text.size() && text[pos] == '[') {
            face.valveAxes = true;
            if (!readAxis(face.uAxis, face.uOffset) || !readAxis(face.vAxis, face.vOffset)) {
                return false;
            }
        } else if (!readNumber(face.uOffset) || !readNumber(face.vOffset)) {
            return false;
        }
        if (!readNumber(face.rotation) || !readNumber(face.uScale) || !readNumber(face.vScale)) {
            return false;
        }
        face.uScale = face.uScale == 0.0 ? 1.0 : face.uScale;
        face.vScale = face.vScale == 0.0 ? 1.0 : face.vScale;
        // Quake 2 and 3 editors add content flags, surface flags and a value: read, then ignored.
        // Flags take high bits (detail is 134217728), so the coordinate limit is not theirs.
        skipSpace();
        if (pos < text.size() && is(text[pos], STARTS_NUMBER)) {
            const MapLocation start = here();
            std::array<double, 3> flags{};
            for (double& flag : flags) {
                skipSpace();
                if (pos >= text.size() || !is(text[pos], STARTS_NUMBER)) {
                    return fail(start, "a face takes none or three extra numbers");
                }
                if (!readNumber(flag, false)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Checks the brush whose closing brace was just read and keeps it, or drops it with a warning.
    void keepBrush(MapEntity& entity, MapBrush&& brush) {
        if (outOfRange.line != 0) {
            warn(outOfRange, "number outside -1000000 ... 1000000; the brush is skipped");
            return;
        }
        std::vector<FacePlane> planes;
        planes.reserve(brush.faces.size());
        for (const MapFace& face : brush.faces) {
            const Vector3d a = face.points[2] - face.points[0];
            const Vector3d b = face.points[1] - face.points[0];
            const Vector3d normal = cross(a, b);
            if (length(normal) <= COLLINEAR_SINE * length(a) * length(b) || normal == Vector3d{}) {
                warn(face.location, "face points are collinear; the brush is skipped");
                return;
            }
            const Vector3d unit = normalized(normal);
            planes.push_back({unit, dot(unit, face.points[0])});
        }
        dropDuplicatePlanes(brush, planes);
        if (brush.faces.size() < 4) {
            warn(brush.location, "brush has fewer than four faces; the brush is skipped");
            return;
        }
        entity.brushes.push_back(std::move(brush));
    }

    // A second face on the plane of an earlier one adds nothing to the solid and would give the
    // compiler a face clipped away by its twin: it is dropped. Planes are compared by rounded
    // keys after a sort, so a brush of any number of faces costs n log n.
    void dropDuplicatePlanes(MapBrush& brush, const std::vector<FacePlane>& planes) {
        using Key = std::tuple<long long, long long, long long, long long, std::size_t>;
        std::vector<Key> keys;
        keys.reserve(planes.size());
        for (std::size_t i = 0; i < planes.size(); ++i) {
            const Vector3d& n = planes[i].normal;
            keys.emplace_back(std::llround(n.x / DUPLICATE_NORMAL_STEP),
                              std::llround(n.y / DUPLICATE_NORMAL_STEP),
                              std::llround(n.z / DUPLICATE_NORMAL_STEP),
                              std::llround(planes[i].distance / DUPLICATE_DISTANCE_STEP), i);
        }
        std::sort(keys.begin(), keys.end());
        std::vector<bool> duplicate(planes.size(), false);
        for (std::size_t k = 1; k < keys.size(); ++k) {
            const auto samePlane = [](const Key& p, const Key& q) {
                return std::get<0>(p) == std::get<0>(q) && std::get<1>(p) == std::get<1>(q) &&
                       std::get<2>(p) == std::get<2>(q) && std::get<3>(p) == std::get<3>(q);
            };
            if (samePlane(keys[k - 1], keys[k])) {
                duplicate[std::get<4>(keys[k])] = true;
            }
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < brush.faces.size(); ++i) {
            if (duplicate[i]) {
                warn(brush.faces[i].location, "face on the plane of another; the face is skipped");
                continue;
            }
            if (kept != i) {
                brush.faces[kept] = std::move(brush.faces[i]);
            }
            kept += 1;
        }
        brush.faces.resize(kept);
    }

    std::string_view text;
    const std::string& name;
    std::vector<MapMessage>& messages;
    std::size_t pos = 0;
    int line = 1;
    std::size_t lineStart = 0;
    // The first number of the current brush beyond MAP_NUMBER_LIMIT; line 0 while there is none.
    MapLocation outOfRange;
};

// A name that would not read back as one word is written quoted.
void writeTexture(std::string& out, const std::string& texture) {
    const bool plain =
        !texture.empty() && texture.find_first_of("()[]}\"") != 0 && !texture.starts_with("//") &&
        std::none_of(texture.begin(), texture.end(), [](char c) { return is(c, SPACE); });
    if (plain) {
        out += texture;
        return;
    }
    out += '"';
    out += texture;
    out += '"';
}

void writeNumber(std::string& out, double value) {
    std::array<char, 32> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), result.ptr);
}

void writeNumbers(std::string& out, std::initializer_list<double> values) {
    for (const double value : values) {
        out += ' ';
        writeNumber(out, value);
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool readWholeFile(const std::string& path, std::string& text, std::string& problem) {
    std::error_code failure;
    if (std::filesystem::is_directory(path, failure)) {
        problem = "is a directory, not a map file";
        return false;
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        problem = "cannot open the file (" + std::generic_category().message(errno) + ")";
        return false;
    }
    std::array<char, 1 << 16> chunk{};
    for (;;) {
        const std::size_t count = std::fread(chunk.data(), 1, chunk.size(), file.get());
        text.append(chunk.data(), count);
        if (count < chunk.size()) {
            break;
        }
    }
    if (std::ferror(file.get()) != 0) {
        problem = "cannot read the file";
        return false;
    }
    return true;
}

} // namespace

MapMessage mapMessage(MessageSeverity severity, const std::string& file, MapLocation at,
                      std::string text) {
    return {severity, file, at.line, at.column, std::move(text)};
}

std::string formatMessage(const MapMessage& message) {
    std::string out = message.file;
    if (message.line > 0) {
        out += ":" + std::to_string(message.line);
        if (message.column > 0) {
            out += ":" + std::to_string(message.column);
        }
    }
    out += message.isError() ? ": error: " : ": warning: ";
    return out + message.text;
}

const std::string* MapEntity::value(std::string_view key) const {
    for (const auto& [k, v] : keys) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

std::string_view MapEntity::className() const {
    const std::string* name = value("classname");
    return name != nullptr ? std::string_view(*name) : std::string_view();
}

bool readMapFile(const std::string& path, MapFile& map, std::vector<MapMessage>& messages) {
    std::string text;
    std::string problem;
    if (!readWholeFile(path, text, problem)) {
        map = MapFile{path, {}};
        messages.push_back(mapMessage(MessageSeverity::Error, path, {}, problem));
        return false;
    }
    return parseMap(text, path, map, messages);
}

bool parseMap(std::string_view text, const std::string& name, MapFile& map,
              std::vector<MapMessage>& messages) {
    map = MapFile{name, {}};
    // Lines and columns are ints.
    if (text.size() >= static_cast<std::size_t>(INT_MAX)) {
        messages.push_back(mapMessage(MessageSeverity::Error, name, {}, "the file is too large"));
        return false;
    }
    MapReader reader(text, name, messages);
    if (!reader.read(map)) {
        map.entities.clear();
        return false;
    }
    return true;
}

MapBrush boxBrush(const Vector3d& mins, const Vector3d& maxs, const std::string& texture,
                  bool valveAxes) {
    struct Side {
        Vector3d points[3];
        Vector3d uAxis;
        Vector3d vAxis;
    };
    const Vector3d& a = mins;
    const Vector3d& b = maxs;
    const Vector3d x(1, 0, 0);
    const Vector3d y(0, 1, 0);
    const Vector3d z(0, 0, 1);
    // Written out rather than negated, which would write "-0" for the zeros.
    const Vector3d minusY(0, -1, 0);
    const Vector3d minusZ(0, 0, -1);
    // -x, -y, -z through mins, then +z, +y, +x through maxs.
    const Side sides[] = {
        {{a, a + y, a + z}, y, minusZ}, {{a, a + z, a + x}, x, minusZ},
        {{a, a + x, a + y}, x, minusY}, {{b, b + y, b + x}, x, minusY},
        {{b, b + x, b + z}, x, minusZ}, {{b, b + z, b + y}, y, minusZ},
    };
    MapBrush brush;
    for (const Side& side : sides) {
        MapFace& face = brush.faces.emplace_back();
        std::copy(std::begin(side.points), std::end(side.points), face.points);
        face.texture = texture;
        if (valveAxes) {
            face.valveAxes = true;
            face.uAxis = side.uAxis;
            face.vAxis = side.vAxis;
        }
    }
    return brush;
}

std::string writeMap(const MapFile& map) {
    std::string out;
    for (const MapEntity& entity : map.entities) {
        out += "{\n";
        for (const auto& [key, value] : entity.keys) {
            out += '"' + key + "\" \"" + value + "\"\n";
        }
        for (const MapBrush& brush : entity.brushes) {
            out += "{\n";
            for (const MapFace& face : brush.faces) {
                for (const Vector3d& p : face.points) {
                    out += '(';
                    writeNumbers(out, {p.x, p.y, p.z});
                    out += " ) ";
                }
                writeTexture(out, face.texture);
                if (face.valveAxes) {
                    out += " [";
                    writeNumbers(out, {face.uAxis.x, face.uAxis.y, face.uAxis.z, face.uOffset});
                    out += " ] [";
                    writeNumbers(out, {face.vAxis.x, face.vAxis.y, face.vAxis.z, face.vOffset});
                    out += " ]";
                } else {
                    writeNumbers(out, {face.uOffset, face.vOffset});
                }
                writeNumbers(out, {face.rotation, face.uScale, face.vScale});
                out += '\n';
            }
            out += "}\n";
        }
        out += "}\n";
    }
    return out;
}
