/*
 * Feeds map text to the reader and checks what comes back: the entities, their keys, brushes and
 * faces, and the warnings and errors with their places. Most tests go through parse(), which
 * gathers the outputs of parseMap in a Read, and texts(), which renders the messages so that a
 * whole list is compared at once. Map text is either spelled out, where lines and columns matter,
 * or made by box() and room() with the program's own boxBrush and writeMap, so these tests lean on
 * the writer as well. The MapFileOnDisk tests do the same through real files in a temporary
 * folder. The last two tests build messages or read them field by field.
 */
#include "level/MapFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The outputs of one read kept together. A new Read starts with no messages, so what a test finds
// there came from that read alone.
struct Read {
    bool ok = false;
    MapFile map;
    std::vector<MapMessage> messages;
};

// Reads under the name "test.map", which is why expected messages begin with "test.map:" wherever
// a test goes through this helper.
Read parse(std::string_view text) {
    Read read;
    read.ok = parseMap(text, "test.map", read.map, read.messages);
    return read;
}

// Comparing the formatted list in one expectation checks number, order, severity, place and
// wording together. An unexpected extra message fails it as surely as a wrong one.
std::vector<std::string> texts(const std::vector<MapMessage>& messages) {
    std::vector<std::string> out;
    for (const MapMessage& message : messages) {
        out.push_back(formatMessage(message));
    }
    return out;
}

// The text of the box brush from (x0 y0 z0) to (x1 y1 z1): "{", its six face lines, "}".
std::string box(int x0, int y0, int z0, int x1, int y1, int z1, const std::string& texture,
                bool valve) {
    // The brush goes into an entity without keys, so the written text is only the entity's braces
    // around the brush. Cutting two bytes from each end leaves the brush, still ending in "}\n";
    // tests that add faces insert them two bytes before the end and count on that.
    MapFile map;
    map.entities.emplace_back().brushes.push_back(
        boxBrush(Vector3d(x0, y0, z0), Vector3d(x1, y1, z1), texture, valve));
    const std::string text = writeMap(map);
    // Without the entity's own "{\n" and "}\n".
    return text.substr(2, text.size() - 4);
}

// A room 256 x 256 x 128 inside six 16-unit slabs, with a light and a player start.
std::string room(bool valve) {
    // The slabs meet without overlapping: floor and ceiling span the full 288 units, the walls at
    // both ends of x fill the height between them, and the last two walls run only from x = -128
    // to 128. The Valve text has 61 lines: 3 up to the mapversion key, 8 for each of the 6
    // brushes, 1 closing brace, 5 for the light and 4 for the player start.
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    if (valve) {
        text += "\"mapversion\" \"220\"\n";
    }
    text += box(-144, -144, -16, 144, 144, 0, "floor", valve) +
            box(-144, -144, 128, 144, 144, 144, "sky1", valve) +
            box(-144, -144, 0, -128, 144, 128, "wall", valve) +
            box(128, -144, 0, 144, 144, 128, "wall", valve) +
            box(-128, -144, 0, 128, -128, 128, "wall", valve) +
            box(-128, 128, 0, 128, 144, 128, "wall", valve);
    return text + "}\n"
                  "{\n\"classname\" \"light\"\n\"origin\" \"0 0 96\"\n\"light\" \"300\"\n}\n"
                  "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 24\"\n}\n";
}

// Exact comparison is meant: the reader must give the very double that the text names, and one
// expectation per coordinate shows which of them is off.
void expectPoint(const Vector3d& p, double x, double y, double z) {
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.z, z);
}

TEST(MapFileTest, ReadsEntitiesKeysBrushesAndFaces) {
    const Read read = parse("{\n"
                            "\"classname\" \"worldspawn\"\n"
                            "\"message\" \"The Gate of  Stone\"\n"
                            "\"wad\" \"\"\n"
                            "{\n"
                            "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) rock 16 -8 45 0.5 2\n"
                            "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) rock 0 0 0 1 1\n"
                            "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) rock 0 0 0 1 1\n"
                            "  ( 64 64 64 ) ( 64 65 64 ) ( 65 64 64 ) *water1 0 0 0 1 1\n"
                            "}\n"
                            "}\n"
                            "{\n"
                            "\"classname\" \"func_door\"\n"
                            "\"classname\" \"second\"\n"
                            "}\n");
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.messages.empty());
    EXPECT_EQ(read.map.name, "test.map");
    ASSERT_EQ(read.map.entities.size(), 2u);

    const MapEntity& world = read.map.entities[0];
    ASSERT_EQ(world.keys.size(), 3u);
    EXPECT_EQ(world.className(), "worldspawn");
    ASSERT_NE(world.value("message"), nullptr);
    EXPECT_EQ(*world.value("message"), "The Gate of  Stone");
    // value() gives a pointer so that a key with an empty value can be told from a key that is not
    // there: "wad" yields a pointer to "", "origin" yields null.
    ASSERT_NE(world.value("wad"), nullptr);
    EXPECT_EQ(*world.value("wad"), "");
    EXPECT_EQ(world.value("origin"), nullptr);
    // An entity's location is that of its opening brace, and the same holds for a brush.
    EXPECT_EQ(world.location.line, 1);
    EXPECT_EQ(world.location.column, 1);

    ASSERT_EQ(world.brushes.size(), 1u);
    const MapBrush& brush = world.brushes[0];
    EXPECT_EQ(brush.location.line, 5);
    ASSERT_EQ(brush.faces.size(), 4u);
    const MapFace& first = brush.faces[0];
    expectPoint(first.points[0], 0, 0, 0);
    expectPoint(first.points[1], 0, 1, 0);
    expectPoint(first.points[2], 0, 0, 1);
    EXPECT_EQ(first.texture, "rock");
    EXPECT_FALSE(first.valveAxes);
    // A face in the standard syntax names no axes, so both stay default vectors and valveAxes is
    // what tells the two syntaxes apart.
    EXPECT_EQ(first.uAxis, Vector3d());
    EXPECT_EQ(first.vAxis, Vector3d());
    // The five numbers after the texture come in the order u offset, v offset, rotation, u scale,
    // v scale. They all differ here (16, -8, 45, 0.5, 2), so swapping any two would show.
    EXPECT_EQ(first.uOffset, 16.0);
    EXPECT_EQ(first.vOffset, -8.0);
    EXPECT_EQ(first.rotation, 45.0);
    EXPECT_EQ(first.uScale, 0.5);
    EXPECT_EQ(first.vScale, 2.0);
    EXPECT_EQ(first.location.line, 6);
    EXPECT_EQ(first.location.column, 1);
    EXPECT_EQ(brush.faces[3].texture, "*water1");
    EXPECT_EQ(brush.faces[3].location.line, 9);
    // Two spaces stand before this face, so its first parenthesis is the third byte of the line.
    EXPECT_EQ(brush.faces[3].location.column, 3);

    // The first of two pairs with the same key is the entity's value.
    const MapEntity& door = read.map.entities[1];
    EXPECT_EQ(door.className(), "func_door");
    EXPECT_TRUE(door.brushes.empty());
    EXPECT_EQ(door.location.line, 12);
}

