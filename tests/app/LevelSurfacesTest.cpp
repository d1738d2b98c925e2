// The images of a level file's faces, on real files in a temporary folder and a real GL
// context: which image each face gets, at what size, from which folder, and what a broken or
// missing image does.
#include "app/LevelSurfaces.h"
#include "ShellFixture.h"
#include "level/MapWorld.h"
#include "support/GlTest.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestRoom.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Both kinds of slash separate folders, and the key is what follows the last one, in lower case. A
// name that ends in a slash therefore has an empty key. The star becomes a hash, which is how a
// liquid's image is spelled on disk.
TEST(LevelSurfaceNames, KeysIgnoreCaseAndFoldersAndReadAStarAsAHash) {
    EXPECT_EQ(imageKey("Brick_Wall"), "brick_wall");
    EXPECT_EQ(imageKey("*Water1"), "#water1");
    EXPECT_EQ(imageKey("+0BUTTON"), "+0button");
    EXPECT_EQ(imageKey("e1u1/Floor"), "floor");
    EXPECT_EQ(imageKey("..\\..\\secret"), "secret");
    EXPECT_EQ(imageKey("../"), "");
}

// A liquid needs the leading star, but its word may come after other characters, as in *04awater1;
// plain water and +0lava_fall3 have no star and get nothing. Sky counts at the start of the last
// path part, so e1u1/sky3 matches and bluesky does not. A name with no built-in image gives null.
TEST(LevelSurfaceNames, LiquidsAndSkyHaveBuiltInImagesOfTheirOwn) {
    struct Case {
        const char* texture;
        const char* image;
        float repeat;
    };
    const Case cases[] = {
        {"*water1", "water.tga", 64},   {"*04awater1", "water.tga", 64},
        {"*blood1", "water.tga", 64},   {"*slime0", "slime.tga", 64},
        {"*SLIME_S1", "slime.tga", 64}, {"*lava1", "lava.tga", 64},
        {"*lava_s2", "lava.tga", 64},   {"*teleport", "teleport.tga", 64},
        {"sky1", "sky.tga", 256},       {"SKY_star", "sky.tga", 256},
        {"e1u1/sky3", "sky.tga", 256},  {"+0lava_fall3", nullptr, 0},
        {"grk_brk16", nullptr, 0},      {"water", nullptr, 0},
        {"bluesky", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        const BuiltInImage* image = builtInImage(c.texture);
        if (c.image == nullptr) {
            EXPECT_EQ(image, nullptr);
        } else {
            ASSERT_NE(image, nullptr);
            EXPECT_STREQ(image->file, c.image);
            EXPECT_EQ(image->repeat, c.repeat);
        }
    }
}

// Sizes are compared without their signs, and the normal need not have unit length: (0, -3, 1) is
// a roof since 3 beats 1 and y points down. In (0, 0.7, -0.71) z wins by a hair, so a steep slope
// already counts as a wall.
TEST(LevelSurfaceNames, TheLargestComponentOfTheNormalChoosesFloorRoofOrWall) {
    EXPECT_EQ(imageFacing({0, 1, 0}), FLOOR_IMAGE);
    EXPECT_EQ(imageFacing({0.5f, 0.8f, 0}), FLOOR_IMAGE);
    EXPECT_EQ(imageFacing({0, -3, 1}), ROOF_IMAGE);
    EXPECT_EQ(imageFacing({1, 0, 0}), WALL_IMAGE);
    EXPECT_EQ(imageFacing({0, 0.7f, -0.71f}), WALL_IMAGE);
}

// Makes the parent folders first, so a test can write straight into a folder that does not exist
// yet.
void writeBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    writeFile(path, bytes);
}

// Derives from the plain test class, because finding files by name needs no GL context.
class TextureFolderFiles : public ::testing::Test {
protected:
    TemporaryDirectory directory;
};

