// The level compiler on small maps written for these tests (tests/level/maps) and on the real
// levels beside the checkout: sealing, CSG, the tree, the portals, the flood and its leak, and
// the engine's records made from the result.
#include "level/LevelCompiler.h"
#include "level/Brushes.h"
#include "level/EdgeCorners.h"
#include "level/MapWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace {

constexpr float ONE_MAP_UNIT = static_cast<float>(MAP_TO_WORLD_SCALE);

struct Compiled {
    MapFile map;
    CompiledLevel level;
    MapWorld world;
    std::vector<MapMessage> messages;
};

std::unique_ptr<Compiled> compilePath(const std::string& path) {
    auto compiled = std::make_unique<Compiled>();
    EXPECT_TRUE(readMapFile(path, compiled->map, compiled->messages));
    compileMap(compiled->map, compiled->level, compiled->messages);
    buildMapWorld(compiled->level, compiled->world);
    return compiled;
}

std::unique_ptr<Compiled> compileTestMap(const std::string& name) {
    return compilePath(std::string(SANDREL_TEST_MAPS) + "/" + name);
}

Vector toWorld(const MapWorld& world, const Vector3d& p) {
    const Vector3d q = world.transform.apply(p);
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)};
}

std::vector<BspNode*> engineLeaves(const World& world) {
    std::vector<BspNode*> leaves;
    world.tree.leafList.forEach([&](NodeRef& ref) { leaves.push_back(ref.node); });
    return leaves;
}

int emptyLeaves(const CompiledLevel& level) {
    int count = 0;
    for (const CompiledLeaf& leaf : level.leaves) {
        count += leaf.solid ? 0 : 1;
    }
    return count;
}

// Area of the drawn faces on the plane with this normal and distance (map units).
double drawnArea(const CompiledLevel& level, Vector3d normal, double distance) {
    double area = 0.0;
    for (const CompiledLeaf& leaf : level.leaves) {
        for (const CompiledFace& face : leaf.faces) {
            const LevelPlane& plane = level.planes[face.plane];
            if (plane.normal == normal && std::fabs(plane.distance - distance) < 1e-9) {
                area += face.winding.area();
            }
        }
    }
    return area;
}

double textureArea(const CompiledLevel& level, const std::string& texture) {
    double area = 0.0;
    for (const CompiledLeaf& leaf : level.leaves) {
        for (const CompiledFace& face : leaf.faces) {
            area += level.textures[face.texture] == texture ? face.winding.area() : 0.0;
        }
    }
    return area;
}

// Ids of the leaves reachable from the leaf through the portal copies.
std::set<int> reachable(const World& world, int from) {
    const std::vector<BspNode*> byId = engineLeaves(world);
    std::set<int> seen{from};
    std::deque<int> queue{from};
    while (!queue.empty()) {
        const BspNode& leaf = *byId[queue.front() - 1];
        queue.pop_front();
        leaf.portals.forEach([&](const Portal& copy) {
            if (seen.insert(copy.neighbourLeaf->id).second) {
                queue.push_back(copy.neighbourLeaf->id);
            }
        });
    }
    return seen;
}