// className() gives an empty string for a missing key, not an error, and the reader does not warn
// by failing: classname is not required. The one-line input also shows that braces and keys need
// no line of their own.
TEST(MapFileTest, AnEntityWithoutClassnameHasAnEmptyOne) {
    const Read read = parse("{ \"origin\" \"1 2 3\" }");
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.map.entities.size(), 1u);
    EXPECT_EQ(read.map.entities[0].className(), "");
}

// Nothing to read is a success with no entities. The last text ends inside its comment, so the end
// of the text must end a comment as a line end does.
TEST(MapFileTest, AnEmptyFileHoldsNoEntity) {
    for (const char* text : {"", "  \n\t\r\n", "// nothing but a comment"}) {
        const Read read = parse(text);
        EXPECT_TRUE(read.ok) << text;
        EXPECT_TRUE(read.messages.empty()) << text;
        EXPECT_TRUE(read.map.entities.empty()) << text;
    }
}

// Both rooms come from the same boxes, so brush i, face j must agree in everything except the
// axes, which only the Valve text carries. The sizes are asserted before the loops, since the
// indexes run over both lists together.
TEST(MapFileTest, StandardAndValveSyntaxGiveTheSameRoom) {
    const Read standard = parse(room(false));
    const Read valve = parse(room(true));
    ASSERT_TRUE(standard.ok && valve.ok);
    EXPECT_TRUE(standard.messages.empty());
    EXPECT_TRUE(valve.messages.empty());
    ASSERT_EQ(standard.map.entities.size(), 3u);
    ASSERT_EQ(valve.map.entities.size(), 3u);
    const std::vector<MapBrush>& a = standard.map.entities[0].brushes;
    const std::vector<MapBrush>& b = valve.map.entities[0].brushes;
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].faces.size(), 6u);
        ASSERT_EQ(b[i].faces.size(), 6u);
        for (std::size_t j = 0; j < a[i].faces.size(); ++j) {
            const MapFace& s = a[i].faces[j];
            const MapFace& v = b[i].faces[j];
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(s.points[k], v.points[k]) << "brush " << i << " face " << j;
            }
            EXPECT_EQ(s.texture, v.texture);
            EXPECT_FALSE(s.valveAxes);
            EXPECT_TRUE(v.valveAxes);
            EXPECT_EQ(s.uOffset, v.uOffset);
            EXPECT_EQ(s.vOffset, v.vOffset);
            EXPECT_EQ(s.rotation, v.rotation);
            EXPECT_EQ(s.uScale, v.uScale);
            EXPECT_EQ(s.vScale, v.vScale);
        }
    }
    // The floor's top face: the axes of the horizontal planes.
    EXPECT_EQ(b[0].faces[3].uAxis, Vector3d(1, 0, 0));
    // For a horizontal face v runs against y, so the texture's downward direction points to
    // negative y. An axis with its sign lost would mirror the texture without any message.
    EXPECT_EQ(b[0].faces[3].vAxis, Vector3d(0, -1, 0));
}

// In each bracket the first three numbers are the axis and the fourth is the offset: [ 0.6 0.8 0
// 12.5 ] gives uAxis (0.6, 0.8, 0) and uOffset 12.5. The rotation and the two scales follow the
// second bracket. The last face has no space inside its brackets, so a bracket must end a number
// just as a space does.
TEST(MapFileTest, ValveFacesCarryAxesOffsetsAndScales) {
    // A standard face in a Valve map is read as standard: the syntax is told per face.
    const Read read = parse("{ \"mapversion\" \"220\" {\n"
                            "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) metal [ 0.6 0.8 0 12.5 ] "
                            "[ 0 0 -1 -3 ] 90 0.25 4\n"
                            "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) metal 7 9 0 1 1\n"
                            "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) metal [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n"
                            "( 64 64 64 ) ( 64 65 64 ) ( 65 64 64 ) metal "
                            "[1 0 0 0] [0 -1 0 0] 0 1 1\n"
                            "} }");
    // A failed read is expected to bring a message, but the list is checked before it is indexed
    // so that a silent failure is still reported as a failed assertion.
    ASSERT_TRUE(read.ok) << (read.messages.empty() ? "" : read.messages[0].text);
    const std::vector<MapFace>& faces = read.map.entities[0].brushes[0].faces;
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_TRUE(faces[0].valveAxes);
    EXPECT_EQ(faces[0].uAxis, Vector3d(0.6, 0.8, 0));
    EXPECT_EQ(faces[0].uOffset, 12.5);
    EXPECT_EQ(faces[0].vAxis, Vector3d(0, 0, -1));
    EXPECT_EQ(faces[0].vOffset, -3.0);
    EXPECT_EQ(faces[0].rotation, 90.0);
    EXPECT_EQ(faces[0].uScale, 0.25);
    EXPECT_EQ(faces[0].vScale, 4.0);
    EXPECT_FALSE(faces[1].valveAxes);
    EXPECT_EQ(faces[1].uOffset, 7.0);
    EXPECT_EQ(faces[1].vOffset, 9.0);
    EXPECT_TRUE(faces[2].valveAxes);
    EXPECT_TRUE(faces[3].valveAxes);
    EXPECT_EQ(faces[3].vAxis, Vector3d(0, -1, 0));
}