TEST_F(TextureFolderFiles, NamesFindTheirFilesWhateverTheCaseAndNeverOutsideTheFolders) {
    const fs::path mine = directory.path() / "mine";
    const fs::path beside = directory.path() / "level" / "textures";
    writeBytes(mine / "Brick_Wall.TGA", solidImage(2, 2, 255, 0, 0));
    writeBytes(mine / "shared.tga", solidImage(2, 2, 255, 0, 0));
    writeBytes(beside / "shared.tga", solidImage(2, 2, 0, 255, 0));
    writeBytes(beside / "#water1.tga", solidImage(2, 2, 0, 0, 255));
    writeBytes(beside / "x.tga", solidImage(2, 2, 0, 0, 255));
    // Three entries that the lookup has to pass over: a file with another ending, a file called
    // tga with no dot, and a folder whose name ends in .tga.
    writeBytes(beside / "notes.txt", {});
    writeBytes(beside / "tga", {});
    fs::create_directories(beside / "folder.tga");
    // Beside the folders, where no name may reach.
    writeBytes(directory.path() / "level" / "secret.tga", solidImage(2, 2, 0, 0, 0));
    writeBytes(directory.path() / "passwd.tga", solidImage(2, 2, 0, 0, 0));

    TextureFolders folders;
    std::string problem;
    ASSERT_TRUE(folders.add(mine, problem)) << problem;
    ASSERT_TRUE(folders.add(beside, problem)) << problem;
    // Turns a null result into an empty path, so a name that is not found fails its comparison
    // instead of being dereferenced.
    const auto found = [&](const char* name) {
        const fs::path* path = folders.find(name);
        return path == nullptr ? fs::path() : *path;
    };
    EXPECT_EQ(found("brick_wall"), mine / "Brick_Wall.TGA");
    EXPECT_EQ(found("BRICK_WALL"), mine / "Brick_Wall.TGA");
    // The first folder comes first.
    EXPECT_EQ(found("Shared"), mine / "shared.tga");
    EXPECT_EQ(found("*water1"), beside / "#water1.tga");
    EXPECT_EQ(found("#WATER1"), beside / "#water1.tga");
    // A name with folders in it is looked up by its last part, in the folders read.
    EXPECT_EQ(found("../x"), beside / "x.tga");
    EXPECT_EQ(found("..\\..\\x"), beside / "x.tga");
    // Names are given without an ending, so x.tga finds nothing although x does. The names with
    // folders are cut to their last part, secret or passwd, and neither folder that was added
    // holds such a file.
    for (const char* outside : {"../secret", "..\\secret", "../../passwd", "/etc/passwd", "secret",
                                "notes", "notes.txt", "folder", "", ".", "..", "x.tga", "tga"}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(folders.find(outside), nullptr);
    }
}

TEST_F(TextureFolderFiles, AFolderThatCannotBeReadIsRefusedWithTheReason) {
    // An ordinary file where a folder is expected, to set beside the path that does not exist at
    // all.
    writeBytes(directory.path() / "file", {});
    for (const char* folder : {"missing", "file"}) {
        SCOPED_TRACE(folder);
        TextureFolders folders;
        std::string problem;
        EXPECT_FALSE(folders.add(directory.path() / folder, problem));
        EXPECT_FALSE(problem.empty());
    }

    TextureFolders folders;
    std::string message;
    EXPECT_FALSE(openTextureFolders("room.map", {"my images"}, folders, message));
    EXPECT_EQ(message, "my images: cannot open the textures folder (No such file or directory)");
    // Of several folders, the one that cannot be read is named, wherever it comes.
    fs::create_directories(directory.path() / "readable");
    const std::string readable = (directory.path() / "readable").string();
    // With the readable folder first, one success must not hide the later failure; with it last,
    // the search must not go on and forget the earlier one.
    for (const std::vector<std::string>& given :
         {std::vector<std::string>{readable, "my images"},
          std::vector<std::string>{"my images", readable}}) {
        TextureFolders several;
        message.clear();
        EXPECT_FALSE(openTextureFolders("room.map", given, several, message));
        EXPECT_EQ(message,
                  "my images: cannot open the textures folder (No such file or directory)");
    }
    // Without a folder of its own beside it a level has no images, and that is no fault.
    message.clear();
    EXPECT_TRUE(openTextureFolders("levels/room.map", {}, folders, message));
    EXPECT_TRUE(message.empty());
}

