// Light from the sky and from the level's own surfaces: the sun and its shadows through sky faces
// only, the penumbra, the sky dome, ambient occlusion in corners, and bounced light that takes the
// colour of what it bounces off. Each test builds a small map of its own; one looks at a shared
// level, skipped when it is absent.
#include "level/LevelCompiler.h"
#include "level/ThreadPool.h"
#include "level/bake/Bake.h"
#include "support/BakedLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr double WALL = 16.0;

// The six slabs around the open box from mins to maxs, the ceiling's texture apart.
std::vector<MapBrush> shell(const Vector3d& mins, const Vector3d& maxs, const std::string& wall,
                            const std::string& ceiling) {
    const Vector3d outerMins = mins - Vector3d{WALL, WALL, WALL};
    const Vector3d outerMaxs = maxs + Vector3d{WALL, WALL, WALL};
    return {
        boxBrush(outerMins, {outerMaxs.x, outerMaxs.y, mins.z}, wall, false),
        boxBrush({outerMins.x, outerMins.y, maxs.z}, outerMaxs, ceiling, false),
        boxBrush({outerMins.x, outerMins.y, mins.z}, {mins.x, outerMaxs.y, maxs.z}, wall, false),
        boxBrush({maxs.x, outerMins.y, mins.z}, {outerMaxs.x, outerMaxs.y, maxs.z}, wall, false),
        boxBrush({mins.x, outerMins.y, mins.z}, {maxs.x, mins.y, maxs.z}, wall, false),
        boxBrush({mins.x, maxs.y, mins.z}, {maxs.x, outerMaxs.y, maxs.z}, wall, false),
    };
}

MapFile mapOf(std::vector<MapBrush> brushes, const Keys& worldKeys, const Vector3d& start,
              std::vector<MapEntity> entities = {}) {
    MapFile map;
    MapEntity& world = map.entities.emplace_back();
    world.keys = {{"classname", "worldspawn"}};
    world.keys.insert(world.keys.end(), worldKeys.begin(), worldKeys.end());
    world.brushes = std::move(brushes);
    map.entities.push_back({{{"classname", "info_player_start"},
                             {"origin", std::to_string(start.x) + " " + std::to_string(start.y) +
                                            " " + std::to_string(start.z)}},
                            {},
                            {}});
    map.entities.insert(map.entities.end(), entities.begin(), entities.end());
    return map;
}

// Compiles and bakes the sealed map; the textures named in colours have that average colour,
// the others white.
std::unique_ptr<Lit> bakeWith(const MapFile& map,
                              const std::map<std::string, Vector3d>& colours = {}) {
    auto lit = std::make_unique<Lit>();
    lit->map = map;
    std::vector<MapMessage> messages;
    compileMap(lit->map, lit->level, messages);
    EXPECT_FALSE(lit->level.leak.has_value());
    buildMapWorld(lit->level, lit->world);
    BakeInputs inputs;
    for (const std::string& texture : lit->level.textures) {
        const auto found = colours.find(texture);
        inputs.surfaceColours.push_back(found == colours.end() ? Vector3d{1, 1, 1} : found->second);
    }
    bakeLevelLights(lit->level, inputs, lit->baked);
    return lit;
}

// The lumel nearest the point on the face of that normal that holds it, as its page has it.
Rgb lumelAt(const Lit& lit, const Vector3d& point, const Vector3d& normal) {
    for (const FaceRef& ref : facesAt(lit.level, point, normal)) {
        const FaceLightmap& lightmap = lit.baked.faces[ref.leaf][ref.face];
        if (lightmap.page < 0) {
            continue;
        }
        const Vector3d offset = point - lightmap.origin;
        const auto nearest = [&](const Vector3d& axis, int count) {
            return static_cast<int>(std::clamp(std::round(dot(offset, axis) / lightmap.spacing),
                                               0.0, static_cast<double>(count - 1)));
        };
        const int i = nearest(lightmap.u, lightmap.width);
        const int j = nearest(lightmap.v, lightmap.height);
        const LightmapPage& page = lit.baked.pages[static_cast<size_t>(lightmap.page)];
        const std::uint8_t* rgb = &page.rgb[(static_cast<size_t>(lightmap.y + j) * page.width +
                                             static_cast<size_t>(lightmap.x + i)) *
                                            3];
        return {double(rgb[0]), double(rgb[1]), double(rgb[2])};
    }
    ADD_FAILURE() << "no lit face at " << point.x << " " << point.y << " " << point.z;
    return {};
}