// A brush of four faces, the first one given, one per line.
std::string brush(const std::string& firstFace) {
    // The other three planes are y = 0, z = 0 and z = 64, so a first face on x = 0 makes four
    // distinct ones, the fewest the reader accepts. They do not enclose a volume, and the reader
    // does not ask for one. The given face stands on the second line of this text and the z = 64
    // face on the fifth when that face takes one line; expected places are counted from this.
    return "{\n" + firstFace +
           "\n( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) base 0 0 0 1 1\n"
           "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) base 0 0 0 1 1\n"
           "( 64 64 64 ) ( 64 65 64 ) ( 65 64 64 ) base 0 0 0 1 1\n}";
}

// A map of one entity holding that brush alone.
std::string brushWithFace(const std::string& firstFace) {
    return "{ " + brush(firstFace) + " }";
}

// Each case varies one way of writing the first face of a brush and must be read without even a
// warning.
TEST(MapFileTest, ReadsWhatEditorsWrite) {
    struct Case {
        const char* what;
        std::string face;
        std::string texture;
        Vector3d point;
        double uScale;
    };
    // Some rules the cases pin down. A name in the texture place is taken up to the next blank, so
    // "{fence" opens no brush. A quoted name ends at its quote, so "a"0 is the name a and then the
    // number 0. The three extra numbers of Quake 2 are exempt from the range that binds the
    // others: 134217728 and even 1e999 pass there. A number too small for a double, such as
    // 1e-400, becomes 0 and is not treated as out of range.
    const Case cases[] = {
        {"plain", "( -16 2 3 ) ( -16 3 3 ) ( -16 2 4 ) a 0 0 0 1 1", "a", {-16, 2, 3}, 1},
        {"exponent and leading dot",
         "( 1.5e3 .5 -2.22045e-16 ) ( 1.5e3 1.5 0 ) ( 1.5e3 .5 1 ) a 0 0 0 1 1",
         "a",
         {1500, 0.5, -2.22045e-16},
         1},
        {"plus sign, trailing dot, capital exponent",
         "( +2 3. 1E2 ) ( 2 4 100 ) ( 2 3 101 ) a 0 0 0 +1 1",
         "a",
         {2, 3, 100},
         1},
        {"no spaces inside the parentheses",
         "(0 0 0) (0 1 0) (0 0 1) a 0 0 0 1 1",
         "a",
         {0, 0, 0},
         1},
        {"liquid", "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) *water1 0 0 0 1 1", "*water1", {0, 0, 0}, 1},
        {"animated", "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) +0button 0 0 0 1 1", "+0button", {0, 0, 0}, 1},
        {"fence", "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) {fence 0 0 0 1 1", "{fence", {0, 0, 0}, 1},
        {"path and odd bytes",
         "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) e1u1/b_rock#1\xe9 0 0 0 1 1",
         "e1u1/b_rock#1\xe9",
         {0, 0, 0},
         1},
        {"Quake 2 surface flags",
         "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 0 0 0",
         "a",
         {0, 0, 0},
         1},
        {"Quake 2 detail contents and large flags and value",
         "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 134217728 -2147483648 1e300",
         "a",
         {0, 0, 0},
         1},
        {"Quake 2 flags beyond any double",
         "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 0 0 1e999",
         "a",
         {0, 0, 0},
         1},
        {"below the smallest double reads as 0",
         "( 1e-400 -1e-400 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1",
         "a",
         {0, -0.0, 0},
         1},
        {"quoted name with spaces",
         "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) \"my texture\" 0 0 0 2 1",
         "my texture",
         {0, 0, 0},
         2},
        {"quoted name before Valve axes",
         "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) \"(odd) [name]\" [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 2 1",
         "(odd) [name]",
         {0, 0, 0},
         2},
        {"quoted plain name", "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) \"a\"0 0 0 1 1", "a", {0, 0, 0}, 1},
        {"Quake 2 surface flags after Valve axes",
         "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 2 1 1 8 -0.5",
         "a",
         {0, 0, 0},
         2},
        {"a scale of 0 reads as 1", "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 0 0", "a", {0, 0, 0}, 1},
        {"face split over lines",
         "( 0 0 0 )\n( 0 1 0 )\n( 0 0 1 )\na\n0 0 0 3 1",
         "a",
         {0, 0, 0},
         3},
        {"comment after the face",
         "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 // x ( ] {",
         "a",
         {0, 0, 0},
         1},
    };
    for (const Case& c : cases) {
        const Read read = parse(brushWithFace(c.face));
        // The streamed text is evaluated only when the assertion fails, so the first message is
        // not looked up after a good read, where the list is empty.
        ASSERT_TRUE(read.ok) << c.what << ": " << texts(read.messages)[0];
        EXPECT_TRUE(read.messages.empty()) << c.what;
        const MapFace& face = read.map.entities[0].brushes[0].faces[0];
        EXPECT_EQ(face.texture, c.texture) << c.what;
        EXPECT_EQ(face.points[0], c.point) << c.what;
        EXPECT_EQ(face.uScale, c.uScale) << c.what;
        // The v scale is 1 in every case, also in the one that writes 0 for both scales. The cases
        // with a u scale of 2 or 3 would therefore show the two scales being swapped.
        EXPECT_EQ(face.vScale, 1.0) << c.what;
    }
}

// Rewrites a map's line ends and spacing without changing what it says.
std::string withLineEnd(const std::string& text, const std::string& lineEnd) {
    // Each newline byte is replaced on its own and all other bytes are copied, so the number of
    // lines stays the same whichever line end is put in.
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? lineEnd : std::string(1, c);
    }
    return out;
}

// The text given must have plain newlines; one that already had carriage returns would get them
// twice.
std::string withCrLf(const std::string& text) {
    return withLineEnd(text, "\r\n");
}

// As editors on old Macs wrote it.
std::string withCr(const std::string& text) {
    return withLineEnd(text, "\r");
}