// The room compiled from the temporary folder and textured with a table whose floor, roof and
// wall are stand-in names (the images of liquids and sky come from the copied assets).
class RoomSurfaces : public GlTest {
protected:
    // These three are only compared as numbers, so no image is loaded for them. They differ so
    // that a face given the wrong one of floor, roof and wall shows up.
    static constexpr unsigned int FLOOR_NAME = 9001;
    static constexpr unsigned int ROOF_NAME = 9002;
    static constexpr unsigned int WALL_NAME = 9003;

    void SetUp() override {
        GlTest::SetUp();
        // Puts sky.tga, water.tga and lava.tga into the working directory, where the built-in
        // images are looked for by bare file name.
        directory.copyAssets();
        table[FLOOR_IMAGE].glName = FLOOR_NAME;
        table[ROOF_IMAGE].glName = ROOF_NAME;
        table[WALL_IMAGE].glName = WALL_NAME;
    }

    fs::path beside() const { return directory.path() / "level" / LEVEL_TEXTURE_FOLDER; }

    // Compiles the room and gives its faces their images, from folders in order and beside it.
    void load(const TestRoom& room, const std::vector<std::string>& folders = {}) {
        const fs::path path = directory.path() / "level" / "room.map";
        fs::create_directories(path.parent_path());
        directory.write("level/room.map", room.text());
        CompiledLevel level;
        std::vector<MapMessage> compilerMessages;
        ASSERT_TRUE(compileMapFile(path.string(), level, compilerMessages));
        ASSERT_FALSE(level.leaves.empty());
        // World and surfaces are made anew on each call, so one test can load several rooms. The
        // recorded messages belong to the fixture and pile up over the calls, so a test that
        // counts them after several loads has to clear them in between.
        map = std::make_unique<MapWorld>();
        buildMapWorld(level, *map);
        surfaces = std::make_unique<LevelSurfaces>(table, messages);
        std::string problem;
        ASSERT_TRUE(openTextureFolders(path.string(), folders, surfaces->folders, problem));
        // Comes last: the folders must be open before names can be looked up in them, and the
        // world must be built before it has faces to texture.
        surfaces->apply(map->world, *map);
    }

    // Every triangle of the level whose world-space corners all pass the test.
    std::vector<const Polygon*> triangles(const std::function<bool(const Vector&)>& where) const {
        // The pointers lead into the tree owned by map, so they hold only until the next load
        // replaces it.
        std::vector<const Polygon*> found;
        map->world.tree.leafList.forEach([&](const NodeRef& ref) {
            for (const Polygon& polygon : ref.node->polygons) {
                if (std::all_of(std::begin(polygon.vertices), std::end(polygon.vertices),
                                [&](const Vertex& v) { return where(v.position); })) {
                    found.push_back(&polygon);
                }
            }
        });
        return found;
    }

    // The inner faces of the room's slabs, in world coordinates (map x, z, −y over 8).
    std::vector<const Polygon*> eastWall() const {
        // Map x 512 over 8 is 64; likewise the north wall at map y 256 lies at z = -32 and the
        // ceiling at map z 128 lies at y = 16. Dividing whole map units of this size by 8 leaves
        // no rounding in a float, so the planes can be compared exactly.
        return triangles([](const Vector& p) { return p.x == 64.0f; });
    }
    std::vector<const Polygon*> northWall() const {
        return triangles([](const Vector& p) { return p.z == -32.0f; });
    }
    std::vector<const Polygon*> southWall() const {
        return triangles([](const Vector& p) { return p.z == 0.0f; });
    }
    std::vector<const Polygon*> floorFaces() const {
        return triangles([](const Vector& p) { return p.y == 0.0f; });
    }
    std::vector<const Polygon*> ceilingFaces() const {
        return triangles([](const Vector& p) { return p.y == 16.0f; });
    }

    TemporaryDirectory directory;
    RecordingMessageBoxes messages;
    Texture table[TEXTURE_COUNT] = {};
    std::unique_ptr<MapWorld> map;
    // Declared after table and messages, which are handed to its constructor: members are
    // destroyed in reverse order, so both still exist when the surfaces go.
    std::unique_ptr<LevelSurfaces> surfaces;
};