// The normal of the whole polygon (Newell's sum), steady where three corners are nearly in line.
Vector newellNormal(const Portal& portal) {
    Vector n{0, 0, 0};
    for (int i = 0; i < portal.vertexCount(); ++i) {
        const Vector a = portal.vertices[i].position;
        const Vector b = portal.vertices[(i + 1) % portal.vertexCount()].position;
        n = n +
            Vector{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    return n;
}

bool samePosition(Vector a, Vector b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Whether the point lies in the convex winding's plane within its edges (to a margin).
bool withinWinding(const Winding& winding, const Vector3d& normal, const Vector3d& point) {
    const std::vector<Vector3d>& p = winding.points;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vector3d edge = p[(i + 1) % p.size()] - p[i];
        if (dot(cross(edge, point - p[i]), normal) < -0.01 * length(edge)) {
            return false;
        }
    }
    return true;
}

// What every compiled level must show, sealed or not: copies in exact reverse pairs between empty
// leaves, each facing into its own leaf; the spawn in an empty leaf; every entity in an empty
// leaf reachable from there; every drawn face on a side of one of the map's brushes.
void expectSoundLevel(const Compiled& compiled) {
    const CompiledLevel& level = compiled.level;
    const World& world = compiled.world.world;
    const std::vector<BspNode*> leaves = engineLeaves(world);
    ASSERT_EQ(leaves.size(), level.leaves.size());

    std::map<std::pair<int, int>, const Portal*> copies;
    for (const BspNode* leaf : leaves) {
        leaf->portals.forEach([&](const Portal& copy) {
            EXPECT_EQ(copy.ownerLeaf, leaf);
            copies[{leaf->id, copy.id}] = &copy;
        });
    }
    EXPECT_EQ(copies.size(), 2 * level.portals.size());
    for (const auto& [key, copy] : copies) {
        const auto partner = copies.find({copy->neighbourLeaf->id, copy->id});
        ASSERT_NE(partner, copies.end()) << "copy " << copy->id << " in leaf " << key.first;
        const Portal& other = *partner->second;
        ASSERT_EQ(other.vertexCount(), copy->vertexCount());
        for (int i = 0; i < copy->vertexCount(); ++i) {
            EXPECT_TRUE(samePosition(other.vertices[copy->vertexCount() - 1 - i].position,
                                     copy->vertices[i].position));
        }
        EXPECT_FALSE(level.leaves[key.first - 1].solid);
    }
    // Each copy faces into its own leaf: the leaf's other copies and its polygons lie in front,
    // to within a unit of the map (slanted planes of editors' rounded points meet a little off).
    // The copy's corners tell which way it faces; its plane is the compiled portal's, which a
    // long thin copy's corners in float would only roughly give.
    for (const BspNode* leaf : leaves) {
        leaf->portals.forEach([&](const Portal& copy) {
            const Vector sum = newellNormal(copy);
            // A sliver's corners are too close to tell which way it faces.
            if (magnitude(sum) < 0.01f) {
                return;
            }
            const CompiledPortal& portal = level.portals[size_t(copy.id - 1)];
            const Vector3d normal = level.planes[portal.plane].normal;
            const Vector plane =
                normalized(toWorld(compiled.world, normal) - toWorld(compiled.world, Vector3d{}));
            const Vector inward = dotProduct(plane, sum) < 0.0f ? plane * -1.0f : plane;
            const Vector origin = copy.vertices[0].position;
            const auto expectInFront = [&](Vector p) {
                EXPECT_GT(dotProduct(inward, p - origin), -ONE_MAP_UNIT) << "leaf " << leaf->id;
            };
            leaf->portals.forEach([&](const Portal& other) {
                for (int i = 0; i < other.vertexCount(); ++i) {
                    expectInFront(other.vertices[i].position);
                }
            });
            for (int i = 0; i < leaf->polygonCount(); ++i) {
                for (const Vertex& vertex : leaf->polygons[i].vertices) {
                    expectInFront(vertex.position);
                }
            }
        });
    }

    const int spawnLeaf = findLeaf(compiled.world.spawn, *world.root);
    ASSERT_FALSE(level.leaves[spawnLeaf - 1].solid);
    // Where the game can put things: the spawn, where teleporters lead, and the closets that
    // teleporters empty (a monster closet is sealed on its own).
    std::set<int> seen = reachable(world, spawnLeaf);
    const auto originLeaf = [&](const MapEntity& entity, int& leaf) {
        const std::string* origin = entity.value("origin");
        Vector3d p;
        if (!origin || std::sscanf(origin->c_str(), "%lf %lf %lf", &p.x, &p.y, &p.z) != 3) {
            return false;
        }
        leaf = findLeaf(toWorld(compiled.world, p), *world.root);
        return !level.leaves[leaf - 1].solid;
    };
    for (const MapEntity& entity : compiled.map.entities) {
        int leaf = 0;
        if (entity.className() == "info_teleport_destination" && originLeaf(entity, leaf)) {
            seen.merge(reachable(world, leaf));
        }
        if (entity.className() == "trigger_teleport") {
            for (const MapBrush& brush : entity.brushes) {
                Vector3d sum;
                for (const MapFace& face : brush.faces) {
                    sum += (face.points[0] + face.points[1] + face.points[2]) * (1.0 / 3.0);
                }
                const Vector3d middle = sum * (1.0 / static_cast<double>(brush.faces.size()));
                const int closet = findLeaf(toWorld(compiled.world, middle), *world.root);
                if (!level.leaves[closet - 1].solid) {
                    seen.merge(reachable(world, closet));
                }
            }
        }
    }
    for (const MapEntity& entity : compiled.map.entities) {
        int leaf = 0;
        if (originLeaf(entity, leaf)) {
            EXPECT_TRUE(seen.count(leaf))
                << entity.className() << " at " << *entity.value("origin");
        }
    }

    LevelBrushes brushes;
    std::vector<MapMessage> messages;
    buildBrushes(compiled.map, brushes, messages);
    std::multimap<int, const BrushSide*> sides;
    for (const LevelBrush& brush : brushes.brushes) {
        for (const BrushSide& side : brush.sides) {
            sides.emplace(side.plane, &side);
        }
    }
    for (const CompiledLeaf& leaf : level.leaves) {
        for (const CompiledFace& face : leaf.faces) {
            const Vector3d centre = face.winding.centre();
            bool onSide = false;
            // A liquid's underside lies on its side's plane, facing the other way.
            for (const int plane : {face.plane, face.plane ^ 1}) {
                for (auto [it, end] = sides.equal_range(plane); it != end && !onSide; ++it) {
                    onSide = withinWinding(it->second->winding, level.planes[plane].normal, centre);
                }
            }
            EXPECT_TRUE(onSide) << "face at " << centre.x << " " << centre.y << " " << centre.z;
        }
    }
}

// How far beyond a portal's middle the tree is asked which leaf lies there: less than the
// thinnest leaf of the shared levels is thick where a portal's middle lies, far more than the
// rounding of map coordinates.
constexpr double PORTAL_PROBE = 1.0e-7;

// Every portal joins the leaves it names: a point just in front of its middle lies in leaves[0],
// one just behind it in leaves[1].
void expectPortalsJoinTheirLeaves(const CompiledLevel& level) {
    int wrong = 0;
    std::string first;
    for (size_t i = 0; i < level.portals.size(); ++i) {
        const CompiledPortal& portal = level.portals[i];
        const Vector3d centre = portal.winding.centre();
        const Vector3d normal = level.planes[portal.plane].normal;
        for (int side = 0; side < 2; ++side) {
            const Vector3d probe = centre + normal * (side == 0 ? PORTAL_PROBE : -PORTAL_PROBE);
            const int leaf = findLevelLeaf(level, probe);
            if (leaf == portal.leaves[side]) {
                continue;
            }
            if (wrong++ == 0) {
                first = "portal " + std::to_string(i) + " at (" + std::to_string(centre.x) + " " +
                        std::to_string(centre.y) + " " + std::to_string(centre.z) +
                        ") names leaf " + std::to_string(portal.leaves[side]) +
                        ", the tree gives " + std::to_string(leaf);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << 2 * level.portals.size() << " sides; first: " << first;
}

// Whether two compilations gave the same tree, leaves, faces and portals, bit for bit.
void expectSameLevel(const CompiledLevel& a, const CompiledLevel& b) {
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        EXPECT_EQ(a.nodes[i].plane, b.nodes[i].plane);
        EXPECT_EQ(a.nodes[i].children[0], b.nodes[i].children[0]);
        EXPECT_EQ(a.nodes[i].children[1], b.nodes[i].children[1]);
    }
    ASSERT_EQ(a.leaves.size(), b.leaves.size());
    for (size_t i = 0; i < a.leaves.size(); ++i) {
        EXPECT_EQ(a.leaves[i].solid, b.leaves[i].solid);
        ASSERT_EQ(a.leaves[i].faces.size(), b.leaves[i].faces.size());
        for (size_t f = 0; f < a.leaves[i].faces.size(); ++f) {
            EXPECT_EQ(a.leaves[i].faces[f].winding.points, b.leaves[i].faces[f].winding.points);
        }
    }
    ASSERT_EQ(a.portals.size(), b.portals.size());
    for (size_t i = 0; i < a.portals.size(); ++i) {
        EXPECT_EQ(a.portals[i].winding.points, b.portals[i].winding.points);
        EXPECT_EQ(a.portals[i].leaves[0], b.portals[i].leaves[0]);
        EXPECT_EQ(a.portals[i].leaves[1], b.portals[i].leaves[1]);
    }
}

TEST(LevelCompilerTest, ASealedBoxIsOneEmptyLeafBoundByItsSixInnerFaces) {
    const auto box = compileTestMap("sealed_box.map");
    EXPECT_FALSE(box->level.leak);
    EXPECT_TRUE(box->messages.empty());
    ASSERT_EQ(emptyLeaves(box->level), 1);
    EXPECT_TRUE(box->level.portals.empty());
    const BspNode& room =
        *findLeafNode(box->world.world.tree, findLeaf(box->world.spawn, *box->world.world.root));
    // Six faces of two triangles each, every one facing the middle of the room.
    ASSERT_EQ(room.polygonCount(), 12);
    const Vector middle = toWorld(box->world, {128, 128, 64});
    for (int i = 0; i < room.polygonCount(); ++i) {
        const Polygon& polygon = room.polygons[i];
        EXPECT_GT(dotProduct(polygon.faceNormal(), middle - polygon.vertices[0].position), 0.0f);
    }
    for (const auto& [normal, distance] : std::vector<std::pair<Vector3d, double>>{
             {{0, 0, 1}, 0}, {{0, 0, -1}, -128}, {{1, 0, 0}, 0}, {{-1, 0, 0}, -256}}) {
        EXPECT_DOUBLE_EQ(drawnArea(box->level, normal, distance), normal.z ? 65536.0 : 32768.0);
    }
    expectSoundLevel(*box);
}

TEST(LevelCompilerTest, ALevelWithoutEntitiesIsKeptWholeWithItsSpawnInTheLargestLeaf) {
    Compiled box;
    std::vector<MapMessage> messages;
    ASSERT_TRUE(readMapFile(std::string(SANDREL_TEST_MAPS) + "/sealed_box.map", box.map, messages));
    box.map.entities.resize(1);
    compileMap(box.map, box.level, box.messages);
    buildMapWorld(box.level, box.world);
    EXPECT_FALSE(box.level.leak);
    // The room and the void round the box, which no flood has dropped.
    EXPECT_GT(emptyLeaves(box.level), 1);
    const int spawnLeaf = findLeaf(box.world.spawn, *box.world.world.root);
    EXPECT_FALSE(box.level.leaves[spawnLeaf - 1].solid);
    EXPECT_GT(findLeafNode(box.world.world.tree, spawnLeaf)->polygonCount(), 0);
}

TEST(LevelCompilerTest, TheSpawnAndTheLightsComeFromTheEntitiesInWorldCoordinates) {
    const auto box = compileTestMap("sealed_box.map");
    // Map (128, 128, 24), z up, to the engine's y up at an eighth of the size.
    EXPECT_FLOAT_EQ(box->world.spawn.x, 16.0f);
    EXPECT_FLOAT_EQ(box->world.spawn.y, 3.0f);
    EXPECT_FLOAT_EQ(box->world.spawn.z, -16.0f);
    EXPECT_FLOAT_EQ(box->world.spawnYaw, 90.0f);
    ASSERT_EQ(box->world.lights.size(), 1u);
    const MapWorldLight& light = box->world.lights[0];
    EXPECT_FLOAT_EQ(light.position.y, 12.0f);
    EXPECT_FLOAT_EQ(light.intensity, 200.0f);
    EXPECT_FLOAT_EQ(light.colour.x, 1.0f);
    EXPECT_NEAR(light.colour.y, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(light.colour.z, 0.0f);
}

TEST(LevelCompilerTest, TwoRoomsMeetThroughTheDoorwayLeaf) {
    const auto rooms = compileTestMap("two_rooms.map");
    EXPECT_FALSE(rooms->level.leak);
    // Room A, the doorway in the wall, room B: two openings, one on each face of the wall.
    EXPECT_EQ(emptyLeaves(rooms->level), 3);
    ASSERT_EQ(rooms->level.portals.size(), 2u);
    std::set<double> walls;
    for (const CompiledPortal& portal : rooms->level.portals) {
        const Bounds b = portal.winding.bounds();
        walls.insert(b.mins.x);
        EXPECT_EQ(b.mins.x, b.maxs.x);
        EXPECT_EQ(b.mins.y, 96.0);
        EXPECT_EQ(b.maxs.y, 160.0);
        EXPECT_EQ(b.mins.z, 0.0);
        EXPECT_EQ(b.maxs.z, 96.0);
    }
    EXPECT_EQ(walls, (std::set<double>{256.0, 272.0}));
    const World& world = rooms->world.world;
    const int roomA = findLeaf(rooms->world.spawn, *world.root);
    const int roomB = findLeaf(toWorld(rooms->world, {400, 128, 64}), *world.root);
    EXPECT_NE(roomA, roomB);
    EXPECT_EQ(reachable(world, roomA).size(), 3u);
    EXPECT_TRUE(reachable(world, roomA).count(roomB));
    // The wall's faces are cut round the doorway: its face into room A has the hole.
    EXPECT_DOUBLE_EQ(drawnArea(rooms->level, {-1, 0, 0}, -256), 256.0 * 128 - 64 * 96);
    expectSoundLevel(*rooms);
}

TEST(LevelCompilerTest, AnLShapedCorridorIsSealedAndConnectedRoundItsCorner) {
    const auto corridor = compileTestMap("l_corridor.map");
    EXPECT_FALSE(corridor->level.leak);
    EXPECT_GE(emptyLeaves(corridor->level), 2);
    // Only the corridor's own floor and ceiling are left of the slabs: the rest is outside.
    EXPECT_DOUBLE_EQ(drawnArea(corridor->level, {0, 0, 1}, 0), 512.0 * 64 + 448 * 64);
    EXPECT_DOUBLE_EQ(drawnArea(corridor->level, {0, 0, -1}, -96), 512.0 * 64 + 448 * 64);
    const World& world = corridor->world.world;
    const int start = findLeaf(corridor->world.spawn, *world.root);
    const int end = findLeaf(toWorld(corridor->world, {480, 480, 48}), *world.root);
    EXPECT_TRUE(reachable(world, start).count(end));
    expectSoundLevel(*corridor);
}

TEST(LevelCompilerTest, CsgLeavesNoFaceInsideASolid) {
    const auto overlap = compileTestMap("overlap.map");
    EXPECT_FALSE(overlap->level.leak);
    // The floor less the ground plan of pillar A and block B, which share a 32 x 32 corner.
    EXPECT_DOUBLE_EQ(drawnArea(overlap->level, {0, 0, 1}, 0), 65536.0 - (4096 + 4096 - 1024));
    // Block B's top where pillar A does not stand on it; block C is wholly inside pillar A,
    // three of its sides flush with A's: nothing of it is left.
    EXPECT_DOUBLE_EQ(drawnArea(overlap->level, {0, 0, 1}, 64), 4096.0 - 1024);
    EXPECT_DOUBLE_EQ(textureArea(overlap->level, "inner"), 0.0);
    EXPECT_DOUBLE_EQ(drawnArea(overlap->level, {-1, 0, 0}, -64), 64.0 * 96);
    LevelBrushes brushes;
    std::vector<MapMessage> messages;
    buildBrushes(overlap->map, brushes, messages);
    for (const CompiledLeaf& leaf : overlap->level.leaves) {
        for (const CompiledFace& face : leaf.faces) {
            const Vector3d centre = face.winding.centre();
            for (const LevelBrush& brush : brushes.brushes) {
                bool inside = true;
                for (const BrushSide& side : brush.sides) {
                    inside = inside && planeDistance(brushes.planes[side.plane], centre) < -0.5;
                }
                EXPECT_FALSE(inside) << overlap->level.textures[face.texture] << " face at "
                                     << centre.x << " " << centre.y << " " << centre.z;
            }
        }
    }
    expectSoundLevel(*overlap);
}

TEST(LevelCompilerTest, StandardAndValveSyntaxGiveTheSameWorld) {
    const auto standard = compileTestMap("room_standard.map");
    const auto valve = compileTestMap("room_valve.map");
    expectSameLevel(standard->level, valve->level);
    const std::vector<BspNode*> a = engineLeaves(standard->world.world);
    const std::vector<BspNode*> b = engineLeaves(valve->world.world);
    ASSERT_EQ(a.size(), b.size());
    int compared = 0;
    for (size_t l = 0; l < a.size(); ++l) {
        ASSERT_EQ(a[l]->polygonCount(), b[l]->polygonCount());
        for (int i = 0; i < a[l]->polygonCount(); ++i) {
            for (int k = 0; k < 3; ++k) {
                const Vertex& va = a[l]->polygons[i].vertices[k];
                const Vertex& vb = b[l]->polygons[i].vertices[k];
                EXPECT_TRUE(samePosition(va.position, vb.position));
                EXPECT_FLOAT_EQ(va.u, vb.u);
                EXPECT_FLOAT_EQ(va.v, vb.v);
                compared += 1;
            }
        }
    }
    EXPECT_EQ(compared, 36);
}

TEST(LevelCompilerTest, StandardTextureAxesFollowTheNearestAxisRotationAndScale) {
    MapFace face;
    face.uScale = 0.5;
    face.vScale = 2.0;
    face.uOffset = 16;
    // A floor: u along x, v along −y.
    TextureAxes floor = textureAxes(face, {0, 0, 1});
    EXPECT_EQ(floor.u, (Vector3d{2, 0, 0}));
    EXPECT_EQ(floor.v, (Vector3d{0, -0.5, 0}));
    EXPECT_EQ(floor.uOffset, 16.0);
    // A wall facing −x: u along y, v down; turned a right angle, u runs up and v along y.
    face.rotation = 90;
    face.uScale = face.vScale = 1;
    TextureAxes wall = textureAxes(face, {-1, 0, 0});
    EXPECT_EQ(wall.u, (Vector3d{0, 0, 1}));
    EXPECT_EQ(wall.v, (Vector3d{0, 1, 0}));
}

TEST(LevelCompilerTest, ABoxWithAHoleLeaksThroughTheHoleAndLoadsWhole) {
    const auto box = compileTestMap("box_hole.map");
    ASSERT_TRUE(box->level.leak);
    const std::vector<Vector3d>& path = box->level.leak->path;
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.front(), (Vector3d{64, 128, 24}));
    EXPECT_EQ(box->level.leak->entity, "info_player_start");
    // Some step of the path goes through the wall within the hole.
    bool throughHole = false;
    for (size_t i = 1; i < path.size(); ++i) {
        const Vector3d& a = path[i - 1];
        const Vector3d& b = path[i];
        if (a.x <= 256 && b.x >= 256) {
            const double t = (256 - a.x) / (b.x - a.x);
            const Vector3d at = a + (b - a) * t;
            throughHole = throughHole || (at.y > 96 && at.y < 160 && at.z > 32 && at.z < 96);
        }
    }
    EXPECT_TRUE(throughHole);
    EXPECT_GT(path.back().x, 272.0 + 64.0);
    ASSERT_EQ(box->messages.size(), 1u);
    EXPECT_NE(formatMessage(box->messages[0]).find("box_hole.map:"), std::string::npos);
    EXPECT_NE(box->messages[0].text.find("leak"), std::string::npos);
    // Kept whole: the outer faces of the east wall and of the slabs' ends are still there,
    // facing the void.
    EXPECT_DOUBLE_EQ(drawnArea(box->level, {1, 0, 0}, 272), 288.0 * 160 - 64 * 64);
    ASSERT_TRUE(box->world.leak);
    EXPECT_EQ(box->world.leak->size(), path.size());
    expectSoundLevel(*box);
}

TEST(LevelCompilerTest, ABrushThatEnclosesNothingIsSkippedWithAWarning) {
    MapFile map;
    std::vector<MapMessage> messages;
    // The floor and ceiling planes swapped: above z = 64 and below z = 0 at once.
    ASSERT_TRUE(parseMap("{\n\"classname\" \"worldspawn\"\n{\n"
                         "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) a 0 0 0 1 1\n"
                         "( 64 64 64 ) ( 64 64 128 ) ( 64 128 64 ) a 0 0 0 1 1\n"
                         "( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) a 0 0 0 1 1\n"
                         "( 64 64 64 ) ( 128 64 64 ) ( 64 64 128 ) a 0 0 0 1 1\n"
                         "( 0 0 64 ) ( 64 0 64 ) ( 0 64 64 ) a 0 0 0 1 1\n"
                         "( 64 64 0 ) ( 64 128 0 ) ( 128 64 0 ) a 0 0 0 1 1\n}\n}\n",
                         "empty.map", map, messages));
    ASSERT_TRUE(messages.empty());
    LevelBrushes brushes;
    buildBrushes(map, brushes, messages);
    EXPECT_TRUE(brushes.brushes.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(formatMessage(messages[0]),
              "empty.map:3:1: warning: brush has no volume; the brush is skipped");
    EXPECT_FALSE(messages[0].isError());
}

TEST(LevelCompilerTest, BrushRolesComeFromEntitiesAndTextures) {
    MapFile map;
    std::vector<MapMessage> messages;
    const auto box = [](int x, const char* texture) {
        return "{\n( " + std::to_string(x) + " 0 0 ) ( " + std::to_string(x) + " 64 0 ) ( " +
               std::to_string(x) + " 0 64 ) " + texture + " 0 0 0 1 1\n( " +
               std::to_string(x + 64) + " 64 64 ) ( " + std::to_string(x + 64) + " 64 128 ) ( " +
               std::to_string(x + 64) + " 128 64 ) " + texture +
               " 0 0 0 1 1\n( 0 0 0 ) ( 0 0 64 ) ( 64 0 0 ) " + texture +
               " 0 0 0 1 1\n( 64 64 64 ) ( 128 64 64 ) ( 64 64 128 ) " + texture +
               " 0 0 0 1 1\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) " + texture +
               " 0 0 0 1 1\n( 64 64 64 ) ( 64 128 64 ) ( 128 64 64 ) " + texture +
               " 0 0 0 1 1\n}\n";
    };
    ASSERT_TRUE(parseMap("{\n\"classname\" \"worldspawn\"\n" + box(0, "wall") + box(100, "*water") +
                             box(200, "clip") + box(300, "skip") + box(400, "sky1") +
                             "}\n{\n\"classname\" \"func_door\"\n" + box(500, "door") +
                             "}\n{\n\"classname\" \"func_detail\"\n" + box(600, "wall") +
                             "}\n{\n\"classname\" \"trigger_once\"\n" + box(700, "trigger") + "}\n",
                         "roles.map", map, messages));
    ASSERT_TRUE(messages.empty());
    LevelBrushes brushes;
    buildBrushes(map, brushes, messages);
    std::vector<std::pair<BrushRole, bool>> roles;
    for (const LevelBrush& brush : brushes.brushes) {
        roles.emplace_back(brush.role, brush.sides[0].drawn);
    }
    // Clip and trigger brushes take no part; an all-skip brush seals as detail, undrawn; sky is
    // a drawn solid.
    EXPECT_EQ(roles, (std::vector<std::pair<BrushRole, bool>>{{BrushRole::Structure, true},
                                                              {BrushRole::Liquid, true},
                                                              {BrushRole::Detail, false},
                                                              {BrushRole::Structure, true},
                                                              {BrushRole::Model, true},
                                                              {BrushRole::Structure, true}}));
    EXPECT_EQ(brushes.brushes[4].group, 2);
    EXPECT_EQ(brushes.mapFaces, 8 * 6);
}

TEST(LevelCompilerTest, OnePlaneIsOnePairWhicheverOfTwoEqualComponentsItsNormalLeansTo) {
    // The same plane three times: x leads, then y leads facing the other way, then y leads
    // facing the same way, by less than the table tells normals apart.
    PlaneTable planes;
    const int plane = planes.findPlane({1.0 + 1e-9, -1.0, 0.5}, 8.0);
    EXPECT_EQ(planes.findPlane({-1.0, 1.0 + 1e-9, -0.5}, -8.0), plane ^ 1);
    EXPECT_EQ(planes.findPlane({1.0, -1.0 - 1e-9, 0.5}, 8.0), plane);
    EXPECT_EQ(planes.size(), 2);
}

TEST(LevelCompilerTest, FacesInOnePlaneFacingOppositeWaysAreBothDrawn) {
    // Each wedge's slanted face is 80 x 128 in y and z on a plane that rises 1.5 times as fast.
    const auto slants = compileTestMap("opposite_slants.map");
    EXPECT_FALSE(slants->level.leak);
    EXPECT_NEAR(textureArea(slants->level, "slant_a"), 80.0 * 128.0 * 1.5, 1e-6);
    EXPECT_NEAR(textureArea(slants->level, "slant_b"), 80.0 * 128.0 * 1.5, 1e-6);
    expectSoundLevel(*slants);
}

TEST(LevelCompilerTest, DetailWallsSealAndKeepTheFacesTheyCoverWhereASkipSideShowsThem) {
    const auto detail = compileTestMap("detail_wall.map");
    // The plug in the east wall's hole seals the room.
    EXPECT_FALSE(detail->level.leak);
    EXPECT_TRUE(detail->messages.empty());
    EXPECT_DOUBLE_EQ(textureArea(detail->level, "plug"), 32.0 * 32.0);
    // The floor under the crate with a skip top is drawn, seen through that top; under the
    // crate drawn all round it is hidden.
    EXPECT_DOUBLE_EQ(drawnArea(detail->level, {0, 0, 1}, 0), 256.0 * 256.0 - 32.0 * 32.0);
    EXPECT_DOUBLE_EQ(textureArea(detail->level, "crate"), 4 * 32.0 * 32.0);
    EXPECT_DOUBLE_EQ(textureArea(detail->level, "crate2"), 5 * 32.0 * 32.0);
    // The first crate's inside is open to the portals but stops light and holds the player;
    // the second crate and the plug are solid.
    const CompiledLeaf& open = leafAt(detail->level, {80, 80, 16});
    EXPECT_FALSE(open.solid);
    EXPECT_TRUE(open.detail);
    EXPECT_TRUE(leafAt(detail->level, {176, 176, 16}).solid);
    EXPECT_TRUE(leafAt(detail->level, {264, 128, 48}).solid);
    EXPECT_FALSE(leafAt(detail->level, {128, 128, 64}).detail);
    expectSoundLevel(*detail);
}

TEST(LevelCompilerTest, NeighbouringFacesMeetAtCornersTheyShare) {
    // The step's corner at (256.003, -0.003, 8) and the east wall's at (256, 0, 8), where the
    // step's slanted side parts the wall's face, are one point, and every edge holds the corners
    // that lie on it: no edge bends in where its neighbour runs straight.
    const auto step = compileTestMap("near_corners.map");
    EXPECT_FALSE(step->level.leak);
    std::vector<Vector3d> corners;
    for (const CompiledLeaf& leaf : step->level.leaves) {
        for (const CompiledFace& face : leaf.faces) {
            corners.insert(corners.end(), face.winding.points.begin(), face.winding.points.end());
        }
    }
    const auto before = [](const Vector3d& p, const Vector3d& q) {
        return p.x != q.x ? p.x < q.x : (p.y != q.y ? p.y < q.y : p.z < q.z);
    };
    std::sort(corners.begin(), corners.end(), before);
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    for (size_t i = 0; i < corners.size(); ++i) {
        for (size_t j = i + 1; j < corners.size(); ++j) {
            EXPECT_GE(length(corners[i] - corners[j]), EDGE_CORNER_EPSILON)
                << corners[i].x << " " << corners[i].y << " " << corners[i].z;
        }
    }
    for (const CompiledLeaf& leaf : step->level.leaves) {
        for (const CompiledFace& face : leaf.faces) {
            const std::vector<Vector3d>& points = face.winding.points;
            for (size_t k = 0; k < points.size(); ++k) {
                const Vector3d& a = points[k];
                const Vector3d& b = points[(k + 1) % points.size()];
                const double span = length(b - a);
                const Vector3d direction = (b - a) * (1.0 / span);
                for (const Vector3d& p : corners) {
                    const double along = dot(p - a, direction);
                    const bool inside =
                        along > EDGE_CORNER_EPSILON && along < span - EDGE_CORNER_EPSILON;
                    EXPECT_FALSE(inside &&
                                 length(p - (a + direction * along)) < EDGE_CORNER_EPSILON)
                        << p.x << " " << p.y << " " << p.z;
                }
            }
        }
    }
    expectSoundLevel(*step);
}

TEST(LevelCompilerTest, ABrushOfSkipSidesSealsTheRoomUndrawn) {
    const auto room = compileTestMap("skip_floor.map");
    EXPECT_FALSE(room->level.leak) << (room->messages.empty() ? "" : room->messages.back().text);
    EXPECT_DOUBLE_EQ(textureArea(room->level, "skip"), 0.0);
    EXPECT_DOUBLE_EQ(drawnArea(room->level, {0, 0, 1}, 0), 0.0);
    EXPECT_DOUBLE_EQ(drawnArea(room->level, {1, 0, 0}, 0), 256.0 * 128.0);
    expectPortalsJoinTheirLeaves(room->level);
    expectSoundLevel(*room);
}

// A sealed room with a row of 200 one-unit cubes in it, cube i at x = i * pitch, their bottoms at
// z (the floor's top is z = -64): the cubes' faces are more than a big node's worth, and the gaps
// between them as thin as the tree's tolerance or thinner.
std::unique_ptr<Compiled> compileCubeRow(double pitch, double z) {
    auto compiled = std::make_unique<Compiled>();
    compiled->map.name = "cubes.map";
    MapEntity& world = compiled->map.entities.emplace_back();
    world.keys = {{"classname", "worldspawn"}};
    constexpr int CUBES = 200;
    const double end = pitch * CUBES + 64;
    world.brushes = {
        boxBrush({-80, -80, -80}, {end + 80, 80, -64}, "floor", false),
        boxBrush({-80, -80, 64}, {end + 80, 80, 80}, "ceiling", false),
        boxBrush({-80, -80, -64}, {-64, 80, 64}, "wall", false),
        boxBrush({end + 64, -80, -64}, {end + 80, 80, 64}, "wall", false),
        boxBrush({-64, -80, -64}, {end + 64, -64, 64}, "wall", false),
        boxBrush({-64, 64, -64}, {end + 64, 80, 64}, "wall", false),
    };
    for (int i = 0; i < CUBES; ++i) {
        const double x = pitch * i;
        world.brushes.push_back(boxBrush({x, 0, z}, {x + 1, 1, z + 1}, "cube", false));
    }
    compiled->map.entities.push_back(
        {{{"classname", "info_player_start"}, {"origin", "-32 32 16"}}, {}, {}});
    compiled->map.entities.push_back({{{"classname", "light"}, {"origin", "-32 32 48"}}, {}, {}});
    compileMap(compiled->map, compiled->level, compiled->messages);
    buildMapWorld(compiled->level, compiled->world);
    return compiled;
}

TEST(LevelCompilerTest, CubesAHundredthApartStaySealedWithPortalsThatJoinTheirLeaves) {
    // Gaps of ON_EPSILON and of half of it, on the floor and in the air, and cubes a unit and a
    // hundredth apart: the slab of a gap must not run on through the floor.
    const struct {
        double pitch;
        double z;
    } rows[] = {{1.01, -64}, {1.005, -64}, {1.01, 0}, {2.01, -64}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.pitch) + " " + std::to_string(r.z));
        const auto row = compileCubeRow(r.pitch, r.z);
        EXPECT_FALSE(row->level.leak) << (row->messages.empty() ? "" : row->messages.back().text);
        expectPortalsJoinTheirLeaves(row->level);
        expectSoundLevel(*row);
    }
}

TEST(LevelCompilerTest, APointOnANodesPlaneLiesInTheLeafInFrontOfIt) {
    // The box's inner faces lie on the planes of its nodes, each plane of the table facing along
    // its axis: the floor's and the west wall's front is the room, the ceiling's and the east
    // wall's the solid beyond.
    const auto box = compileTestMap("sealed_box.map");
    const struct {
        Vector3d point;
        bool solid;
    } cases[] = {
        {{128, 128, 0}, false},         {{128, 128, -1e-9}, true},       {{0, 128, 64}, false},
        {{128, 128, 128}, true},        {{128, 128, 128 - 1e-9}, false}, {{256, 128, 64}, true},
        {{256 - 1e-9, 128, 64}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leafAt(box->level, c.point).solid, c.solid)
            << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

// The path of a level's leak: the entity's origin first, a point outside the level's box last.
std::string pathText(const LevelLeak& leak) {
    std::string text;
    for (const Vector3d& p : leak.path) {
        text += " (" + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) +
                ")";
    }
    return text;
}

TEST(LevelCompilerTest, RetrojamWithoutOneSkySlabStaysSealedByTheSlabsAboveIt) {
    const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/retrojam1_ericw.map";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << path << " is not there";
    }
    auto compiled = std::make_unique<Compiled>();
    ASSERT_TRUE(readMapFile(path, compiled->map, compiled->messages));
    std::vector<MapBrush>& world = compiled->map.entities[0].brushes;
    ASSERT_GT(world.size(), 135u);
    world.erase(world.begin() + 135);
    compileMap(compiled->map, compiled->level, compiled->messages);
    EXPECT_FALSE(compiled->level.leak) << pathText(*compiled->level.leak);
    expectPortalsJoinTheirLeaves(compiled->level);
}

TEST(LevelCompilerTest, Lqdm3LeaksFromAnEntityToTheOutside) {
    const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/lq-extra/lqdm3.map";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << path << " is not there";
    }
    const auto compiled = compilePath(path);
    ASSERT_TRUE(compiled->level.leak);
    const LevelLeak& leak = *compiled->level.leak;
    ASSERT_GE(leak.path.size(), 3u);
    Bounds box;
    for (const CompiledLeaf& leaf : compiled->level.leaves) {
        box.add(leaf.bounds);
    }
    const Vector3d out = leak.path.back();
    EXPECT_TRUE(out.x < box.mins.x || out.y < box.mins.y || out.z < box.mins.z ||
                out.x > box.maxs.x || out.y > box.maxs.y || out.z > box.maxs.z)
        << pathText(leak);
    expectPortalsJoinTheirLeaves(compiled->level);
}

// The real levels beside the checkout, each compiled twice.
class SharedLevel : public ::testing::TestWithParam<const char*> {};

TEST_P(SharedLevel, CompilesSealedSoundAndTheSameEachTime) {
    const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/" + GetParam();
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << path << " is not there";
    }
    const auto first = compilePath(path);
    EXPECT_FALSE(first->level.leak) << (first->messages.empty() ? "" : first->messages.back().text);
    EXPECT_GT(emptyLeaves(first->level), 1);
    expectSoundLevel(*first);
    const auto second = compilePath(path);
    expectSameLevel(first->level, second->level);
}

// A test's name: the level's file name without its folder and extension.
const auto LEVEL_NAME = [](const auto& info) {
    return std::filesystem::path(info.param).stem().string();
};

INSTANTIATE_TEST_SUITE_P(LevelCompilerTest, SharedLevel,
                         ::testing::Values("qbspfeatures.map", "light_general.map",
                                           "retrojam1_ericw.map", "e3m4.map",
                                           "lq/lq1/maps/lq_e1m1.map", "lq/lq1/maps/lq_e2m2.map",
                                           "lq/lq1/maps/lqdm5.map", "lq-extra/lq_e0m6.map"),
                         LEVEL_NAME);

class SharedLevelPortals : public ::testing::TestWithParam<const char*> {};

TEST_P(SharedLevelPortals, EveryPortalJoinsTheLeavesItNames) {
    const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/" + GetParam();
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << path << " is not there";
    }
    expectPortalsJoinTheirLeaves(compilePath(path)->level);
}