// The UTF-8 encoding of the byte order mark, three bytes long, which editors may put before the
// first line.
const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Each variant says the same as the plain room, so it must read without messages and give the same
// map.
TEST(MapFileTest, CommentsLineEndsAndSpacingChangeNothing) {
    const std::string plain = room(true);
    std::string commented = "// Game: Quake\n// Format: Valve\n";
    // Every line gets a trailing comment with a brace in it, and the next line starts with a tab.
    // If the reader looked at braces inside comments, the nesting would be upset on the very first
    // line.
    for (const char c : plain) {
        commented += c == '\n' ? std::string(" // note {\n\t") : std::string(1, c);
    }
    std::string noFinalNewline = plain;
    // room() ends in "}\n"; without the newline the closing brace of the last entity is the last
    // byte of the text.
    noFinalNewline.pop_back();
    const std::string variants[] = {withCrLf(plain),
                                    commented,
                                    withCrLf(commented),
                                    withCr(plain),
                                    withCr(commented),
                                    BYTE_ORDER_MARK + plain,
                                    BYTE_ORDER_MARK + withCr(commented),
                                    noFinalNewline,
                                    plain + "// last line without a newline"};

    const Read expected = parse(plain);
    ASSERT_TRUE(expected.ok);
    for (const std::string& variant : variants) {
        const Read read = parse(variant);
        ASSERT_TRUE(read.ok) << variant;
        EXPECT_TRUE(read.messages.empty());
        // The maps are compared as written text because their locations do differ: the two header
        // lines push every entity of the commented variants two lines down.
        EXPECT_EQ(writeMap(read.map), writeMap(expected.map)) << variant;
    }
}

TEST(MapFileTest, LinesAndColumnsCountBytesFromOne) {
    const std::string text = "// header\n{\n\t\"classname\" \"worldspawn\"\n  \t{\n"
                             "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1\n"
                             "( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) a 0 0 0 1 1\n"
                             "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a 0 0 0 1 1\n}\n }\n"
                             "\n   { {\n( 0 0 0 ) ( 0 1 0 ) ( 0 1 0 ) a 0 0 0 1 1";
    // Columns count after a byte order mark, which is no part of the first line.
    const std::string variants[] = {withCrLf(text), withCr(text), text, BYTE_ORDER_MARK + text,
                                    BYTE_ORDER_MARK + withCr(text)};
    for (const std::string& variant : variants) {
        const Read read = parse(variant);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(
            texts(read.messages),
            (std::vector<std::string>{
                "test.map:4:4: warning: brush has fewer than four faces; the brush is skipped",
                "test.map:11:6: error: unclosed brace"}))
            << variant;
    }
    // A byte order mark only starts a file; elsewhere it is a stray word.
    const Read late = parse("{ }\n" + BYTE_ORDER_MARK + "{ }");
    EXPECT_EQ(texts(late.messages),
              std::vector<std::string>{"test.map:2:1: error: expected '{' to start an entity"});
}

// One bad input and the message it must give. The message is held without its "test.map:" prefix,
// which the loops put in front; the texts may be built from helpers, hence strings.
struct MalformedCase {
    const char* what;
    std::string text;
    std::string message;
};

// After a syntax error the reader cannot tell where the next item starts, so it stops: one error,
// a false result and no entities.
TEST(MapFileTest, SyntaxErrorsEndTheReadWithTheirPlace) {
    // 31 bytes long. After "{ { " it fills columns 5 to 35, so the numbers that follow it stand at
    // 37, 39, 41, 43 and 45, and a sixth number at 47. The columns expected below come from this.
    const std::string face = "( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a";
    // The place is that of the item that does not fit, which can be later than the slip itself.
    // With the texture missing, the first 0 at column 35 is taken as the name, four numbers are
    // left, and the error falls on the brace at column 45. One or two extra numbers are reported
    // at the first of them, but with four the first three are accepted and the fourth, at column
    // 53, is the stray item. When the text ends too early, the column is the one after its last
    // byte.
    const MalformedCase cases[] = {
        {"unclosed entity", "{\n\"classname\" \"worldspawn\"\n", "1:1: error: unclosed brace"},
        {"unclosed brush", "{\n{\n" + face + " 0 0 0 1 1\n", "2:1: error: unclosed brace"},
        {"unclosed quote", "{\n\"classname\" \"worldspawn\n}\n", "2:13: error: unclosed quote"},
        {"unclosed quote at the end", "{ \"classname", "1:3: error: unclosed quote"},
        {"key without value", "{ \"classname\" }", "1:15: error: expected a quoted value"},
        {"key at the end", "{ \"classname\"", "1:14: error: expected a quoted value"},
        {"stray word at the top", "worldspawn { }", "1:1: error: expected '{' to start an entity"},
        {"stray closing brace", "{ }\n}", "2:1: error: expected '{' to start an entity"},
        {"unquoted key", "{ classname \"worldspawn\" }",
         "1:3: error: expected a quoted key, '{' or '}'"},
        {"face without its brush", "{ \"classname\" \"worldspawn\"\n" + face + " 0 0 0 1 1\n}",
         "2:1: error: a face outside a brush: expected '{' before it"},
        {"nested braces", "{ { { } } }", "1:5: error: expected '(' or '}'"},
        {"Quake 3 brush", "{ { brushDef { } } }",
         "1:5: error: Quake 3 brushDef and patchDef are not supported"},
        {"missing opening parenthesis", "{ { ( 0 0 0 ) 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:15: error: expected '('"},
        {"missing closing parenthesis", "{ { ( 0 0 0 ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:13: error: expected ')'"},
        {"four coordinates", "{ { ( 0 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:13: error: expected ')'"},
        {"two coordinates", "{ { ( 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:11: error: expected a number"},
        {"word for a number", "{ { ( 0 zero 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:9: error: expected a number"},
        {"number with a tail", "{ { ( 0 1x 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:9: error: expected a number"},
        {"hexadecimal", "{ { ( 0 0x10 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:9: error: expected a number"},
        {"lone sign", "{ { ( 0 - 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:9: error: expected a number"},
        {"two signs", "{ { ( 0 +-1 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:9: error: expected a number"},
        {"not a number", "{ { ( 0 nan 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:9: error: expected a finite number"},
        {"infinity", "{ { ( 0 -inf 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1 } }",
         "1:9: error: expected a finite number"},
        {"missing texture", "{ { ( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) 0 0 0 1 1 } }",
         "1:45: error: expected a number"},
        {"texture missing before the brace", "{ { ( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) } }",
         "1:35: error: expected a texture name"},
        {"texture missing at the end", "{ { ( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 )",
         "1:34: error: expected a texture name"},
        {"empty quoted texture", "{ { ( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) \"\" 0 0 0 1 1 } }",
         "1:35: error: expected a texture name"},
        {"quoted texture cut by the line end",
         "{ { ( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) \"my\ntexture\" 0 0 0 1 1 } }",
         "1:35: error: unclosed quote"},
        {"quoted texture cut by a carriage return",
         "{ { ( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) \"my\rtexture\" 0 0 0 1 1 } }",
         "1:35: error: unclosed quote"},
        {"quoted texture at the end", "{ { ( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) \"my texture",
         "1:35: error: unclosed quote"},
        {"a comment ends at a carriage return",
         "// Format: Quake\r{ \"classname\" \"worldspawn\" // note\r\"wad\" }",
         "3:7: error: expected a quoted value"},
        {"texture missing before Valve axes", "{ { ( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) [ 0 1 0 0 ] } }",
         "1:35: error: expected a texture name"},
        {"too few numbers", "{ { " + face + " 0 0 0 1 } }", "1:45: error: expected a number"},
        {"one extra number", "{ { " + face + " 0 0 0 1 1 7 } }",
         "1:47: error: a face takes none or three extra numbers"},
        {"two extra numbers", "{ { " + face + " 0 0 0 1 1 7 8\n} }",
         "1:47: error: a face takes none or three extra numbers"},
        {"four extra numbers", "{ { " + face + " 0 0 0 1 1 7 8 9 10 } }",
         "1:53: error: expected '(' or '}'"},
        {"word after the face", "{ { " + face + " 0 0 0 1 1 x } }",
         "1:47: error: expected '(' or '}'"},
        {"Valve axis without its bracket", "{ { " + face + " [ 0 1 0 0 [ 0 0 -1 0 ] 0 1 1 } }",
         "1:47: error: expected ']'"},
        {"Valve axis short of a number", "{ { " + face + " [ 0 1 0 ] [ 0 0 -1 0 ] 0 1 1 } }",
         "1:45: error: expected a number"},
        {"second Valve axis missing", "{ { " + face + " [ 0 1 0 0 ] 0 0 -1 0 0 1 1 } }",
         "1:49: error: expected '['"},
        {"face cut short at the end", "{ { " + face + " [ 0 1", "1:42: error: expected a number"},
    };
    for (const MalformedCase& c : cases) {
        const Read read = parse(c.text);
        EXPECT_FALSE(read.ok) << c.what;
        // The whole list is compared, so an error must not bring further messages after it.
        EXPECT_EQ(texts(read.messages), std::vector<std::string>{"test.map:" + c.message})
            << c.what;
        ASSERT_EQ(read.messages.size(), 1u) << c.what;
        EXPECT_TRUE(read.messages[0].isError()) << c.what;
        // Entities completed before the error are dropped too. In "{ }\n}" the first entity is
        // complete, yet the map comes back empty, so a caller never gets half a map.
        EXPECT_TRUE(read.map.entities.empty()) << c.what;
    }
}

