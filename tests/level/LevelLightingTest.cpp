// The lightmap bake of level files: the lights' keys as the compiler reads them, shadows of the
// tree's solid leaves, light colours, the falloffs, lightmaps that meet without seams across a
// face's triangles and across neighbouring faces, and the pages' packing. Values are read back
// the way OpenGL's linear filter reads a page.
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"
#include "level/bake/Bake.h"
#include "level/bake/LightKeys.h"
#include "support/BakedLevel.h"
#include "world/Bsp.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

MapFile readTestMap(const std::string& name) {
    MapFile map;
    std::vector<MapMessage> messages;
    EXPECT_TRUE(readMapFile(std::string(SANDREL_TEST_MAPS) + "/" + name, map, messages));
    return map;
}

// lit_pillar.map: room A (x 0..512, y 0..256) with its white light and the pillar, room B
// (x 0..500, y 320..570) with its red light.
MapFile litPillar() {
    return readTestMap("lit_pillar.map");
}

constexpr double AMBIENT = 20.0;

bool inRoomB(const Vector3d& p) {
    return p.y > 320.0 - 1e-6;
}

} // namespace

TEST(LevelLightingTest, TheLightsAndTheAmbientFloorComeFromTheEntitiesKeys) {
    struct Case {
        const char* what;
        Keys keys;
        double intensity;
        Vector3d colour;
        double wait;
        LightFalloff falloff;
    };
    const Vector3d white{1, 1, 1};
    const Case cases[] = {
        {"defaults", {}, 300, white, 1, LightFalloff::Linear},
        {"light", {{"light", "200"}}, 200, white, 1, LightFalloff::Linear},
        {"_light alone", {{"_light", "150"}}, 150, white, 1, LightFalloff::Linear},
        {"_light with a colour",
         {{"_light", "255 128 0 250"}},
         250,
         {1, 128.0 / 255, 0},
         1,
         LightFalloff::Linear},
        {"light before _light",
         {{"light", "100"}, {"_light", "50"}},
         100,
         white,
         1,
         LightFalloff::Linear},
        {"_color 0..1", {{"_color", "0.5 0.25 1"}}, 300, {0.5, 0.25, 1}, 1, LightFalloff::Linear},
        {"wait and delay",
         {{"wait", "2"}, {"delay", "2"}},
         300,
         white,
         2,
         LightFalloff::InverseSquare},
        {"no wait", {{"wait", "0"}}, 300, white, 1, LightFalloff::Linear},
        {"negative wait", {{"wait", "-3"}}, 300, white, 1, LightFalloff::Linear},
        {"inverse", {{"delay", "1"}}, 300, white, 1, LightFalloff::Inverse},
        {"none", {{"delay", "3"}}, 300, white, 1, LightFalloff::None},
        {"from the light", {{"delay", "5"}}, 300, white, 1, LightFalloff::InverseSquareFromLight},
        {"local minimum", {{"delay", "4"}}, 300, white, 1, LightFalloff::LocalMinimum},
        {"unknown delay", {{"delay", "6"}}, 300, white, 1, LightFalloff::Linear},
        {"negative delay", {{"delay", "-1"}}, 300, white, 1, LightFalloff::Linear},
        {"light with a colour",
         {{"light", "0 255 0 180"}},
         180,
         {0, 1, 0},
         1,
         LightFalloff::Linear},
        {"_color wins over light's colour",
         {{"light", "0 255 0 180"}, {"_color", "255 0 0"}},
         180,
         {1, 0, 0},
         1,
         LightFalloff::Linear},
        {"huge delay", {{"delay", "1e300"}}, 300, white, 1, LightFalloff::Linear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFile map = litPillar();
        MapEntity* light = entityOf(map, "light");
        ASSERT_NE(light, nullptr);
        light->keys = {{"classname", "light_torch_small_walltorch"}, {"origin", "96 128 96"}};
        light->keys.insert(light->keys.end(), c.keys.begin(), c.keys.end());
        CompiledLevel level;
        std::vector<MapMessage> messages;
        compileMap(map, level, messages);
        const LightKeys keys = readLightKeys(level.mapEntities);
        ASSERT_EQ(keys.points.size(), 2u);
        const PointLight& parsed = keys.points[0];
        EXPECT_EQ(parsed.position, (Vector3d{96, 128, 96}));
        EXPECT_DOUBLE_EQ(parsed.intensity, c.intensity);
        EXPECT_NEAR(parsed.colour.x, c.colour.x, 1e-12);
        EXPECT_NEAR(parsed.colour.y, c.colour.y, 1e-12);
        EXPECT_NEAR(parsed.colour.z, c.colour.z, 1e-12);
        EXPECT_DOUBLE_EQ(parsed.wait, c.wait);
        EXPECT_EQ(parsed.falloff, c.falloff);
    }

    // A light a trigger switches on later gives nothing at the start.
    const std::pair<Keys, size_t> switched[] = {
        {{{"targetname", "lamp"}, {"spawnflags", "1"}}, 1},
        {{{"targetname", "lamp"}, {"spawnflags", "3"}}, 1},
        {{{"targetname", "lamp"}, {"spawnflags", "2"}}, 2},
        {{{"targetname", "lamp"}}, 2},
        {{{"spawnflags", "1"}}, 2},
    };
    for (const auto& [keys, count] : switched) {
        MapFile map = litPillar();
        MapEntity* light = entityOf(map, "light");
        light->keys.insert(light->keys.end(), keys.begin(), keys.end());
        CompiledLevel level;
        std::vector<MapMessage> messages;
        compileMap(map, level, messages);
        EXPECT_EQ(readLightKeys(level.mapEntities).points.size(), count);
    }

    const std::pair<Keys, double> floors[] = {
        {{{"light", "20"}}, 20},
        {{{"_minlight", "12"}}, 12},
        {{{"light", "20"}, {"_minlight", "12"}}, 20},
        {{{"light", "0"}}, 0},
        {{{"light", "-5"}}, 0},
        {{{"_minlight", "bright"}}, 0},
        {{}, 0},
    };
    for (const auto& [keys, minimum] : floors) {
        MapFile map = litPillar();
        MapEntity* world = entityOf(map, "worldspawn");
        ASSERT_NE(world, nullptr);
        world->keys = {{"classname", "worldspawn"}};
        world->keys.insert(world->keys.end(), keys.begin(), keys.end());
        CompiledLevel level;
        std::vector<MapMessage> messages;
        compileMap(map, level, messages);
        EXPECT_DOUBLE_EQ(readLightKeys(level.mapEntities).settings.minimumLight, minimum);
    }
}

TEST(LevelLightingTest, APillarShadesTheWallAndTheFloorBehindItFromTheLight) {
    const auto lit = bake(litPillar());
    // The light at (96, 128, 96), the pillar across y 112..144 from x 240 to 272: its shadow
    // on the east wall (x 512) spans about y 82..174.
    const Rgb behind = lightAt(*lit, {512, 128, 96}, WEST);
    const Rgb south = lightAt(*lit, {512, 24, 96}, WEST);
    const Rgb north = lightAt(*lit, {512, 232, 96}, WEST);
    for (size_t c = 0; c < 3; ++c) {
        // Only the ambient floor is left in the shadow.
        EXPECT_NEAR(behind[c], AMBIENT, 0.5);
        EXPECT_GT(south[c], 120.0);
        EXPECT_GT(north[c], 120.0);
    }
    // On the floor: right behind the pillar, and as far from the light beside its shadow.
    const Rgb shaded = lightAt(*lit, {400, 128, 0}, UP);
    const Rgb open = lightAt(*lit, {400, 24, 0}, UP);
    EXPECT_NEAR(shaded[0], AMBIENT, 0.5);
    EXPECT_GT(open[0], 100.0);

    // Without the pillar the wall behind it is lit like its sides.
    MapFile map = litPillar();
    std::vector<MapBrush>& brushes = entityOf(map, "worldspawn")->brushes;
    MapBrush pillar = brushes.back();
    brushes.pop_back();
    const auto bare = bake(map);
    EXPECT_GT(lightAt(*bare, {512, 128, 96}, WEST)[0], south[0]);

    // A pillar of detail whose skip side towards the light leaves its inside open shades the
    // wall all the same.
    pillar.faces.front().texture = "skip";
    MapEntity& detail = map.entities.emplace_back();
    detail.keys = {{"classname", "func_detail_wall"}};
    detail.brushes.push_back(pillar);
    const auto laid = bake(map);
    int child = laid->level.root;
    while (child >= 0) {
        const CompiledNode& node = laid->level.nodes[child];
        child =
            node.children[planeDistance(laid->level.planes[node.plane], {256, 128, 96}) >= 0.0 ? 0
                                                                                               : 1];
    }
    EXPECT_TRUE(laid->level.leaves[-1 - child].detail);
    EXPECT_NEAR(lightAt(*laid, {512, 128, 96}, WEST)[0], AMBIENT, 0.5);
}

TEST(LevelLightingTest, ALightsColourTintsItsSurfacesAndTheAmbientFloorHoldsElsewhere) {
    const auto lit = bake(litPillar());
    // Room B's red light right above this floor point.
    const Rgb red = lightAt(*lit, {250, 445, 0}, UP);
    EXPECT_GT(red[0], 200.0);
    EXPECT_NEAR(red[1], AMBIENT, 0.5);
    EXPECT_NEAR(red[2], AMBIENT, 0.5);
    // Room A's white light, which the wall between the rooms keeps out of room B.
    const Rgb white = lightAt(*lit, {150, 128, 0}, UP);
    EXPECT_GT(white[0], 200.0);
    EXPECT_DOUBLE_EQ(white[0], white[1]);
    EXPECT_DOUBLE_EQ(white[0], white[2]);
    // Every lumel of room B is red.
    for (const FaceRef& ref : facesWhere(lit->level, inRoomB)) {
        const FaceLightmap& face = lit->baked.faces[ref.leaf][ref.face];
        const LightmapPage& page = lit->baked.pages[face.page];
        for (int j = 0; j < face.height; ++j) {
            for (int i = 0; i < face.width; ++i) {
                const std::uint8_t* rgb =
                    &page.rgb[(static_cast<size_t>(face.y + j) * page.width + face.x + i) * 3];
                EXPECT_GT(rgb[0], AMBIENT);
                EXPECT_EQ(rgb[1], AMBIENT);
                EXPECT_EQ(rgb[2], AMBIENT);
            }
        }
    }
}

TEST(LevelLightingTest, TheFalloffsKeepTheirOrderAwayFromTheLight) {
    // Room B's light, 200 strong and white, over the floor: one point 90 units below it, one
    // 226 units away.
    const Vector3d nearPoint{250, 445, 0};
    const Vector3d farPoint{60, 360, 0};
    const auto valuesWith = [&](const Keys& keys) {
        MapFile map = litPillar();
        MapEntity* light = entityOf(map, "light_globe");
        light->keys = {{"classname", "light"}, {"origin", "250 445 90"}, {"light", "200"}};
        light->keys.insert(light->keys.end(), keys.begin(), keys.end());
        const auto lit = bake(map);
        return std::pair{lightAt(*lit, nearPoint, UP)[0], lightAt(*lit, farPoint, UP)[0]};
    };
    const auto [linearNear, linearFar] = valuesWith({});
    const auto [waitNear, waitFar] = valuesWith({{"wait", "2"}});
    const auto [inverseNear, inverseFar] = valuesWith({{"delay", "1"}});
    const auto [squareNear, squareFar] = valuesWith({{"delay", "2"}});
    const auto [noneNear, noneFar] = valuesWith({{"delay", "3"}});
    const auto [fromLightNear, fromLightFar] = valuesWith({{"delay", "5"}});

    // Linear: 200 − 90 below the light; nothing left at 226 units; half as far with wait 2.
    EXPECT_NEAR(linearNear, 110.0, 3.0);
    EXPECT_NEAR(linearFar, AMBIENT, 0.5);
    EXPECT_LT(waitNear, linearNear - 60.0);
    EXPECT_NEAR(waitFar, AMBIENT, 0.5);
    // The inverse falloffs and none give the light's own value within 128 units.
    EXPECT_NEAR(inverseNear, 200.0, 3.0);
    EXPECT_NEAR(squareNear, 200.0, 3.0);
    EXPECT_NEAR(noneNear, 200.0, 3.0);
    EXPECT_LT(fromLightNear, 100.0);
    // Farther away none keeps its value (but for the angle), inverse falls slower than inverse
    // square, which falls slower than from the light.
    EXPECT_GT(noneFar, inverseFar + 20.0);
    EXPECT_GT(inverseFar, squareFar + 20.0);
    EXPECT_GT(squareFar, fromLightFar + 10.0);
}

TEST(LevelLightingTest, AFacesTrianglesShareItsLightmapAndMeetWithoutASeam) {
    const auto lit = bake(litPillar());
    const std::vector<std::vector<PolygonLightmap>> polygons =
        polygonLightmaps(lit->level, lit->world, lit->baked);
    int sharedEdges = 0;
    lit->world.world.tree.leafList.forEach([&](const NodeRef& ref) {
        const size_t l = static_cast<size_t>(ref.node->id - 1);
        const std::vector<PolygonSource>& sources = lit->world.polygonSources[l];
        ASSERT_EQ(polygons[l].size(), static_cast<size_t>(ref.node->polygonCount()));
        ASSERT_EQ(sources.size(), polygons[l].size());
        for (size_t i = 0; i < sources.size(); ++i) {
            const PolygonLightmap& record = polygons[l][i];
            const FaceRef face{static_cast<int>(l), sources[i].face};
            const std::vector<Vector3d>& points = faceOf(lit->level, face).winding.points;
            EXPECT_EQ(record.page, lit->baked.faces[l][face.face].page);
            for (int k = 0; k < 3; ++k) {
                // The record's corner k is the drawn polygon's vertex k.
                const Vector3d world =
                    lit->world.transform.apply(points[size_t(sources[i].corners[k])]);
                const Vector& vertex = ref.node->polygons[i].vertices[k].position;
                EXPECT_NEAR(vertex.x, world.x, 1e-4);
                EXPECT_NEAR(vertex.y, world.y, 1e-4);
                EXPECT_NEAR(vertex.z, world.z, 1e-4);
            }
            if (i == 0 || sources[i - 1].face != sources[i].face) {
                continue;
            }
            // An edge this triangle shares with the one before (the same two points of the
            // face): both read the same light along it.
            const PolygonLightmap& before = polygons[l][i - 1];
            int mine[2] = {-1, -1};
            int theirs[2] = {-1, -1};
            for (int a = 0; a < 3 && mine[1] < 0; ++a) {
                for (int b = 0; b < 3; ++b) {
                    if (sources[i].corners[a] == sources[i - 1].corners[b]) {
                        (mine[0] < 0 ? mine[0] : mine[1]) = a;
                        (theirs[0] < 0 ? theirs[0] : theirs[1]) = b;
                    }
                }
            }
            if (mine[1] < 0) {
                continue;
            }
            const LightmapPage& page = lit->baked.pages[record.page];
            const auto along = [](const PolygonLightmap& p, const int ends[2], double a) {
                return std::pair<double, double>{p.s[ends[0]] + (p.s[ends[1]] - p.s[ends[0]]) * a,
                                                 p.t[ends[0]] + (p.t[ends[1]] - p.t[ends[0]]) * a};
            };
            for (double a = 0.0; a <= 1.0; a += 0.125) {
                const auto [ms, mt] = along(record, mine, a);
                const auto [ts, tt] = along(before, theirs, a);
                const Rgb mineLight = filtered(page, ms, mt);
                const Rgb theirLight = filtered(page, ts, tt);
                for (size_t c = 0; c < 3; ++c) {
                    EXPECT_NEAR(mineLight[c], theirLight[c], 1e-3);
                }
            }
            sharedEdges += 1;
        }
    });
    EXPECT_GT(sharedEdges, 10);
}

TEST(LevelLightingTest, FaceEdgesAreLitLikeTheFaceAndNeighbouringFacesMeetWithoutASeam) {
    const auto lit = bake(litPillar());
    // Room B has one light and nothing in its way, and sizes that are no whole number of
    // lumels: no lumel of a face's grid may show what lies beyond the face's edge.
    int edgePoints = 0;
    for (const FaceRef& ref : facesWhere(lit->level, inRoomB)) {
        const Winding& winding = faceOf(lit->level, ref).winding;
        const Vector3d middle = winding.centre();
        for (size_t k = 0; k < winding.points.size(); ++k) {
            const Vector3d& from = winding.points[k];
            const Vector3d& to = winding.points[(k + 1) % winding.points.size()];
            for (double a = 0.0; a < 1.0; a += 0.25) {
                const Vector3d edge = from + (to - from) * a;
                const Vector3d in = edge + normalized(middle - edge) * 2.0;
                EXPECT_NEAR(lightOn(*lit, ref, edge)[0], lightOn(*lit, ref, in)[0], 6.0);
                edgePoints += 1;
            }
        }
    }
    EXPECT_GT(edgePoints, 20);

    // Where the tree cut a surface into faces, each face's light at their common edge is its
    // neighbour's: the faces of a plane share their lumels' places. Away from the pillar's
    // shadow, whose edge falls differently on lumels pushed inside different faces.
    const auto unshaded = [](const Vector3d& p) { return p.x < 248.0 || inRoomB(p); };
    int sharedPoints = 0;
    for (const FaceRef& ref : facesWhere(lit->level, unshaded)) {
        const CompiledFace& face = faceOf(lit->level, ref);
        const Vector3d& normal = lit->level.planes[face.plane].normal;
        const std::vector<Vector3d>& points = face.winding.points;
        for (size_t k = 0; k < points.size(); ++k) {
            const Vector3d& from = points[k];
            const Vector3d& to = points[(k + 1) % points.size()];
            for (double a = 0.125; a < 1.0; a += 0.25) {
                const Vector3d edge = from + (to - from) * a;
                if (!unshaded(edge)) {
                    continue;
                }
                for (const FaceRef& other : facesAt(lit->level, edge, normal)) {
                    if (other.leaf == ref.leaf && other.face == ref.face) {
                        continue;
                    }
                    EXPECT_NEAR(lightOn(*lit, ref, edge)[0], lightOn(*lit, other, edge)[0], 4.0);
                    sharedPoints += 1;
                }
            }
        }
    }
    EXPECT_GT(sharedPoints, 0);
}

namespace {

// Every face's grid and border inside its page, no two overlapping, each border texel a copy of
// the grid's nearest edge texel, and every page a power of two no larger than a full page.
void expectPacked(const LevelLightmaps& baked) {
    std::vector<std::vector<bool>> taken;
    for (const LightmapPage& page : baked.pages) {
        EXPECT_GT(page.width, 0);
        EXPECT_LE(page.width, LIGHTMAP_PAGE_SIZE);
        EXPECT_LE(page.height, LIGHTMAP_PAGE_SIZE);
        EXPECT_EQ(page.width & (page.width - 1), 0);
        EXPECT_EQ(page.height & (page.height - 1), 0);
        EXPECT_EQ(page.rgb.size(), static_cast<size_t>(page.width) * page.height * 3);
        taken.emplace_back(static_cast<size_t>(page.width) * page.height, false);
    }
    long long lumels = 0;
    for (const std::vector<FaceLightmap>& leaf : baked.faces) {
        for (const FaceLightmap& face : leaf) {
            if (face.page < 0) {
                continue;
            }
            ASSERT_LT(face.page, static_cast<int>(baked.pages.size()));
            const LightmapPage& page = baked.pages[face.page];
            ASSERT_GE(face.x, 1);
            ASSERT_GE(face.y, 1);
            ASSERT_LE(face.x + face.width + 1, page.width);
            ASSERT_LE(face.y + face.height + 1, page.height);
            lumels += static_cast<long long>(face.width) * face.height;
            for (int y = face.y - 1; y <= face.y + face.height; ++y) {
                for (int x = face.x - 1; x <= face.x + face.width; ++x) {
                    const size_t at = static_cast<size_t>(y) * page.width + x;
                    ASSERT_FALSE(taken[face.page][at]) << "texel " << x << ", " << y;
                    taken[face.page][at] = true;
                    const int ex = std::clamp(x, face.x, face.x + face.width - 1);
                    const int ey = std::clamp(y, face.y, face.y + face.height - 1);
                    const size_t edge = static_cast<size_t>(ey) * page.width + ex;
                    for (size_t c = 0; c < 3; ++c) {
                        ASSERT_EQ(page.rgb[at * 3 + c], page.rgb[edge * 3 + c]);
                    }
                }
            }
        }
    }
    EXPECT_EQ(lumels, baked.lumels);
}

} // namespace

TEST(LevelLightingTest, FacesArePackedIntoPowerOfTwoPagesAndTheBakeIsTheSameEveryRun) {
    std::vector<MapFile> maps{litPillar()};
    addLevelIfPresent(maps, std::string(SANDREL_SHARED_LEVELS) + "/e3m4.map");
    for (const MapFile& map : maps) {
        SCOPED_TRACE(map.name);
        const auto lit = bake(map);
        expectPacked(lit->baked);
        EXPECT_GT(lit->baked.lumels, 0);
        // Sky and liquids have no lightmap; every other face has one.
        for (size_t l = 0; l < lit->level.leaves.size(); ++l) {
            for (size_t f = 0; f < lit->level.leaves[l].faces.size(); ++f) {
                const std::string& texture =
                    lit->level.textures[lit->level.leaves[l].faces[f].texture];
                const bool own = texture.starts_with('*') || texture.starts_with("sky") ||
                                 texture.starts_with("SKY");
                EXPECT_EQ(lit->baked.faces[l][f].page < 0, own) << texture;
            }
        }
        LevelLightmaps again;
        bakeLevelLights(lit->level, {}, again);
        ASSERT_EQ(again.pages.size(), lit->baked.pages.size());
        for (size_t p = 0; p < again.pages.size(); ++p) {
            EXPECT_TRUE(again.pages[p].rgb == lit->baked.pages[p].rgb) << "page " << p;
        }
    }
}

TEST(LevelLightingTest, SkyGetsNoLightmapWhateverItsFolderOrCase) {
    MapFile map = litPillar();
    std::vector<MapBrush>& brushes = entityOf(map, "worldspawn")->brushes;
    // Room A's ceiling, then room B's.
    for (MapFace& face : brushes[1].faces) {
        face.texture = "base/sky1";
    }
    for (MapFace& face : brushes[2].faces) {
        face.texture = "SKY4";
    }
    const auto lit = bake(map);
    const Vector3d DOWN{0, 0, -1};
    for (const Vector3d& point : {Vector3d{150, 128, 192}, Vector3d{250, 445, 180}}) {
        const std::vector<FaceRef> faces = facesAt(lit->level, point, DOWN);
        ASSERT_FALSE(faces.empty());
        for (const FaceRef& ref : faces) {
            EXPECT_EQ(lit->baked.faces[ref.leaf][ref.face].page, -1);
        }
    }
    EXPECT_GT(lightAt(*lit, {150, 128, 0}, UP)[0], 200.0);
}

TEST(LevelLightingTest, AnIllusionaryPillarIsLitButCastsNoShadow) {
    MapFile map = litPillar();
    std::vector<MapBrush>& brushes = entityOf(map, "worldspawn")->brushes;
    MapBrush pillar = brushes.back();
    brushes.pop_back();
    const auto bare = bake(map);
    MapEntity& ghost = map.entities.emplace_back();
    ghost.keys = {{"classname", "func_detail_illusionary"}};
    ghost.brushes.push_back(pillar);
    const auto lit = bake(map);
    // The wall and the floor behind it as bright as with no pillar at all.
    EXPECT_NEAR(lightAt(*lit, {512, 128, 96}, WEST)[0], lightAt(*bare, {512, 128, 96}, WEST)[0],
                0.5);
    EXPECT_NEAR(lightAt(*lit, {400, 128, 0}, UP)[0], lightAt(*bare, {400, 128, 0}, UP)[0], 0.5);
    // Its own side towards the light is drawn and lit.
    EXPECT_GT(lightAt(*lit, {240, 128, 96}, WEST)[0], 100.0);
}