INSTANTIATE_TEST_SUITE_P(LevelCompilerTest, SharedLevelPortals,
                         ::testing::Values("qbspfeatures.map", "light_general.map",
                                           "retrojam1_ericw.map", "e3m4.map",
                                           "lq/lq1/maps/lq_e1m1.map", "lq/lq1/maps/lq_e2m2.map",
                                           "lq/lq1/maps/lqdm5.map", "lq-extra/lq_e0m6.map"),
                         LEVEL_NAME);

} // namespace

namespace {

std::unique_ptr<Compiled> compiledOf(const MapFile& map) {
    auto compiled = std::make_unique<Compiled>();
    compiled->map = map;
    compileMap(compiled->map, compiled->level, compiled->messages);
    buildMapWorld(compiled->level, compiled->world);
    return compiled;
}

MapFile withIllusionary(MapFile map, const MapBrush& brush) {
    MapEntity& ghost = map.entities.emplace_back();
    ghost.keys = {{"classname", "func_detail_illusionary"}};
    ghost.brushes.push_back(brush);
    return map;
}

// The faces of the texture in the compiled leaves, and how many of them collide.
struct TextureFaces {
    int count = 0;
    int colliding = 0;
};

TextureFaces facesOf(const CompiledLevel& level, const std::string& texture) {
    TextureFaces found;
    for (const CompiledLeaf& leaf : level.leaves) {
        for (const CompiledFace& face : leaf.faces) {
            if (level.textures[face.texture] == texture) {
                found.count += 1;
                found.colliding += face.collides ? 1 : 0;
            }
        }
    }
    return found;
}

} // namespace