// These inputs are well formed but describe a brush that cannot be used. The reader knows where
// such a brush ends, so it leaves it out with a warning and goes on, where a syntax error would
// end the read.
TEST(MapFileTest, ABrushWrongOnItsOwnIsSkippedAndTheRestStands) {
    const std::string good = box(0, 0, 0, 64, 64, 64, "good", false);
    const MalformedCase cases[] = {
        {"three faces",
         "{\n( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1 1\n( 0 0 0 ) ( 0 0 1 ) ( 1 0 0 ) a 0 0 0 1 "
         "1\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a 0 0 0 1 1\n}\n",
         "2:1: warning: brush has fewer than four faces; the brush is skipped"},
        {"no face", "{\n}\n",
         "2:1: warning: brush has fewer than four faces; the brush is skipped"},
        {"collinear points", brush("( 0 0 0 ) ( 1 1 1 ) ( 2 2 2 ) a 0 0 0 1 1"),
         "3:1: warning: face points are collinear; the brush is skipped"},
        {"two points the same", brush("( 0 0 0 ) ( 0 0 0 ) ( 0 0 1 ) a 0 0 0 1 1"),
         "3:1: warning: face points are collinear; the brush is skipped"},
        {"all points the same", brush("( 5 5 5 ) ( 5 5 5 ) ( 5 5 5 ) a 0 0 0 1 1"),
         "3:1: warning: face points are collinear; the brush is skipped"},
        {"nearly collinear",
         brush("( 0 0 0 ) ( 100000 100000 0 ) ( 200000 200000.0000000001 0 ) a 0 0 0 1 1"),
         "3:1: warning: face points are collinear; the brush is skipped"},
        {"coordinate beyond the limit", brush("( 0 0 0 ) ( 0 1 0 ) ( 0 0 1000001 ) a 0 0 0 1 1"),
         "3:27: warning: number outside -1000000 ... 1000000; the brush is skipped"},
        {"huge whole number", brush("( 0 0 0 ) ( 0 1 0 ) ( 0 0 -999999999999999 ) a 0 0 0 1 1"),
         "3:27: warning: number outside -1000000 ... 1000000; the brush is skipped"},
        {"beyond any double", brush("( 0 0 0 ) ( 0 1 0 ) ( 0 0 1e999 ) a 0 0 0 1 1"),
         "3:27: warning: number outside -1000000 ... 1000000; the brush is skipped"},
        {"digits beyond any double",
         brush("( 0 0 0 ) ( 0 1 0 ) ( 0 0 -" + std::string(400, '9') + " ) a 0 0 0 1 1"),
         "3:27: warning: number outside -1000000 ... 1000000; the brush is skipped"},
        {"offset beyond the limit", brush("( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 2e6 0 1 1"),
         "3:35: warning: number outside -1000000 ... 1000000; the brush is skipped"},
        {"Valve axis beyond the limit",
         brush("( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a [ 0 1 0 0 ] [ 0 0 -1e7 0 ] 0 1 1"),
         "3:51: warning: number outside -1000000 ... 1000000; the brush is skipped"},
        {"huge scale", brush("( 0 0 0 ) ( 0 1 0 ) ( 0 0 1 ) a 0 0 0 1e300 1"),
         "3:39: warning: number outside -1000000 ... 1000000; the brush is skipped"},
    };
    for (const MalformedCase& c : cases) {
        // The brush between two good ones in the world, and an entity after it.
        const Read read = parse("{\n" + c.text + good + "}\n{ \"classname\" \"light\" }\n");
        // A skipped brush does not make the read fail; callers that care must look at the
        // messages.
        EXPECT_TRUE(read.ok) << c.what;
        EXPECT_EQ(texts(read.messages), std::vector<std::string>{"test.map:" + c.message})
            << c.what;
        ASSERT_EQ(read.messages.size(), 1u) << c.what;
        EXPECT_FALSE(read.messages[0].isError()) << c.what;
        ASSERT_EQ(read.map.entities.size(), 2u) << c.what;
        // Only the good box that follows the bad brush is left, and the entity after it is read
        // too. That shows the reader picked up again at the right brace.
        ASSERT_EQ(read.map.entities[0].brushes.size(), 1u) << c.what;
        EXPECT_EQ(read.map.entities[0].brushes[0].faces[0].texture, "good") << c.what;
    }
}