const Vector3d DOWN{0, 0, -1};
const Vector3d NORTH{0, 1, 0};

} // namespace

namespace {

// A hall open to the sky, 512 square and 256 high, with a pillar 128 high whose shadow a sun
// from the west, 60° up, throws east along the floor: from the pillar's east side (x 192) to
// about x 266, across y 240..272.
MapFile sunlitHall(const Keys& keys, std::vector<MapEntity> entities = {}) {
    std::vector<MapBrush> brushes = shell({0, 0, 0}, {512, 512, 256}, "wall", "sky1");
    brushes.push_back(boxBrush({160, 240, 0}, {192, 272, 128}, "wall", false));
    return mapOf(std::move(brushes), keys, {64, 64, 24}, std::move(entities));
}

// The values of the floor's lumels across the shadow, from y 208 to 304 at x 224.
std::vector<double> acrossTheShadow(const Lit& baked) {
    std::vector<double> values;
    for (double y = 208; y <= 304; y += 16) {
        values.push_back(lumelAt(baked, {224, y, 0}, UP)[0]);
    }
    return values;
}

} // namespace

TEST(SkyLightTest, TheSunLightsWhatSeesTheSkyAndThePillarCastsItsShadowAwayFromIt) {
    struct Case {
        const char* what;
        Keys keys;
        std::vector<MapEntity> entities;
    };
    const Keys sun{{"_sunlight", "200"}, {"_anglescale", "0"}};
    const auto with = [&](Keys more) {
        more.insert(more.begin(), sun.begin(), sun.end());
        return more;
    };
    const MapEntity target{
        {{"classname", "info_null"}, {"targetname", "down"}, {"origin", "300 256 10"}}, {}, {}};
    const Case cases[] = {
        {"_sun_mangle", with({{"_sun_mangle", "0 -60 0"}}), {}},
        {"_sunlight_mangle", with({{"_sunlight_mangle", "0 -60 0"}}), {}},
        {"_sun_angle", with({{"_sun_angle", "0 -60 0"}}), {}},
        {"a _sun entity with a mangle",
         {{"_anglescale", "0"}},
         {{{{"classname", "light"},
            {"origin", "400 400 200"},
            {"_sun", "1"},
            {"light", "200"},
            {"mangle", "0 -60 0"},
            {"_anglescale", "0"}},
           {},
           {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto baked = bakeWith(sunlitHall(c.keys, c.entities));
        // In the sun, beside the shadow and beyond its end; the pillar's side facing the sun.
        EXPECT_NEAR(lumelAt(*baked, {224, 192, 0}, UP)[0], 200.0, 1.0);
        EXPECT_NEAR(lumelAt(*baked, {320, 256, 0}, UP)[0], 200.0, 1.0);
        EXPECT_NEAR(lumelAt(*baked, {160, 256, 64}, WEST)[0], 200.0, 1.0);
        // In the shadow, and on the pillar's side away from the sun.
        EXPECT_EQ(lumelAt(*baked, {224, 256, 0}, UP)[0], 0.0);
        EXPECT_EQ(lumelAt(*baked, {192, 256, 64}, {1, 0, 0})[0], 0.0);
        // The floor by the west wall sees the wall, not the sky, towards the sun.
        EXPECT_EQ(lumelAt(*baked, {40, 400, 0}, UP)[0], 0.0);
        // A sharp edge: every lumel across it is in the sun or in the shadow.
        for (const double value : acrossTheShadow(*baked)) {
            EXPECT_TRUE(value == 0.0 || value > 199.0) << value;
        }
    }
    // The angle scale dims the floor by the sine of the sun's height; the colour tints it.
    const auto angled = bakeWith(sunlitHall({{"_sunlight", "200"},
                                             {"_sun_mangle", "0 -60 0"},
                                             {"_anglescale", "1"},
                                             {"_sunlight_color", "255 128 0"}}));
    const Rgb floor = lumelAt(*angled, {320, 256, 0}, UP);
    EXPECT_NEAR(floor[0], 200.0 * std::sin(60.0 * std::numbers::pi / 180.0), 1.0);
    EXPECT_NEAR(floor[1], floor[0] * 128.0 / 255.0, 1.0);
    EXPECT_EQ(floor[2], 0.0);
    // A sun entity aimed at a target straight below shines down.
    const auto aimed = bakeWith(sunlitHall({{"_anglescale", "0"}}, {{{{"classname", "light"},
                                                                      {"origin", "300 256 200"},
                                                                      {"_sun", "1"},
                                                                      {"light", "100"},
                                                                      {"target", "down"}},
                                                                     {},
                                                                     {}},
                                                                    target}));
    EXPECT_NEAR(lumelAt(*aimed, {40, 400, 0}, UP)[0], 100.0, 1.0);
    EXPECT_NEAR(lumelAt(*aimed, {176, 224, 0}, UP)[0], 100.0, 1.0);
}

TEST(SkyLightTest, ASunOfAStyleLightsItsLayerAndNotThePages) {
    const auto styled = bakeWith(sunlitHall({{"_anglescale", "0"}}, {{{{"classname", "light"},
                                                                       {"origin", "400 400 200"},
                                                                       {"_sun", "1"},
                                                                       {"light", "200"},
                                                                       {"mangle", "0 -90 0"},
                                                                       {"style", "5"}},
                                                                      {},
                                                                      {}}}));
    EXPECT_EQ(lumelAt(*styled, {320, 256, 0}, UP)[0], 0.0);
    int layers = 0;
    for (const StyledLightmap& layer : styled->baked.styled) {
        EXPECT_EQ(layer.style, 5);
        layers += std::any_of(layer.rgb.begin(), layer.rgb.end(),
                              [](std::uint8_t value) { return value > 190; })
                      ? 1
                      : 0;
    }
    EXPECT_GT(layers, 0);
}

TEST(SkyLightTest, APenumbraSoftensTheShadowsEdge) {
    const Keys keys{{"_sunlight", "200"}, {"_sun_mangle", "0 -60 0"}, {"_anglescale", "0"}};
    Keys soft = keys;
    soft.push_back({"_sunlight_penumbra", "20"});
    const auto sharp = bakeWith(sunlitHall(keys));
    const auto softened = bakeWith(sunlitHall(soft));
    int between = 0;
    for (const double value : acrossTheShadow(*softened)) {
        between += value > 10.0 && value < 190.0 ? 1 : 0;
    }
    EXPECT_GE(between, 2);
    // The middle of the shadow and the open floor stay as they were.
    EXPECT_NEAR(lumelAt(*softened, {224, 256, 0}, UP)[0], lumelAt(*sharp, {224, 256, 0}, UP)[0],
                10.0);
    EXPECT_NEAR(lumelAt(*softened, {320, 160, 0}, UP)[0], 200.0, 1.0);
}

TEST(SkyLightTest, SunlightComesThroughASkyWindowButNotThroughAHoleInTheRoof) {
    // A room with two holes in its roof: one under a brush of sky, one under a solid cap.
    std::vector<MapBrush> brushes = shell({0, 0, 0}, {512, 256, 128}, "wall", "wall");
    brushes.erase(brushes.begin() + 1);
    const auto roof = [&](double x0, double y0, double x1, double y1) {
        brushes.push_back(boxBrush({x0, y0, 128}, {x1, y1, 144}, "ceiling", false));
    };
    roof(-16, -16, 96, 272);
    roof(160, -16, 352, 272);
    roof(416, -16, 528, 272);
    for (const double x : {96.0, 352.0}) {
        roof(x, -16, x + 64, 96);
        roof(x, 160, x + 64, 272);
    }
    brushes.push_back(boxBrush({80, 80, 144}, {176, 176, 160}, "sky1", false));
    brushes.push_back(boxBrush({336, 80, 144}, {432, 176, 160}, "wall", false));
    const auto baked =
        bakeWith(mapOf(brushes, {{"_sunlight", "200"}, {"_anglescale", "0"}}, {256, 128, 24}));
    EXPECT_NEAR(lumelAt(*baked, {128, 128, 0}, UP)[0], 200.0, 1.0);
    EXPECT_EQ(lumelAt(*baked, {384, 128, 0}, UP)[0], 0.0);
    EXPECT_EQ(lumelAt(*baked, {256, 128, 0}, UP)[0], 0.0);
}

TEST(SkyLightTest, TheSkyDomeLightsACourtyardMoreThanItsCoveredArcade) {
    // A yard open to the sky, its west half under a roof 128 high that is open to the east.
    const auto yard = [](const Keys& keys) {
        std::vector<MapBrush> brushes = shell({0, 0, 0}, {512, 256, 256}, "wall", "sky1");
        brushes.push_back(boxBrush({0, 0, 128}, {256, 256, 144}, "wall", false));
        return bakeWith(mapOf(brushes, keys, {384, 128, 24}));
    };
    const auto lit = yard({{"_sunlight2", "200"}});
    const double court = lumelAt(*lit, {384, 128, 0}, UP)[0];
    const double arcade = lumelAt(*lit, {64, 128, 0}, UP)[0];
    EXPECT_GT(arcade, 0.0);
    EXPECT_GT(court, 4.0 * arcade);
    // The roof's top sees the whole sky above the walls' tops and more than the courtyard.
    EXPECT_GT(lumelAt(*lit, {128, 128, 144}, UP)[0], court);
    // Under the roof, facing down, only the lower dome reaches.
    EXPECT_EQ(lumelAt(*lit, {128, 128, 128}, DOWN)[0], 0.0);

    // Its colour, by either spelling.
    for (const char* key : {"_sunlight2_color", "_sunlight_color2"}) {
        const Rgb tinted =
            lumelAt(*yard({{"_sunlight2", "200"}, {key, "0 0 255"}}), {384, 128, 0}, UP);
        EXPECT_EQ(tinted[0], 0.0) << key;
        EXPECT_NEAR(tinted[2], court, 1.0) << key;
    }
    // The lower dome shines up from below the horizon: on nothing in a yard whose sky is above.
    const auto lower = yard({{"_sunlight3", "200"}});
    EXPECT_EQ(lumelAt(*lower, {384, 128, 0}, UP)[0], 0.0);
    EXPECT_EQ(lumelAt(*lower, {128, 128, 128}, DOWN)[0], 0.0);
}

TEST(SkyLightTest, TheLowerDomeLightsWhatLooksDownOnSkyBelow) {
    // A room over a floor of sky: its ceiling sees the sky only below the horizon.
    const auto over = [](const Keys& keys) {
        std::vector<MapBrush> brushes = shell({0, 0, 0}, {256, 256, 128}, "wall", "wall");
        brushes.front() = boxBrush({-16, -16, -16}, {272, 272, 0}, "sky1", false);
        return bakeWith(mapOf(brushes, keys, {128, 128, 64}));
    };
    EXPECT_GT(lumelAt(*over({{"_sunlight3", "200"}}), {128, 128, 128}, DOWN)[0], 50.0);
    EXPECT_EQ(lumelAt(*over({{"_sunlight2", "200"}}), {128, 128, 128}, DOWN)[0], 0.0);
    const Rgb tinted = lumelAt(*over({{"_sunlight3", "200"}, {"_sunlight3_color", "255 0 0"}}),
                               {128, 128, 128}, DOWN);
    EXPECT_GT(tinted[0], 50.0);
    EXPECT_EQ(tinted[1], 0.0);
}

namespace {

// A red room (x 0..256) and a white one (x 272..528), 256 square and high, through a door 128
// wide and 96 high in the wall between them (whose sides are white). The red room's light is
// too high to shine through the door onto the white room's east wall.
MapFile redAndWhiteRooms(const Keys& keys) {
    std::vector<MapBrush> brushes;
    const auto box = [&](Vector3d mins, Vector3d maxs, const char* texture) {
        brushes.push_back(boxBrush(mins, maxs, texture, false));
    };
    for (const auto& [x0, x1, texture] :
         {std::tuple{-16.0, 264.0, "red"}, std::tuple{264.0, 544.0, "white"}}) {
        box({x0, -16, -16}, {x1, 272, 0}, texture);
        box({x0, -16, 256}, {x1, 272, 272}, texture);
        box({x0, -16, 0}, {x1, 0, 256}, texture);
        box({x0, 256, 0}, {x1, 272, 256}, texture);
    }
    box({-16, 0, 0}, {0, 256, 256}, "red");
    box({528, 0, 0}, {544, 256, 256}, "white");
    box({256, 0, 0}, {272, 64, 256}, "white");
    box({256, 192, 0}, {272, 256, 256}, "white");
    box({256, 64, 96}, {272, 192, 256}, "white");
    return mapOf(
        brushes, keys, {400, 128, 24},
        {{{{"classname", "light"}, {"origin", "128 128 200"}, {"light", "400"}, {"delay", "3"}},
          {},
          {}}});
}

const std::map<std::string, Vector3d> RED_AND_WHITE{{"red", {0.9, 0.1, 0.1}}, {"white", {1, 1, 1}}};

} // namespace

TEST(SkyLightTest, BouncedLightTakesTheColourOfTheRedRoomOntoTheWhiteWall) {
    const Vector3d eastWall{528, 128, 48};
    // No light reaches the white room's east wall without bounces.
    const Rgb direct = lumelAt(*bakeWith(redAndWhiteRooms({}), RED_AND_WHITE), eastWall, WEST);
    EXPECT_EQ(direct[0], 0.0);

    const Rgb tinted = lumelAt(
        *bakeWith(redAndWhiteRooms({{"_bounce", "1"}, {"_bouncecolorscale", "1"}}), RED_AND_WHITE),
        eastWall, WEST);
    EXPECT_GT(tinted[0], 5.0);
    EXPECT_GT(tinted[0], 1.3 * tinted[1]);
    EXPECT_NEAR(tinted[1], tinted[2], 1.0);

    // Without the colour scale the bounce is as white as the light.
    const Rgb white =
        lumelAt(*bakeWith(redAndWhiteRooms({{"_bounce", "1"}}), RED_AND_WHITE), eastWall, WEST);
    EXPECT_GT(white[0], 5.0);
    EXPECT_NEAR(white[0], white[1], 1.0);
    EXPECT_NEAR(white[1], white[2], 1.0);

    // Twice the scale, about twice the light; a second bounce adds to the first.
    const Rgb brighter = lumelAt(
        *bakeWith(redAndWhiteRooms({{"_bounce", "1"}, {"_bouncescale", "2"}}), RED_AND_WHITE),
        eastWall, WEST);
    EXPECT_NEAR(brighter[1], 2.0 * white[1], 2.0);
    // A grey level gives back half of what a white one does.
    const Vector3d half{0.5, 0.5, 0.5};
    const Rgb dimmer =
        lumelAt(*bakeWith(redAndWhiteRooms({{"_bounce", "1"}}), {{"red", half}, {"white", half}}),
                eastWall, WEST);
    const Rgb whiter = lumelAt(
        *bakeWith(redAndWhiteRooms({{"_bounce", "1"}}), {{"red", {1, 1, 1}}, {"white", {1, 1, 1}}}),
        eastWall, WEST);
    EXPECT_NEAR(dimmer[1], 0.5 * whiter[1], 1.0);
    const Rgb twice =
        lumelAt(*bakeWith(redAndWhiteRooms({{"_bounce", "2"}}), RED_AND_WHITE), eastWall, WEST);
    EXPECT_GT(twice[1], white[1]);
}

TEST(SkyLightTest, ALightsOwnBounceScaleHoldsItsLightBack) {
    MapFile map = redAndWhiteRooms({{"_bounce", "1"}});
    map.entities.back().keys.push_back({"_bouncescale", "0"});
    EXPECT_EQ(lumelAt(*bakeWith(map, RED_AND_WHITE), {528, 128, 48}, WEST)[1], 0.0);
}

namespace {

// A plain room 512 by 256 by 128 with a minimum light of 100, and where a wall meets the floor
// and another wall.
MapFile dirtyRoom(const Keys& keys) {
    Keys all{{"_minlight", "100"}};
    all.insert(all.end(), keys.begin(), keys.end());
    return mapOf(shell({0, 0, 0}, {512, 256, 128}, "wall", "wall"), all, {256, 128, 24});
}

const Vector3d CORNER{8, 0, 8};
const Vector3d WALL_MIDDLE{256, 0, 64};

double onSouthWall(const Lit& baked, const Vector3d& point) {
    return lumelAt(baked, point, NORTH)[0];
}

} // namespace

TEST(SkyLightTest, AmbientOcclusionDarkensCornersMoreThanTheMiddleOfAWall) {
    const auto clean = bakeWith(dirtyRoom({}));
    EXPECT_EQ(onSouthWall(*clean, CORNER), 100.0);
    EXPECT_EQ(onSouthWall(*clean, WALL_MIDDLE), 100.0);

    const auto dirty = bakeWith(dirtyRoom({{"_dirt", "1"}}));
    const double corner = onSouthWall(*dirty, CORNER);
    EXPECT_LT(corner, onSouthWall(*dirty, WALL_MIDDLE) - 10.0);
    EXPECT_GT(corner, 0.0);

    struct Case {
        const char* what;
        Keys keys;
        // Against the corner with the defaults: darker, or lighter.
        bool darker;
    };
    const Case cases[] = {
        {"_dirtscale 2", {{"_dirtscale", "2"}}, true},
        {"_dirtgain 0.5", {{"_dirtgain", "0.5"}}, true},
        {"_dirtdepth 16", {{"_dirtdepth", "16"}}, false},
        {"_dirtangle 30", {{"_dirtangle", "30"}}, false},
        {"_minlight_dirt -1", {{"_minlight_dirt", "-1"}}, false},
    };
    for (const Case& c : cases) {
        Keys keys{{"_dirt", "1"}};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        const double value = onSouthWall(*bakeWith(dirtyRoom(keys)), CORNER);
        if (c.darker) {
            EXPECT_LT(value, corner - 3.0) << c.what;
        } else {
            EXPECT_GT(value, corner + 3.0) << c.what;
        }
    }
    // The minimum light alone can ask for it.
    EXPECT_LT(onSouthWall(*bakeWith(dirtyRoom({{"_minlight_dirt", "1"}})), CORNER), 95.0);
}

TEST(SkyLightTest, RandomisedOcclusionIsTheSameEveryRunAndDarkensCornersToo) {
    const MapFile map = dirtyRoom({{"_dirt", "1"}, {"_dirtmode", "1"}});
    const auto first = bakeWith(map);
    EXPECT_LT(onSouthWall(*first, CORNER), onSouthWall(*first, WALL_MIDDLE) - 10.0);
    setWorkerThreads(1);
    const auto again = bakeWith(map);
    setWorkerThreads(0);
    ASSERT_EQ(first->baked.pages.size(), again->baked.pages.size());
    for (size_t p = 0; p < first->baked.pages.size(); ++p) {
        EXPECT_EQ(first->baked.pages[p].rgb, again->baked.pages[p].rgb);
    }
}

TEST(SkyLightTest, EverySkyKindTogetherGivesTheSameBytesOnOneThreadAndOnAll) {
    const MapFile map = sunlitHall(
        {{"_sunlight", "150"},
         {"_sun_mangle", "30 -50 0"},
         {"_sunlight_penumbra", "8"},
         {"_sunlight2", "100"},
         {"_sunlight3", "40"},
         {"_dirt", "1"},
         {"_dirtmode", "1"},
         {"_bounce", "2"},
         {"_bouncecolorscale", "0.5"}},
        {{{{"classname", "light"}, {"origin", "300 300 100"}, {"light", "200"}}, {}, {}}});
    const auto all = bakeWith(map);
    setWorkerThreads(1);
    const auto one = bakeWith(map);
    setWorkerThreads(3);
    const auto three = bakeWith(map);
    setWorkerThreads(0);
    ASSERT_EQ(all->baked.pages.size(), one->baked.pages.size());
    ASSERT_EQ(all->baked.pages.size(), three->baked.pages.size());
    for (size_t p = 0; p < all->baked.pages.size(); ++p) {
        EXPECT_EQ(all->baked.pages[p].rgb, one->baked.pages[p].rgb);
        EXPECT_EQ(all->baked.pages[p].rgb, three->baked.pages[p].rgb);
    }
}

TEST(SkyLightTest, ALightThatOptsOutOfOcclusionLightsTheCornerAsWithout) {
    const auto lit = [](const Keys& world, const Keys& light) {
        MapFile map =
            mapOf(shell({0, 0, 0}, {512, 256, 128}, "wall", "wall"), world, {256, 128, 24});
        MapEntity& entity = map.entities.emplace_back();
        entity.keys = {{"classname", "light"}, {"origin", "64 64 64"}, {"light", "300"}};
        entity.keys.insert(entity.keys.end(), light.begin(), light.end());
        return onSouthWall(*bakeWith(map), CORNER);
    };
    const double plain = lit({}, {});
    EXPECT_LT(lit({{"_dirt", "1"}}, {}), plain - 10.0);
    EXPECT_EQ(lit({{"_dirt", "1"}}, {{"_dirt", "-1"}}), plain);
    EXPECT_LT(lit({}, {{"_dirt", "1"}}), plain - 10.0);
}

TEST(SkyLightTest, TheStairwellOfLqE1m1IsLit) {
    const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/lq/lq1/maps/lq_e1m1.map";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << path << " is not there";
    }
    MapFile map;
    std::vector<MapMessage> messages;
    ASSERT_TRUE(readMapFile(path, map, messages));
    const auto baked = bakeWith(map);
    // The steps on both sides of the hall below the pose "view2", 176 high, that only the sky
    // and the light bounced off the hall reach.
    int lumels = 0;
    int dark = 0;
    double sum = 0.0;
    const CompiledLevel& level = baked->level;
    for (size_t l = 0; l < level.leaves.size(); ++l) {
        for (size_t f = 0; f < level.leaves[l].faces.size(); ++f) {
            const CompiledFace& face = level.leaves[l].faces[f];
            const Vector3d middle = face.winding.centre();
            const bool step =
                level.planes[face.plane].normal.z > 0.99 && std::fabs(middle.z - 176) < 1 &&
                middle.y > -940 && middle.y < -860 &&
                ((middle.x > -200 && middle.x < -60) || (middle.x > 400 && middle.x < 560));
            const FaceLightmap& lightmap = baked->baked.faces[l][f];
            if (!step || lightmap.page < 0) {
                continue;
            }
            const LightmapPage& page = baked->baked.pages[static_cast<size_t>(lightmap.page)];
            for (int j = 0; j < lightmap.height; ++j) {
                for (int i = 0; i < lightmap.width; ++i) {
                    const std::uint8_t* rgb = &page.rgb[(static_cast<size_t>(lightmap.y + j) *
                                                             static_cast<size_t>(page.width) +
                                                         static_cast<size_t>(lightmap.x + i)) *
                                                        3];
                    lumels += 1;
                    dark += rgb[0] + rgb[1] + rgb[2] < 3 * 2 ? 1 : 0;
                    sum += (rgb[0] + rgb[1] + rgb[2]) / 3.0;
                }
            }
        }
    }
    ASSERT_GT(lumels, 100);
    EXPECT_EQ(dark, 0);
    EXPECT_GT(sum / lumels, 16.0);
}