TEST(LevelCompilerTest, IllusionaryAndClipBrushesHaveTheirOwnRoles) {
    MapFile map;
    MapEntity& world = map.entities.emplace_back();
    world.keys = {{"classname", "worldspawn"}};
    MapBrush mixed = boxBrush({0, 0, 0}, {8, 8, 8}, "wall", false);
    mixed.faces[2].texture = "common/clip";
    world.brushes = {boxBrush({0, 0, 0}, {8, 8, 8}, "wall", false),
                     boxBrush({0, 0, 0}, {8, 8, 8}, "CLIP", false),
                     boxBrush({0, 0, 0}, {8, 8, 8}, "clipplayer", false),
                     boxBrush({0, 0, 0}, {8, 8, 8}, "clipmonster", false),
                     boxBrush({0, 0, 0}, {8, 8, 8}, "hint", false),
                     mixed};
    map = withIllusionary(map, boxBrush({0, 0, 0}, {8, 8, 8}, "ghost", false));
    map = withIllusionary(map, boxBrush({0, 0, 0}, {8, 8, 8}, "*water", false));
    std::vector<MapMessage> messages;
    LevelBrushes brushes;
    buildBrushes(map, brushes, messages);
    EXPECT_TRUE(messages.empty());
    std::vector<std::pair<BrushRole, int>> roles;
    for (const LevelBrush& brush : brushes.brushes) {
        roles.emplace_back(brush.role, brush.group);
    }
    // The wall, then each illusionary entity's brushes in a group of their own.
    EXPECT_EQ(roles,
              (std::vector<std::pair<BrushRole, int>>{
                  {BrushRole::Structure, 0}, {BrushRole::Illusionary, 2}, {BrushRole::Liquid, 3}}));
    // A side named clip makes the whole brush a clip; monsters' clips and hints take no part.
    ASSERT_EQ(brushes.clips.size(), 3u);
    for (const LevelBrush& clip : brushes.clips) {
        EXPECT_EQ(clip.sides.size(), 6u);
        for (const BrushSide& side : clip.sides) {
            EXPECT_FALSE(side.drawn);
        }
    }
}