struct TexelInfo {
    int width = 0;
    int height = 0;
    // Red, green, blue of the texel in the middle of level 0.
    std::uint8_t middle[3] = {0, 0, 0};
};

// Reads the image back from GL, so the numbers describe what was uploaded and not what the file
// held. The texture stays bound afterwards.
TexelInfo texelInfo(unsigned int name) {
    TexelInfo info;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &info.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &info.height);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(info.width * info.height) * 3);
    // GL pads each row to a multiple of four bytes by default. Packed rows make the buffer of
    // width × height × 3 bytes and the offset below right for any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // For a 32 × 32 image this is (16 × 32 + 16) × 3 = 1584, the red byte of the texel at column
    // 16 of row 16.
    const std::size_t at =
        (static_cast<std::size_t>(info.height / 2) * info.width + info.width / 2) * 3;
    std::copy_n(&pixels[at], 3, info.middle);
    return info;
}

// All the triangles have one image and one pair of scales; returns the image.
unsigned int commonImage(const std::vector<const Polygon*>& faces, float scaleU, float scaleV) {
    // An ASSERT cannot be used in a function that returns a value, so an empty list is recorded as
    // a failure here and gives 0 at the end, without front() being called on it.
    EXPECT_FALSE(faces.empty());
    for (const Polygon* face : faces) {
        EXPECT_EQ(face->texture, faces.front()->texture);
        EXPECT_FLOAT_EQ(face->scaleU, scaleU);
        EXPECT_FLOAT_EQ(face->scaleV, scaleV);
    }
    return faces.empty() ? 0 : faces.front()->texture;
}

TEST_F(RoomSurfaces, EachFaceGetsTheImageOfItsNameAtItsRealSizeOrABuiltInOne) {
    writeBytes(beside() / "Brick.TGA", solidImage(32, 32, 200, 30, 20));
    // Width and height differ, so the scales checked for this image, 1/128 and -1/64, would show
    // the two being swapped.
    writeBytes(beside() / "big.tga", solidImage(128, 64, 20, 200, 30));
    TestRoom room;
    room.north = "brick";
    room.east = "BIG";
    // No stone.tga is written, so the faces with this name fall back to the image of their facing.
    room.south = "stone";
    room.floor = "stone";
    room.ceiling = "sky1";
    room.inside = {boxBrush({300, 16, 8}, {400, 80, 24}, "*water1", false),
                   boxBrush({300, 160, 8}, {400, 224, 24}, "*lava1", false)};
    load(room);
    EXPECT_TRUE(messages.messages.empty());

    const unsigned int brick = commonImage(northWall(), 1.0f / 32, -1.0f / 32);
    const TexelInfo brickTexels = texelInfo(brick);
    EXPECT_EQ(brickTexels.width, 32);
    EXPECT_EQ(brickTexels.middle[0], 200);
    EXPECT_EQ(brickTexels.middle[1], 30);
    const unsigned int big = commonImage(eastWall(), 1.0f / 128, -1.0f / 64);
    EXPECT_EQ(texelInfo(big).middle[1], 200);

    // Faces without an image of their own.
    EXPECT_EQ(commonImage(southWall(), 1.0f / 64, -1.0f / 64), WALL_NAME);
    EXPECT_EQ(commonImage(floorFaces(), 1.0f / 64, -1.0f / 64), FLOOR_NAME);
    const TexelInfo sky = texelInfo(commonImage(ceilingFaces(), 1.0f / 256, -1.0f / 256));
    EXPECT_EQ(sky.width, 256);
    // The water brush spans map x 300 to 400, y 16 to 80 and z 8 to 24. Over 8, with z taken from
    // -y, that is x 37.5 to 50, y 1 to 3 and z -10 to -2. The lava's y 160 to 224 becomes z -28 to
    // -20, so the two ranges of z tell the pools apart.
    const auto pool = [&](float zMin, float zMax) {
        return triangles([=](const Vector& p) {
            return p.x >= 37.5f && p.x <= 50.0f && p.y >= 1.0f && p.y <= 3.0f && p.z >= zMin &&
                   p.z <= zMax;
        });
    };
    const unsigned int water = commonImage(pool(-10.0f, -2.0f), 1.0f / 64, -1.0f / 64);
    const unsigned int lava = commonImage(pool(-28.0f, -20.0f), 1.0f / 64, -1.0f / 64);
    EXPECT_NE(water, lava);
    const TexelInfo waterTexels = texelInfo(water);
    // The image is 256 texels wide yet the faces were just checked at a scale of 1/64: a built-in
    // image repeats by its listed distance, while an image from a folder repeats by its size.
    EXPECT_EQ(waterTexels.width, 256);
    EXPECT_EQ(texelInfo(lava).width, 256);

    // Each file was read once, the level's own from beside it and the rest from the working
    // directory.
    const std::vector<fs::path> read = surfaces->read;
    // Two images of the level and three built-in ones. The name stone adds nothing, as there is no
    // file to read for it.
    EXPECT_EQ(read.size(), 5u);
    for (const fs::path& file : {beside() / "Brick.TGA", beside() / "big.tga", fs::path("sky.tga"),
                                 fs::path("water.tga"), fs::path("lava.tga")}) {
        EXPECT_EQ(std::count(read.begin(), read.end(), file), 1) << file;
    }
    EXPECT_TRUE(surfaces->failed.empty());
}