TEST(MapFileTest, AFaceOnThePlaneOfAnotherIsSkipped) {
    // The box's top again, through other points and with another texture, then its bottom.
    std::string text = box(0, 0, 0, 64, 64, 64, "good", false);
    text.insert(text.size() - 2, "( 10 10 64 ) ( 10 30 64 ) ( 20 10 64 ) twin 0 0 0 1 1\n"
                                 "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) twin 0 0 0 1 1\n");
    const Read read = parse("{\n" + text + "}");
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(texts(read.messages),
              (std::vector<std::string>{
                  "test.map:9:1: warning: face on the plane of another; the face is skipped",
                  "test.map:10:1: warning: face on the plane of another; the face is skipped"}));
    ASSERT_EQ(read.map.entities[0].brushes.size(), 1u);
    const std::vector<MapFace>& faces = read.map.entities[0].brushes[0].faces;
    ASSERT_EQ(faces.size(), 6u);
    for (const MapFace& face : faces) {
        // Of two faces on one plane the earlier is kept: none of the six carries the texture
        // "twin". The twin on the top plane uses other points than the box does, so planes are
        // compared and not the points as written.
        EXPECT_EQ(face.texture, "good");
    }

    // A face of the opposite direction on the same plane is no twin: that brush has no volume,
    // which is for the compiler to find.
    std::string flat = box(0, 0, 0, 64, 64, 64, "good", false);
    // The order of the points gives a plane its direction. Here the edges are (1 0 0) and then (0
    // 1 0), whose cross product points to +z; the twin of the top face above has its edges the
    // other way round, pointing to -z. The seventh face therefore stays.
    flat.insert(flat.size() - 2, "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) flip 0 0 0 1 1\n");
    const Read flipped = parse("{\n" + flat + "}");
    EXPECT_TRUE(flipped.ok && flipped.messages.empty());
    EXPECT_EQ(flipped.map.entities[0].brushes[0].faces.size(), 7u);
}

TEST(MapFileTest, ATwinFaceCanLeaveTooFewFaces) {
    const Read read = parse(brushWithFace("( 64 64 64 ) ( 64 65 64 ) ( 65 64 64 ) a 0 0 0 1 1") +
                            "\n{ \"a\" \"b\" }");
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(texts(read.messages),
              (std::vector<std::string>{
                  "test.map:5:1: warning: face on the plane of another; the face is skipped",
                  "test.map:1:3: warning: brush has fewer than four faces; the brush is skipped"}));
    // The entity outlives its only brush and stays in the map without brushes.
    EXPECT_TRUE(read.map.entities[0].brushes.empty());
    EXPECT_EQ(read.map.entities.size(), 2u);
}

TEST(MapFileTest, WarningsComeBeforeTheErrorThatEndsTheRead) {
    const Read read = parse("{\n{\n}\n{\n}\n\"a\"");
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(texts(read.messages),
              (std::vector<std::string>{
                  "test.map:2:1: warning: brush has fewer than four faces; the brush is skipped",
                  "test.map:4:1: warning: brush has fewer than four faces; the brush is skipped",
                  "test.map:6:4: error: expected a quoted value"}));
    EXPECT_FALSE(read.messages[1].isError());
    EXPECT_TRUE(read.messages[2].isError());
    EXPECT_TRUE(read.map.entities.empty());
}

// Three kinds of large input: deep nesting, very many faces in one brush and very many entities.
// No time is measured; a reader whose cost grew with the square of the input would show as a test
// that takes far too long.
TEST(MapFileTest, BigAndDeepInputsEndWithoutCrashOrHang) {
    // A million opening braces: the reader nests no deeper than a face.
    const Read deep = parse(std::string(1000000, '{'));
    // The first brace opens an entity and the second a brush; the third fits nowhere, so the read
    // ends at column 3 with the rest unread.
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(texts(deep.messages),
              std::vector<std::string>{"test.map:1:3: error: expected '(' or '}'"});

    // One brush of 60,000 faces through the z axis, each plane twice: the twin check is no
    // pairwise comparison.
    std::string cone = "{ {\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) base 0 0 0 1 1\n";
    const int sides = 60000;
    for (int i = 0; i < sides; ++i) {
        // k runs from 0 to 29999 twice, so face i and face i + 30000 lie on the same plane. The
        // largest y is 299990, within the range for coordinates.
        const int k = i % (sides / 2);
        const std::string x = "100000";
        const std::string y = std::to_string(k * 10);
        // Every such plane holds the z axis and so passes through the origin: distance cannot tell
        // them apart, only direction can. Neighbours differ by as little as about 1e-5 radians at
        // the far end, so the twin check must be fine enough not to merge them.
        cone += "( 0 0 100 ) ( " + x + " " + y + " 0 ) ( " + x + " " + y + " 1 ) a 0 0 0 1 1\n";
    }
    const Read wide = parse(cone + "} }");
    ASSERT_TRUE(wide.ok);
    // The 30000 repeated faces each give one warning. The 30000 distinct ones stay, and the base
    // face makes 30001.
    EXPECT_EQ(wide.messages.size(), std::size_t(sides / 2));
    EXPECT_EQ(wide.map.entities[0].brushes[0].faces.size(), std::size_t(sides / 2 + 1));

    // Megabytes of entities.
    std::string many;
    // The room is put last, so its three entities are found only if all 20000 before it were read
    // properly.
    for (int i = 0; i < 20000; ++i) {
        many += "{ \"classname\" \"info_null\" \"origin\" \"" + std::to_string(i) + " 0 0\" }\n";
    }
    const Read read = parse(many + room(true));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.map.entities.size(), 20003u);
}

