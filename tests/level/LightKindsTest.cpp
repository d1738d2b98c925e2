// The light kinds of the baker on the test room: the point lights' keys and the worldspawn's
// settings, spotlights, surface lights, local minimum lights, the brush entities' shadows,
// minimum light and lumel spacing, phong shading, _deviance, animated styles in layers, the
// trace the light kinds share, and bakes that give the same bytes whatever the thread count.
#ifdef _WIN32
// The test room's header makes scratch folders with mkdtemp, which mingw's C library lacks.
#include "windows/Mkdtemp.h"
#endif

#include "level/ThreadPool.h"
#include "level/bake/Bake.h"
#include "level/bake/LightKeys.h"
#include "level/bake/PointLights.h"
#include "level/bake/Trace.h"
#include "support/BakedLevel.h"
#include "support/HostileMaps.h"
#include "support/TestRoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The test room (inside x 0..512, y 0..256, z 0..128) without its light: the worldspawn holds
// only `world` (so no minimum light unless it sets one), with more entities and world brushes.
MapFile room(const Keys& world, const std::vector<MapEntity>& entities,
             const std::vector<MapBrush>& inside = {}, const std::string& ceiling = "ceiling") {
    TestRoom test;
    test.lit = false;
    test.entities = entities;
    test.inside = inside;
    test.ceiling = ceiling;
    MapFile map;
    std::vector<MapMessage> messages;
    EXPECT_TRUE(parseMap(test.text(), "room.map", map, messages));
    MapEntity* worldspawn = entityOf(map, "worldspawn");
    worldspawn->keys = {{"classname", "worldspawn"}};
    worldspawn->keys.insert(worldspawn->keys.end(), world.begin(), world.end());
    return map;
}

MapEntity entity(const std::string& className, const Keys& keys,
                 const std::vector<MapBrush>& brushes = {}) {
    MapEntity made;
    made.keys = {{"classname", className}};
    made.keys.insert(made.keys.end(), keys.begin(), keys.end());
    made.brushes = brushes;
    return made;
}

MapEntity light(const Keys& keys) {
    return entity("light", keys);
}

// A pillar from the floor to the ceiling across the room's middle.
MapBrush pillar() {
    return boxBrush({240, 112, 0}, {272, 144, 128}, "pillar", false);
}

Rgb floorAt(const Lit& lit, double x, double y) {
    return lightAt(lit, {x, y, 0}, UP);
}

void expectRgb(const Rgb& got, const Vector3d& expected, double tolerance) {
    EXPECT_NEAR(got[0], expected.x, tolerance);
    EXPECT_NEAR(got[1], expected.y, tolerance);
    EXPECT_NEAR(got[2], expected.z, tolerance);
}

const Vector3d EAST{1, 0, 0};

} // namespace