TEST_F(RoomSurfaces, TheFolderGivenComesBeforeTheOneBesideTheLevel) {
    writeBytes(beside() / "brick.tga", solidImage(32, 32, 200, 30, 20));
    writeBytes(beside() / "stone.tga", solidImage(16, 16, 20, 30, 200));
    // Differs from the brick beside the level in size as well as colour, so both the scale and the
    // texels checked below must come from this file. Its capitals also keep the match independent
    // of case.
    writeBytes(directory.path() / "mine" / "BRICK.tga", solidImage(64, 64, 10, 220, 10));
    TestRoom room;
    room.north = "brick";
    room.south = "stone";
    // The folder is given relative to the working directory, which is the temporary one.
    load(room, {"mine"});
    EXPECT_EQ(texelInfo(commonImage(northWall(), 1.0f / 64, -1.0f / 64)).middle[1], 220);
    EXPECT_EQ(texelInfo(commonImage(southWall(), 1.0f / 16, -1.0f / 16)).middle[2], 200);
}

TEST_F(RoomSurfaces, TheFoldersGivenAreSearchedInTheirOrder) {
    writeBytes(beside() / "brick.tga", solidImage(32, 32, 200, 30, 20));
    writeBytes(beside() / "stone.tga", solidImage(16, 16, 20, 30, 200));
    // The three images sit at different depths of the search: brick is in all three folders, stone
    // in second and beside the level, plank only beside it. The walls checked below thus come from
    // the first folder, the second and the last resort, in that order.
    writeBytes(beside() / "plank.tga", solidImage(4, 4, 90, 60, 30));
    writeBytes(directory.path() / "first" / "BRICK.tga", solidImage(64, 64, 10, 220, 10));
    writeBytes(directory.path() / "second" / "brick.tga", solidImage(128, 128, 5, 5, 5));
    writeBytes(directory.path() / "second" / "Stone.tga", solidImage(8, 8, 1, 2, 250));
    TestRoom room;
    room.north = "brick";
    room.south = "stone";
    room.east = "plank";
    load(room, {"first", "second"});
    EXPECT_EQ(texelInfo(commonImage(northWall(), 1.0f / 64, -1.0f / 64)).middle[1], 220);
    EXPECT_EQ(texelInfo(commonImage(southWall(), 1.0f / 8, -1.0f / 8)).middle[2], 250);
    EXPECT_EQ(texelInfo(commonImage(eastWall(), 1.0f / 4, -1.0f / 4)).middle[0], 90);
}