// Reading, writing and reading again must lose nothing. The odd map gathers values that are easily
// lost: decimals without an exact double, a tiny offset, a texture name starting with a brace, an
// empty value and an empty key.
TEST(MapFileTest, WrittenMapsReadBackTheSame) {
    const std::string quirks =
        brushWithFace("( 1.5e3 .5 -2.22045e-16 ) ( 1.5e3 1.5 0 ) ( 1.5e3 .5 1 ) {fence "
                      "[ 0.1 0.2 0.3 1e-7 ] [ 0 0 -1 -3 ] 33.3 0 0.125 1 2 3") +
        "{ \"k\" \"\" \"\" \"v a l u e\" }";
    for (const std::string& text : {room(false), room(true), quirks}) {
        const Read read = parse(text);
        ASSERT_TRUE(read.ok);
        const std::string written = writeMap(read.map);
        const Read again = parse(written);
        ASSERT_TRUE(again.ok);
        EXPECT_TRUE(again.messages.empty());
        // The second writing must equal the first byte for byte, so the writer's form of a map is
        // stable from the first writing on.
        EXPECT_EQ(writeMap(again.map), written);
    }
    // Equal texts do not show that the values are right, since something lost in the first read is
    // missing from both. The values are therefore also checked against the input. The writer must
    // give enough digits to bring back the same double, as for 0.1 and 33.3.
    const Read read = parse(quirks);
    const Read again = parse(writeMap(read.map));
    const MapFace& face = again.map.entities[0].brushes[0].faces[0];
    EXPECT_EQ(face.points[0], Vector3d(1500, 0.5, -2.22045e-16));
    EXPECT_EQ(face.texture, "{fence");
    EXPECT_TRUE(face.valveAxes);
    EXPECT_EQ(face.uAxis, Vector3d(0.1, 0.2, 0.3));
    EXPECT_EQ(face.uOffset, 1e-7);
    EXPECT_EQ(face.rotation, 33.3);
    // The input has a u scale of 0, which is read as 1 and then written as 1, so the 0 does not
    // come back.
    EXPECT_EQ(face.uScale, 1.0);
    EXPECT_EQ(face.vScale, 0.125);
    // Pairs keep their order, and an empty key is kept like any other.
    EXPECT_EQ(again.map.entities[1].keys,
              (std::vector<std::pair<std::string, std::string>>{{"k", ""}, {"", "v a l u e"}}));
}

// A name with a blank in it, or one starting with a parenthesis, a bracket, a closing brace or
// "//", would be split or taken for something else if written bare. An opening brace does no harm
// in the texture place, so "{fence" needs no quotes.
TEST(MapFileTest, TextureNamesThatAreNoWordAreWrittenQuoted) {
    const std::string names[] = {"my texture", "tab\there", "(paren", "[bracket", "}brace",
                                 "//slashes",  "plain",     "{fence", "*water1"};
    for (const std::string& name : names) {
        MapFile map;
        map.entities.emplace_back().brushes.push_back(
            boxBrush(Vector3d(0, 0, 0), Vector3d(64, 64, 64), name, true));
        const std::string written = writeMap(map);
        const Read read = parse(written);
        ASSERT_TRUE(read.ok) << name << ": " << texts(read.messages)[0];
        ASSERT_EQ(read.map.entities[0].brushes.size(), 1u) << name;
        // The last of the box's six faces is looked at: a name that broke the text of an earlier
        // face would have upset the read before this one.
        EXPECT_EQ(read.map.entities[0].brushes[0].faces[5].texture, name);
        // Quoted only where a bare word would not read back.
        const bool bare = name == "plain" || name == "{fence" || name == "*water1";
        // Checked in both directions: the quoted form must be there for names that need it and
        // must be absent for the three that do not.
        EXPECT_EQ(written.find('"' + name + '"') == std::string::npos, bare) << written;
    }
}

// Gives each test an empty folder of its own under the system's temporary directory, made before
// the test and removed after it. The test's name is part of the path, so tests of different names
// do not touch each other's files.
class MapFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / (std::string("sandrel-maps-") + info->name());
        // A run that was cut short may have left the folder behind, as TearDown did not get to
        // run; old files in it could change the result.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Binary mode keeps the bytes as given, with no change of line ends on any platform. The
    // stream is a temporary and closes at the end of its statement, so the file is complete when
    // its path is returned.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    fs::path folder;
};

TEST_F(MapFileOnDisk, ReadsTheFileAsItsTextAndNamesItInMessages) {
    const std::string text = room(true) + "{ { } }";
    const std::string path = write("room.map", text);
    Read fromFile;
    fromFile.ok = readMapFile(path, fromFile.map, fromFile.messages);
    Read fromText;
    fromText.ok = parseMap(text, path, fromText.map, fromText.messages);
    ASSERT_TRUE(fromFile.ok);
    EXPECT_EQ(fromFile.map.name, path);
    EXPECT_EQ(writeMap(fromFile.map), writeMap(fromText.map));
    EXPECT_EQ(texts(fromFile.messages),
              std::vector<std::string>{
                  path + ":62:3: warning: brush has fewer than four faces; the brush is "
                         "skipped"});
    EXPECT_EQ(texts(fromFile.messages), texts(fromText.messages));
}