TEST(LevelCompilerTest, AnIllusionaryBrushIsDrawnButNeitherSealsNorHidesNorCollides) {
    // Plugging the hole: the box still leaks through it exactly as it did, where a world brush
    // there seals it.
    const MapBrush plug = boxBrush({256, 96, 32}, {272, 160, 96}, "ghost", false);
    MapFile map;
    std::vector<MapMessage> messages;
    ASSERT_TRUE(readMapFile(std::string(SANDREL_TEST_MAPS) + "/box_hole.map", map, messages));
    const auto open = compiledOf(map);
    const auto plugged = compiledOf(withIllusionary(map, plug));
    ASSERT_TRUE(open->level.leak);
    ASSERT_TRUE(plugged->level.leak);
    EXPECT_EQ(plugged->level.leak->path, open->level.leak->path);
    EXPECT_EQ(emptyLeaves(plugged->level), emptyLeaves(open->level));
    EXPECT_EQ(plugged->level.portals.size(), open->level.portals.size());
    EXPECT_EQ(facesOf(plugged->level, "ghost").colliding, 0);
    MapFile walled = map;
    walled.entities[0].brushes.push_back(plug);
    EXPECT_FALSE(compiledOf(walled)->level.leak);

    // In the sealed box, a block standing on the floor: drawn, the floor under it kept whole,
    // the room still sealed and one leaf.
    ASSERT_TRUE(readMapFile(std::string(SANDREL_TEST_MAPS) + "/sealed_box.map", map, messages));
    const auto room =
        compiledOf(withIllusionary(map, boxBrush({96, 96, 0}, {160, 160, 64}, "ghost", false)));
    EXPECT_FALSE(room->level.leak);
    EXPECT_EQ(emptyLeaves(room->level), 1);
    EXPECT_DOUBLE_EQ(drawnArea(room->level, {0, 0, 1}, 0), 65536.0);
    EXPECT_DOUBLE_EQ(textureArea(room->level, "ghost"), 5 * 64.0 * 64.0);
    const TextureFaces ghost = facesOf(room->level, "ghost");
    EXPECT_EQ(ghost.count, 5);
    EXPECT_EQ(ghost.colliding, 0);
    EXPECT_EQ(facesOf(room->level, "floor").colliding, facesOf(room->level, "floor").count);
    expectSoundLevel(*room);
}

TEST(LevelCompilerTest, AStartInsideAnIllusionaryBrushOrALiquidStandsOnTheFloorBelow) {
    MapFile map;
    std::vector<MapMessage> messages;
    ASSERT_TRUE(readMapFile(std::string(SANDREL_TEST_MAPS) + "/sealed_box.map", map, messages));
    // The box's start, at (128, 128, 24), lies inside the block.
    const MapBrush block = boxBrush({96, 96, 0}, {160, 160, 64}, "ghost", false);
    MapFile pool = map;
    pool.entities[0].brushes.push_back(boxBrush({96, 96, 0}, {160, 160, 64}, "*water1", false));
    for (const MapFile& with : {withIllusionary(map, block), pool}) {
        const auto room = compiledOf(with);
        EXPECT_TRUE(room->messages.empty()) << room->messages.front().text;
        EXPECT_EQ(room->level.spawn.position, (Vector3d{128, 128, 24}));
        const Vector eye = toWorld(room->world, {128, 128, EYE_HEIGHT});
        EXPECT_NEAR(room->world.spawnEye.y, eye.y, 1e-3f);
    }
}