// u, v on the east wall (facing the map's −x: u along +y, v down) at the image's real size: a
// 256 × 128 wall holds 8 × 4 repeats of a 32-texel image and 2 × 1 of a 128-texel one.
TEST_F(RoomSurfaces, AnImageRepeatsEveryWidthAndHeightOfItsTexels) {
    // Two sizes, because a fixed repeat could fit one of them by chance.
    for (const int size : {32, 128}) {
        SCOPED_TRACE(size);
        writeBytes(beside() / "striped.tga", stripedImage(size));
        TestRoom room;
        room.east = "striped";
        load(room);
        const std::vector<const Polygon*> wall = eastWall();
        ASSERT_FALSE(wall.empty());
        // Start outside any value the wall can have, so the first corner replaces all four.
        float uMin = 1e9f, uMax = -1e9f, vMin = 1e9f, vMax = -1e9f;
        for (const Polygon* face : wall) {
            for (const Vertex& corner : face->vertices) {
                const float u = corner.u * face->scaleU;
                // The corner's v is -z in texels and the scale is negative too, so the signs
                // cancel: at the ceiling, -128 × -1/32 is repeat 4.
                const float v = corner.v * face->scaleV;
                uMin = std::min(uMin, u);
                uMax = std::max(uMax, u);
                vMin = std::min(vMin, v);
                vMax = std::max(vMax, v);
                // Map (512, y, z): u = y, v = −z texels; the image's bottom row is its first,
                // so image repeats count up the wall.
                const float mapY = -corner.position.z * 8.0f;
                const float mapZ = corner.position.y * 8.0f;
                EXPECT_NEAR(u, mapY / size, 1e-4f);
                EXPECT_NEAR(v, mapZ / size, 1e-4f);
            }
        }
        // The single corners could all agree with the formula on a wall that is only partly there;
        // the spans show that the faces found cover its full 256 × 128.
        EXPECT_NEAR(uMax - uMin, 256.0f / size, 1e-4f);
        EXPECT_NEAR(vMax - vMin, 128.0f / size, 1e-4f);
    }
}

TEST_F(RoomSurfaces, AnImageThatDoesNotLoadIsReportedOnceAndItsFacesGetTheBuiltInImage) {
    struct Case {
        const char* file;
        Bytes bytes;
        const char* reason;
    };
    // Three ways to fail. The first has all its 4 × 4 × 2 = 32 bytes, so only the 16-bit depth is
    // wrong; the second has no usable header; the third promises 64 × 64 × 3 = 12288 bytes and
    // holds 100.
    const Case cases[] = {
        {"Bad.tga", tgaFile(4, 4, 16, Bytes(32, 0)), "Image must be 24 or 32 bit"},
        {"bad.tga", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
         "not an uncompressed 24- or 32-bit TGA image"},
        {"bad.tga", tgaFile(64, 64, 24, Bytes(100, 0)), "Image load failed for unknown reason."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Without this the Bad.tga of the first round would lie beside the bad.tga of the next,
        // and both answer to the same key.
        fs::remove_all(beside());
        writeBytes(beside() / c.file, c.bytes);
        messages.messages.clear();
        // Four walls and the floor name the broken image.
        TestRoom room;
        // Five faces ask for one image, in a spelling that no file has, so the single message
        // expected below means that the failure is remembered by key.
        room.north = room.south = room.east = room.west = room.floor = "BAD";
        load(room);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].caption, "Error");
        // The message gives the path as the file is spelled on disk, not the BAD written in the
        // map.
        EXPECT_EQ(messages.messages[0].text, (beside() / c.file).string() + ": " + c.reason +
                                                 "\nIts faces get a built-in image.");
        // A broken image is listed as read and as failed, and once in each, so it was not tried
        // again for the other faces.
        EXPECT_EQ(surfaces->read, std::vector<fs::path>{beside() / c.file});
        EXPECT_EQ(surfaces->failed, std::vector<fs::path>{beside() / c.file});
        EXPECT_EQ(commonImage(eastWall(), 1.0f / 64, -1.0f / 64), WALL_NAME);
        EXPECT_EQ(commonImage(northWall(), 1.0f / 64, -1.0f / 64), WALL_NAME);
        EXPECT_EQ(commonImage(floorFaces(), 1.0f / 64, -1.0f / 64), FLOOR_NAME);
    }
}

} // namespace