// Both failures concern the file as a whole, so their messages have no line or column.
TEST_F(MapFileOnDisk, AFileThatCannotBeOpenedSaysWhy) {
    const std::string missing = (folder / "missing.map").string();
    const std::string directory = (folder / "levels.map").string();
    fs::create_directories(directory);

    // What the map held before is gone either way; messages are added to those already there.
    MapFile map = parse(room(false)).map;
    // The list is not empty at the start, to show that a failed read adds to it. One earlier
    // message and one for each of the two failed reads make the three counted below.
    std::vector<MapMessage> messages = {
        mapMessage(MessageSeverity::Warning, "other.map", {}, "earlier")};
    EXPECT_FALSE(readMapFile(missing, map, messages));
    EXPECT_TRUE(map.entities.empty());
    EXPECT_FALSE(readMapFile(directory, map, messages));
    EXPECT_TRUE(map.entities.empty());
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[1].isError() && messages[2].isError());
    // The text in parentheses is the system's own reason for a missing file.
    EXPECT_EQ(formatMessage(messages[1]),
              missing + ": error: cannot open the file (No such file or directory)");
    // A directory gets a message of its own, although its name ends in ".map" like that of a
    // level.
    EXPECT_EQ(formatMessage(messages[2]), directory + ": error: is a directory, not a map file");
}

// The levels of ../shared/levels with the figures of the README beside them. The README counts
// as world brushes those of worldspawn, func_group, func_detail, func_detail_wall and
// func_detail_illusionary; every other entity's brushes as entity brushes.
struct SharedLevel {
    const char* file;
    std::size_t entities;
    std::size_t worldBrushes;
    std::size_t entityBrushes;
    std::size_t faces;
    // True if every face of the level has Valve axes, false if none has. A level that mixes the
    // two would match neither.
    bool valve;
};

// The match is exact, with no test for a "func_detail" prefix: a classname outside these five,
// such as func_door, puts its brushes with the entity brushes.
bool countedAsWorld(std::string_view className) {
    return className == "worldspawn" || className == "func_group" || className == "func_detail" ||
           className == "func_detail_wall" || className == "func_detail_illusionary";
}

// Whole levels must be read without a single message, and the counts catch brushes or faces that
// went missing silently.
TEST(MapFileTest, ReadsTheSharedLevels) {
    const SharedLevel levels[] = {
        {"qbspfeatures.map", 29, 59, 12, 426, true},
        {"light_general.map", 134, 198, 59, 1568, false},
        {"retrojam1_ericw.map", 351, 853, 38, 5075, false},
        {"e3m4.map", 1301, 2946, 495, 22180, true},
    };
    // The path comes from the build. The test is skipped, not failed, when the folder is absent,
    // but once the folder exists each listed level must be in it.
    const fs::path folder = SANDREL_SHARED_LEVELS;
    if (!fs::is_directory(folder)) {
        GTEST_SKIP() << "no shared levels in " << folder;
    }
    for (const SharedLevel& level : levels) {
        Read read;
        read.ok = readMapFile((folder / level.file).string(), read.map, read.messages);
        ASSERT_TRUE(read.ok) << level.file << ": " << texts(read.messages)[0];
        EXPECT_TRUE(read.messages.empty()) << level.file;
        EXPECT_EQ(read.map.entities.size(), level.entities) << level.file;
        EXPECT_EQ(read.map.entities[0].className(), "worldspawn") << level.file;
        std::size_t worldBrushes = 0;
        std::size_t entityBrushes = 0;
        std::size_t faces = 0;
        std::size_t valveFaces = 0;
        // The conditional expression below picks one of the two counters itself, not its value, so
        // the sum is added to the right one. Each brush is counted once, on one side or the other.
        for (const MapEntity& entity : read.map.entities) {
            (countedAsWorld(entity.className()) ? worldBrushes : entityBrushes) +=
                entity.brushes.size();
            for (const MapBrush& brush : entity.brushes) {
                faces += brush.faces.size();
                for (const MapFace& face : brush.faces) {
                    valveFaces += face.valveAxes ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(worldBrushes, level.worldBrushes) << level.file;
        EXPECT_EQ(entityBrushes, level.entityBrushes) << level.file;
        EXPECT_EQ(faces, level.faces) << level.file;
        // In a Valve level the count must equal all faces just counted, in a standard one it must
        // be 0, so a single face read in the wrong syntax fails.
        EXPECT_EQ(valveFaces, level.valve ? faces : 0) << level.file;
    }
}

TEST(MapMessageTest, IsFormattedAsCompilersPrintAndEditorsReadIt) {
    struct Case {
        MapMessage message;
        std::string text;
    };
    // The place shrinks with what is known: {12, 3} gives "12:3", a column of 0 drops the column,
    // and an empty location leaves only the file name. Lines and columns count from 1, which
    // leaves 0 free to mean none. A space in the path is printed as it is, without quotes.
    const Case cases[] = {
        {mapMessage(MessageSeverity::Warning, "maps/e1m1.map", {12, 3}, "brush has no volume"),
         "maps/e1m1.map:12:3: warning: brush has no volume"},
        {mapMessage(MessageSeverity::Error, "e1m1.map", {4, 17}, "unclosed quote"),
         "e1m1.map:4:17: error: unclosed quote"},
        // A place on a line without a column, and the whole file.
        {mapMessage(MessageSeverity::Warning, "e1m1.map", {8, 0}, "odd"),
         "e1m1.map:8: warning: odd"},
        {mapMessage(MessageSeverity::Error, "my levels/e1m1.map", {}, "the file is too large"),
         "my levels/e1m1.map: error: the file is too large"},
        {mapMessage(MessageSeverity::Warning, "e1m1.pts", {}, "cannot write the point file"),
         "e1m1.pts: warning: cannot write the point file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatMessage(c.message), c.text);
    }
}

// Looks at the fields themselves and not at the formatted line, for code that uses messages
// without printing them. The text field must hold neither the severity nor the place, or
// formatMessage would print them twice.
TEST(MapMessageTest, EveryMessageOfTheReaderCarriesItsSeverityFileAndPlace) {
    const Read read = parse("{\n{\n}\n\"a\"");
    ASSERT_EQ(read.messages.size(), 2u);
    const MapMessage& warning = read.messages[0];
    EXPECT_EQ(warning.severity, MessageSeverity::Warning);
    EXPECT_EQ(warning.file, "test.map");
    EXPECT_EQ(warning.line, 2);
    EXPECT_EQ(warning.column, 1);
    EXPECT_EQ(warning.text, "brush has fewer than four faces; the brush is skipped");
    const MapMessage& error = read.messages[1];
    EXPECT_EQ(error.severity, MessageSeverity::Error);
    EXPECT_EQ(error.line, 4);
    EXPECT_EQ(error.column, 4);
    EXPECT_EQ(error.text, "expected a quoted value");
}

} // namespace