TEST(LightKindsTest, APointLightsKeysAndTheWorldspawnsSettingsGiveTheFloorBelowIt) {
    // The light 64 above the floor: its lumel right below samples 63 units from it, face on.
    struct Case {
        const char* what;
        Keys world;
        Keys light;
        Vector3d expected;
        // More lights at the same place.
        std::vector<Keys> more;
    };
    const Case cases[] = {
        {"linear by default", {}, {}, {237, 237, 237}, {}},
        {"light", {}, {{"light", "200"}}, {137, 137, 137}, {}},
        {"_falloff is the reach, wait left aside",
         {},
         {{"light", "200"}, {"_falloff", "100"}, {"wait", "4"}},
         {74, 74, 74},
         {}},
        {"wait", {}, {{"light", "200"}, {"wait", "2"}}, {74, 74, 74}, {}},
        {"no falloff", {}, {{"light", "200"}, {"delay", "3"}}, {200, 200, 200}, {}},
        {"_nostaticlight", {}, {{"_nostaticlight", "1"}}, {0, 0, 0}, {}},
        {"a negative light alone", {}, {{"light", "-100"}}, {0, 0, 0}, {}},
        {"a negative light takes away",
         {},
         {{"light", "200"}},
         {100, 100, 100},
         {{{"light", "-100"}}}},
        {"_color", {}, {{"light", "200"}, {"_color", "255 0 0"}}, {137, 0, 0}, {}},
        {"red, green, blue and the value", {}, {{"light", "0 255 0 200"}}, {0, 137, 0}, {}},
        {"_range", {{"_range", "1"}}, {{"light", "100"}}, {74, 74, 74}, {}},
        {"_dist", {{"_dist", "2"}}, {{"light", "200"}}, {74, 74, 74}, {}},
        {"_gamma", {{"_gamma", "2"}}, {{"light", "100"}}, {97.1, 97.1, 97.1}, {}},
        {"no minimum light when none is set", {}, {{"light", "10"}}, {0, 0, 0}, {}},
        {"_minlight", {{"_minlight", "30"}}, {{"light", "10"}}, {30, 30, 30}, {}},
        {"_minlight 0 stays 0", {{"_minlight", "0"}}, {{"light", "10"}}, {0, 0, 0}, {}},
        {"light before _minlight",
         {{"light", "25"}, {"_minlight", "60"}},
         {{"light", "10"}},
         {25, 25, 25},
         {}},
        {"_minlight_color",
         {{"_minlight", "30"}, {"_minlight_color", "255 0 0"}},
         {{"light", "10"}},
         {30, 0, 0},
         {}},
        {"_mincolor",
         {{"_minlight", "40"}, {"_mincolor", "0 0 1"}},
         {{"light", "10"}},
         {0, 0, 40},
         {}},
        {"the minimum under a brighter light", {{"_minlight", "30"}}, {}, {237, 237, 237}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MapEntity> entities;
        Keys keys{{"origin", "256 128 64"}};
        keys.insert(keys.end(), c.light.begin(), c.light.end());
        entities.push_back(light(keys));
        for (const Keys& more : c.more) {
            Keys moreKeys{{"origin", "256 128 64"}};
            moreKeys.insert(moreKeys.end(), more.begin(), more.end());
            entities.push_back(light(moreKeys));
        }
        const auto lit = bake(room(c.world, entities));
        expectRgb(floorAt(*lit, 256, 128), c.expected, 1.5);
    }
}

TEST(LightKindsTest, ASpotlightsConeOnTheFloorIsSharpWithoutASoftAngleAndSoftWithOne) {
    // Straight down from 120 above the floor, 200 strong without falloff, on lumels 4 apart: a
    // cone of 40 degrees reaches 43 units out, an inner one of 20 degrees 21.
    struct Case {
        const char* what;
        Keys keys;
        // Bounds of the light at 8, 36 and 52 units from the middle.
        double at8Least;
        double at36Least;
        double at36Most;
    };
    const Case cases[] = {
        {"sharp", {{"mangle", "0 -90 0"}, {"angle", "40"}}, 190, 180, 200},
        {"the default cone", {{"mangle", "0 -90 0"}}, 190, 180, 200},
        {"soft", {{"mangle", "0 -90 0"}, {"angle", "40"}, {"_softangle", "20"}}, 190, 40, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Keys keys{{"origin", "256 128 120"}, {"light", "200"}, {"delay", "3"}};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        const auto lit = bake(room({{"_world_units_per_luxel", "4"}}, {light(keys)}));
        EXPECT_GT(floorAt(*lit, 264, 128)[0], c.at8Least);
        const double at36 = floorAt(*lit, 292, 128)[0];
        EXPECT_GT(at36, c.at36Least);
        EXPECT_LT(at36, c.at36Most);
        EXPECT_LT(floorAt(*lit, 308, 128)[0], 1.0);
        EXPECT_LT(floorAt(*lit, 256, 180)[0], 1.0);
    }

    // Aimed at its target: the cone's middle is below the target, not below the light.
    const auto aimed = bake(room(
        {{"_world_units_per_luxel", "4"}},
        {light({{"origin", "256 128 120"}, {"light", "200"}, {"delay", "3"}, {"target", "spot"}}),
         entity("info_null", {{"origin", "352 128 0"}, {"targetname", "spot"}})}));
    EXPECT_GT(floorAt(*aimed, 352, 128)[0], 150.0);
    EXPECT_LT(floorAt(*aimed, 256, 128)[0], 1.0);
}

TEST(LightKindsTest, ASurfaceLightIsCopiedOverTheFacesOfItsTextureAndLightsTheRoom) {
    // The template stands in the middle of the room; the ceiling (512 by 256) is its texture or
    // not.
    struct Case {
        const char* what;
        std::string ceiling;
        std::string surface;
        Keys keys;
        size_t copies;
        double height;
    };
    const Case cases[] = {
        {"one copy per 128 units", "lamp", "lamp", {}, 8, 126},
        {"its name in any case", "LAMP", "lamp", {}, 8, 126},
        {"_surface_offset", "lamp", "lamp", {{"_surface_offset", "10"}}, 8, 118},
        {"another texture: the template casts nothing", "ceiling", "lamp", {}, 0, 0},
        {"never on sky", "sky1", "sky1", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Keys keys{{"origin", "256 128 64"}, {"light", "200"}, {"_surface", c.surface}};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        const MapFile map = room({}, {light(keys)}, {}, c.ceiling);
        const auto lit = bake(map);
        const LightKeys read = readLightKeys(lit->level.mapEntities);
        EXPECT_TRUE(read.points.empty());
        const std::vector<PointLight> copies = castPointLights(lit->level, read);
        ASSERT_EQ(copies.size(), c.copies);
        for (const PointLight& copy : copies) {
            EXPECT_NEAR(copy.position.z, c.height, 1e-9);
        }
        const double middle = floorAt(*lit, 256, 128)[0];
        const double corner = floorAt(*lit, 16, 16)[0];
        if (c.copies == 0) {
            EXPECT_EQ(middle, 0.0);
            EXPECT_EQ(corner, 0.0);
        } else {
            EXPECT_GT(middle, 40.0);
            EXPECT_GT(corner, 10.0);
        }
    }

    // A spotlight along the ceiling's normal shines down only.
    const auto spot = bake(room({},
                                {light({{"origin", "256 128 64"},
                                        {"light", "200"},
                                        {"_surface", "lamp"},
                                        {"_surface_spotlight", "1"}})},
                                {}, "lamp"));
    for (const PointLight& copy :
         castPointLights(spot->level, readLightKeys(spot->level.mapEntities))) {
        EXPECT_TRUE(copy.spot);
        EXPECT_NEAR(copy.spotDirection.z, -1.0, 1e-9);
    }
}

TEST(LightKindsTest, ALocalMinimumLightRaisesOnlyWhatItSeesAndWhatIsDarker) {
    // A light of 200 in the east half, the minimum light of 50 (delay 4) in the west half, a
    // pillar east of the minimum light.
    const MapEntity main = light({{"origin", "384 128 64"}, {"light", "200"}});
    const MapEntity minimum = light({{"origin", "64 128 64"}, {"light", "50"}, {"delay", "4"}});
    const MapBrush column = boxBrush({120, 96, 0}, {136, 160, 128}, "pillar", false);
    const auto without = bake(room({}, {main}, {column}));
    const auto with = bake(room({}, {main, minimum}, {column}));
    // In the dark west, raised to its value whatever the distance.
    EXPECT_NEAR(floorAt(*without, 32, 128)[0], 0.0, 0.5);
    EXPECT_NEAR(floorAt(*with, 32, 128)[0], 50.0, 1.0);
    EXPECT_NEAR(floorAt(*with, 16, 240)[0], 50.0, 1.0);
    // Behind the pillar from it, as dark as without it.
    EXPECT_LT(floorAt(*with, 200, 128)[0], 10.0);
    EXPECT_NEAR(floorAt(*with, 200, 128)[0], floorAt(*without, 200, 128)[0], 0.5);
    // Under the brighter light, as without it.
    EXPECT_GT(floorAt(*without, 384, 128)[0], 100.0);
    EXPECT_EQ(floorAt(*with, 384, 128), floorAt(*without, 384, 128));
}

TEST(LightKindsTest, OnlyTheWorldFuncDetailAndBrushEntitiesWithShadowCastShadows) {
    // The room's light east of the pillar; the west wall behind the pillar.
    const MapEntity main = light({{"origin", "384 128 64"}, {"light", "600"}});
    const Vector3d behind{0, 128, 64};
    const auto bare = bake(room({}, {main}));
    const double open = lightAt(*bare, behind, EAST)[0];
    ASSERT_GT(open, 150.0);
    struct Case {
        const char* className;
        Keys keys;
        bool shadow;
    };
    const Case cases[] = {
        {"func_wall", {}, false},
        {"func_wall", {{"_shadow", "1"}}, true},
        {"func_door", {{"_shadow", "0"}}, false},
        {"func_detail", {}, true},
        {"func_detail_illusionary", {}, false},
        {"func_detail_illusionary", {{"_shadow", "1"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + (c.keys.empty() ? "" : " _shadow"));
        const auto lit = bake(room({}, {main, entity(c.className, c.keys, {pillar()})}));
        const double got = lightAt(*lit, behind, EAST)[0];
        if (c.shadow) {
            EXPECT_LT(got, 1.0);
        } else {
            EXPECT_NEAR(got, open, 0.5);
        }
    }
}

TEST(LightKindsTest, ABrushEntitysMinimumLightHoldsOnItsFacesOnly) {
    const auto lit =
        bake(room({}, {entity("func_wall", {{"_minlight", "40"}, {"_minlight_color", "0 255 0"}},
                              {pillar()})}));
    expectRgb(lightAt(*lit, {240, 128, 64}, {-1, 0, 0}), {0, 40, 0}, 0.5);
    expectRgb(floorAt(*lit, 100, 128), {0, 0, 0}, 0.5);
}

TEST(LightKindsTest, WorldUnitsPerLuxelSetsTheSpacingOfTheLumels) {
    struct Case {
        Keys world;
        Keys wall;
        double floorSpacing;
        double pillarSpacing;
    };
    const Case cases[] = {
        {{}, {}, 16, 16},
        {{{"_world_units_per_luxel", "8"}}, {}, 8, 8},
        {{{"_world_units_per_luxel", "8"}}, {{"_world_units_per_luxel", "4"}}, 8, 4},
        {{}, {{"_world_units_per_luxel", "32"}}, 16, 32},
        // Nothing finer than a unit.
        {{{"_world_units_per_luxel", "0.001"}}, {}, 1, 1},
    };
    long long lumels16 = 0;
    for (const Case& c : cases) {
        const auto lit = bake(room(
            c.world, {light({{"origin", "64 64 64"}}), entity("func_wall", c.wall, {pillar()})}));
        const FaceLightmap& floor =
            lit->baked
                .faces[static_cast<size_t>(facesAt(lit->level, {100, 128, 0}, UP).front().leaf)]
                      [static_cast<size_t>(facesAt(lit->level, {100, 128, 0}, UP).front().face)];
        const FaceRef side = facesAt(lit->level, {240, 128, 64}, {-1, 0, 0}).front();
        const FaceLightmap& wall =
            lit->baked.faces[static_cast<size_t>(side.leaf)][static_cast<size_t>(side.face)];
        EXPECT_EQ(floor.spacing, c.floorSpacing);
        EXPECT_EQ(wall.spacing, c.pillarSpacing);
        // The pillar's side runs from y 112 to 144: the lumels on the grid of the plane from
        // before it to after it.
        EXPECT_EQ(wall.width, static_cast<int>(std::ceil(144 / c.pillarSpacing) -
                                               std::floor(112 / c.pillarSpacing)) +
                                  1);
        if (c.floorSpacing == 16 && c.pillarSpacing == 16) {
            lumels16 = lit->baked.lumels;
        } else if (c.floorSpacing == 8 && c.pillarSpacing == 8) {
            EXPECT_GT(lit->baked.lumels, 3 * lumels16);
        }
    }
}

TEST(LightKindsTest, ATinyLumelSpacingOnALargeLevelIsCoarsenedToWhatTheBakeMayHold) {
    // A room 1000 wide and 512 high at one unit a lumel would be just over four million lumels
    // (each face would fit its page); at two units it is a quarter of that.
    MapFile map = hostile::sealedRoom(500, 512, {}, "0 0 24");
    entityOf(map, "worldspawn")->keys.emplace_back("_world_units_per_luxel", "1");
    const auto lit = bake(map);
    EXPECT_LE(lit->baked.lumels, 4'000'000);
    EXPECT_GT(lit->baked.lumels, 900'000);
    const FaceRef floor = facesAt(lit->level, {0, 0, 0}, UP).front();
    EXPECT_EQ(
        lit->baked.faces[static_cast<size_t>(floor.leaf)][static_cast<size_t>(floor.face)].spacing,
        2.0);
}

namespace {

// An upright column of eight sides around (256, 128), 48 from the middle to each side, from the
// floor to the ceiling.
MapBrush octagon() {
    MapBrush column;
    for (int k = 0; k < 8; ++k) {
        const double a = k * std::numbers::pi / 4.0;
        const Vector3d n{std::cos(a), std::sin(a), 0};
        column.faces.push_back(hostile::planeFace(n, Vector3d{256, 128, 64} + n * 48.0, "column"));
    }
    column.faces.push_back(hostile::planeFace({0, 0, 1}, {256, 128, 128}, "column"));
    column.faces.push_back(hostile::planeFace({0, 0, -1}, {256, 128, 0}, "column"));
    return column;
}

} // namespace

TEST(LightKindsTest, PhongSmoothsTheLightAcrossTheEdgesOfACurvedBrush) {
    // The edge between the side facing +x and the next one round, and a point 2 units from it on
    // each; the light east of the column, its value in proportion to the cosine.
    const double corner = 48.0 / std::cos(std::numbers::pi / 8.0);
    const Vector3d edge{256 + corner * std::cos(std::numbers::pi / 8.0),
                        128 + corner * std::sin(std::numbers::pi / 8.0), 64};
    const double r = std::numbers::sqrt2 / 2.0;
    const Vector3d onFirst = edge + Vector3d{0, -2, 0};
    const Vector3d onSecond = edge + Vector3d{-r, r, 0} * 2.0;
    const Vector3d firstMiddle{304, 128, 64};
    const auto across = [&](const Keys& keys) {
        Keys detail{{"_world_units_per_luxel", "2"}};
        detail.insert(detail.end(), keys.begin(), keys.end());
        const auto lit = bake(room({}, {light({{"origin", "500 128 64"},
                                               {"light", "150"},
                                               {"delay", "3"},
                                               {"_anglescale", "1"}}),
                                        entity("func_detail", detail, {octagon()})}));
        const double first = lightAt(*lit, onFirst, {1, 0, 0})[0];
        const double second = lightAt(*lit, onSecond, {r, r, 0})[0];
        return std::pair{std::fabs(first - second), lightAt(*lit, firstMiddle, {1, 0, 0})[0]};
    };
    const auto [flatStep, flatMiddle] = across({});
    const auto [phongStep, phongMiddle] = across({{"_phong", "1"}});
    const auto [narrowStep, narrowMiddle] = across({{"_phong", "1"}, {"_phong_angle", "30"}});
    EXPECT_GT(flatStep, 30.0);
    EXPECT_LT(phongStep, 0.3 * flatStep);
    // The sides' middles keep about their own light; an angle below the sides' leaves them flat.
    EXPECT_NEAR(phongMiddle, flatMiddle, 8.0);
    EXPECT_NEAR(narrowStep, flatStep, 1.0);
}

TEST(LightKindsTest, DevianceSpreadsALightTheSameWayEveryTimeAndSoftensItsShadow) {
    const Keys keys{{"origin", "128 128 64"}, {"light", "100"}, {"delay", "3"}};
    Keys spread = keys;
    spread.insert(spread.end(), {{"_deviance", "24"}, {"_samples", "16"}});
    const MapBrush thin = boxBrush({240, 112, 0}, {256, 144, 128}, "pillar", false);
    const auto sharp = bake(room({{"_world_units_per_luxel", "4"}}, {light(keys)}, {thin}));
    const auto soft = bake(room({{"_world_units_per_luxel", "4"}}, {light(spread)}, {thin}));

    const LightKeys read = readLightKeys(soft->level.mapEntities);
    const std::vector<PointLight> copies = castPointLights(soft->level, read);
    ASSERT_EQ(copies.size(), 16u);
    double total = 0.0;
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_LE(length(copies[i].position - Vector3d{128, 128, 64}), 24.0);
        EXPECT_NE(copies[i].position, copies[(i + 1) % copies.size()].position);
        EXPECT_EQ(copies[i].position, castPointLights(soft->level, read)[i].position);
        total += copies[i].intensity;
    }
    EXPECT_NEAR(total, 100.0, 1e-9);

    // Along the east wall across the shadow's edge: a step from dark to lit, or a slope.
    const auto largestStep = [](const Lit& lit) {
        double largest = 0.0;
        double before = lightAt(lit, {512, 140, 64}, {-1, 0, 0})[0];
        for (double y = 144; y <= 240; y += 4) {
            const double value = lightAt(lit, {512, y, 64}, {-1, 0, 0})[0];
            largest = std::fmax(largest, std::fabs(value - before));
            before = value;
        }
        return largest;
    };
    EXPECT_GT(largestStep(*sharp), 40.0);
    EXPECT_LT(largestStep(*soft), 0.5 * largestStep(*sharp));
}

TEST(LightKindsTest, ALightOfAnAnimatedStyleBakesIntoALayerAndNotIntoThePage) {
    const MapEntity steady = light({{"origin", "128 128 64"}, {"light", "200"}});
    const MapEntity styled = light({{"origin", "384 128 64"}, {"light", "200"}, {"style", "5"}});
    const auto alone = bake(room({}, {steady}));
    const auto both = bake(room({}, {steady, styled}));
    ASSERT_EQ(both->baked.pages.size(), alone->baked.pages.size());
    for (size_t p = 0; p < both->baked.pages.size(); ++p) {
        EXPECT_TRUE(both->baked.pages[p].rgb == alone->baked.pages[p].rgb) << "page " << p;
    }
    EXPECT_TRUE(alone->baked.styled.empty());
    ASSERT_FALSE(both->baked.styled.empty());

    // The floor below the styled light: its layer covers the face's grid and border and holds
    // the light's value there.
    const FaceRef below = facesAt(both->level, {384, 128, 0}, UP).front();
    const FaceLightmap& face =
        both->baked.faces[static_cast<size_t>(below.leaf)][static_cast<size_t>(below.face)];
    const StyledLightmap* layer = nullptr;
    for (const StyledLightmap& candidate : both->baked.styled) {
        EXPECT_EQ(candidate.style, 5);
        EXPECT_EQ(candidate.rgb.size(),
                  static_cast<size_t>(candidate.width) * candidate.height * 3);
        if (candidate.page == face.page && candidate.x == face.x - 1 && candidate.y == face.y - 1) {
            layer = &candidate;
        }
    }
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->width, face.width + 2);
    EXPECT_EQ(layer->height, face.height + 2);
    const Vector3d offset = Vector3d{384, 128, 0} - face.origin;
    const int i = static_cast<int>(std::lround(dot(offset, face.u) / face.spacing));
    const int j = static_cast<int>(std::lround(dot(offset, face.v) / face.spacing));
    const size_t at = (static_cast<size_t>(j + 1) * layer->width + static_cast<size_t>(i + 1)) * 3;
    EXPECT_NEAR(layer->rgb[at], 137.0, 1.5);

    // Style 0, and a style beyond the 63 there are, are steady.
    for (const char* style : {"0", "64"}) {
        const auto plain = bake(room(
            {}, {steady, light({{"origin", "384 128 64"}, {"light", "200"}, {"style", style}})}));
        EXPECT_TRUE(plain->baked.styled.empty()) << style;
        EXPECT_NEAR(floorAt(*plain, 384, 128)[0], 137.0, 1.5) << style;
    }
}

TEST(LightKindsTest, TheTraceEndsOpenInSolidOrInTheSky) {
    struct Case {
        std::string ceiling;
        Keys wall;
        Vector3d to;
        TraceEnd end;
    };
    const Case cases[] = {
        {"ceiling", {}, {100, 128, 100}, TraceEnd::Open},
        {"ceiling", {}, {100, 128, 300}, TraceEnd::Solid},
        {"sky1", {}, {100, 128, 300}, TraceEnd::Sky},
        // Through the pillar first.
        {"sky1", {{"_shadow", "1"}}, {400, 128, 154}, TraceEnd::Solid},
        {"sky1", {}, {400, 128, 154}, TraceEnd::Sky},
        {"ceiling", {{"_shadow", "1"}}, {400, 128, 64}, TraceEnd::Solid},
        {"ceiling", {}, {400, 128, 64}, TraceEnd::Open},
    };
    for (const Case& c : cases) {
        const auto lit = bake(room({}, {entity("func_wall", c.wall, {pillar()})}, {}, c.ceiling));
        const BakeScene scene = makeBakeScene(lit->level, readLightKeys(lit->level.mapEntities));
        EXPECT_EQ(traceSegment(scene, {100, 128, 64}, c.to), c.end)
            << c.ceiling << " to " << c.to.x << " " << c.to.z;
        EXPECT_EQ(segmentOpen(scene, {100, 128, 64}, c.to), c.end == TraceEnd::Open);
    }
}

TEST(LightKindsTest, BakesWithOneThreadAndWithAllGiveTheSameBytes) {
    std::vector<MapFile> maps{
        room({{"_minlight", "5"}},
             {light({{"origin", "384 128 64"}, {"light", "300"}}),
              light({{"origin", "64 64 100"},
                     {"light", "200"},
                     {"mangle", "30 -60 0"},
                     {"_softangle", "20"}}),
              light({{"origin", "128 200 64"}, {"light", "150"}, {"_deviance", "16"}}),
              light({{"origin", "300 40 64"}, {"light", "200"}, {"style", "3"}}),
              light({{"origin", "450 200 64"}, {"light", "40"}, {"delay", "4"}}),
              light({{"origin", "256 128 64"}, {"light", "100"}, {"_surface", "lamp"}}),
              entity("func_detail", {{"_phong", "1"}}, {octagon()})},
             {}, "lamp")};
    addLevelIfPresent(maps, std::string(SANDREL_SHARED_LEVELS) + "/e3m4.map");
    for (const MapFile& map : maps) {
        SCOPED_TRACE(map.name);
        setWorkerThreads(1);
        const auto one = bake(map);
        setWorkerThreads(0);
        const auto all = bake(map);
        setWorkerThreads(3);
        const auto three = bake(map);
        setWorkerThreads(0);
        for (const Lit* other : {all.get(), three.get()}) {
            ASSERT_EQ(other->baked.pages.size(), one->baked.pages.size());
            for (size_t p = 0; p < one->baked.pages.size(); ++p) {
                EXPECT_TRUE(other->baked.pages[p].rgb == one->baked.pages[p].rgb) << "page " << p;
            }
            ASSERT_EQ(other->baked.styled.size(), one->baked.styled.size());
            for (size_t s = 0; s < one->baked.styled.size(); ++s) {
                const StyledLightmap& a = one->baked.styled[s];
                const StyledLightmap& b = other->baked.styled[s];
                EXPECT_TRUE(a.style == b.style && a.page == b.page && a.x == b.x && a.y == b.y &&
                            a.rgb == b.rgb)
                    << "layer " << s;
            }
        }
    }
    EXPECT_FALSE(maps.empty());
}
