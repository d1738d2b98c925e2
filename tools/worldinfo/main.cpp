// worldinfo: builds the built-in level, its BSP tree and its portals with the engine's own code
// and prints what came out: every inner node with its splitter and children, every leaf with its
// polygons and portal copies, and the build's figures. "worldinfo --json" prints the same as one
// JSON document. "--map FILE" compiles a .map level instead and prints a summary of it (the leak
// first, when there is one), or with --json the same document for it, with where each of its
// textures comes from ("--textures DIR", any number of times, adds texture folders), its
// positions in map coordinates beside the world ones and the compiler's messages. The messages
// go to standard error as compilers print them, the leak to the point file beside the map, and
// the exit code tells an editor what came of it: 0 clean, 1 an error, 3 a leak or other warnings.
#include "files/JsonNumber.h"
#include "images/TextureLibrary.h"
#include "level/MapFile.h"
#include "level/MapWorld.h"
#include "level/PointFile.h"
#include "level/SurfaceKind.h"
#include "level/bake/LightKeys.h"
#include "world/Level.h"
#include "world/World.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the document tells besides the tree and the portals, for the built-in level and a map.
struct Extras {
    std::vector<std::string> textures;
    // Per leaf id − 1, parallel to its polygons: index into textures.
    std::vector<std::vector<int>> polygonTextures;
    std::vector<bool> solid;
    Vector spawn;
    float spawnYaw = 0.0f;
    std::vector<MapWorldLight> lights;
    std::optional<std::vector<Vector>> leak;
    // The same places in map coordinates (the built-in level's are its world ones).
    Vector3d mapSpawn;
    std::vector<Vector3d> mapLights;
    std::optional<std::vector<Vector3d>> mapLeak;
    std::vector<std::pair<std::string, double>> times;
    LevelTransform transform;
    int entities = 0;
    int brushes = 0;
    int brushFaces = 0;
    // A map's texture names, each with the source its image comes from.
    std::optional<std::vector<std::pair<std::string, std::string>>> textureSources;
};

// Shortest text that reads back as the same float; whole numbers print without a fraction, and a
// value that is not finite prints as null.
std::string number(float value) {
    // Adding +0 turns -0 into +0 and leaves every other value as it is: no "-0" in the text.
    std::string text;
    appendJsonNumber(text, value + 0.0f);
    return text;
}

// The brackets are the caller's choice: square ones make a JSON array, round ones serve the text
// output.
std::string point(const Vector& p, const char* open, const char* close) {
    // Appended piece by piece: GCC 12 takes a literal put before a string for an overlapping copy.
    std::string text(open);
    text += number(p.x) + ", " + number(p.y) + ", " + number(p.z);
    return text + close;
}

std::string point(const Vector3d& p, const char* open, const char* close) {
    return point(Vector(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)),
                 open, close);
}

// Nodes and leaves are numbered separately, both from 1, so an id means nothing without its kind.
struct ChildRef {
    const char* kind;
    int id;
};

// The child must not be null; the printing code calls this for both sides of every split.
ChildRef childRef(const BspNode* child) {
    return {child->isLeaf ? "leaf" : "node", child->id};
}

// Sums what the leaves hold, by looking up ids 1 to leafCount. This is a different figure from
// LEVEL_POLYGON_COUNT, which counts the polygons before the build.
int polygonTotal(const World& world) {
    int total = 0;
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        total += findLeafNode(world.tree, id)->polygonCount();
    }
    return total;
}

// Counts the portal copies still in the leaves once the build is over; world.distributed has the
// per-leaf numbers from the earlier distribution step.
int keptCopies(const World& world) {
    int total = 0;
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        total += findLeafNode(world.tree, id)->portalCount;
    }
    return total;
}

// Six decimals, with a point in every locale.
std::string seconds(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// Gives the plane as the points p with normal · p = distance. The normal is brought to unit length
// first, so the distance is in world units.
std::string planeJson(const BspNode& node) {
    const Vector normal = normalized(node.partition.faceNormal());
    // Any vertex of the partition would do, as all lie on its plane. For example, normal (0, 1, 0)
    // and vertex (5, -10, 3) give distance -10.
    const float distance = dotProduct(normal, node.partition.vertices[0].position);
    return "{\"normal\": " + point(normal, "[", "]") + ", \"distance\": " + number(distance) + "}";
}

// A JSON string: quotes, backslashes and control characters escaped.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A list of points as a JSON array.
template <typename Point> std::string pointList(const std::vector<Point>& points) {
    std::string text = "[";
    for (size_t i = 0; i < points.size(); ++i) {
        text += (i ? ", " : "") + point(points[i], "[", "]");
    }
    return text + "]";
}

void printMessagesJson(const std::vector<MapMessage>& messages) {
    std::printf("\"messages\": [");
    for (size_t i = 0; i < messages.size(); ++i) {
        const MapMessage& message = messages[i];
        std::printf("%s{\"file\": %s, \"line\": %d, \"column\": %d, \"severity\": \"%s\", "
                    "\"text\": %s}",
                    i ? ", " : "", jsonString(message.file).c_str(), message.line, message.column,
                    message.isError() ? "error" : "warning", jsonString(message.text).c_str());
    }
    std::printf("]");
}

void printExtras(const Extras& extras) {
    std::printf(", \"spawn\": {\"position\": %s, \"mapPosition\": %s, \"yaw\": %s}, "
                "\"lights\": [",
                point(extras.spawn, "[", "]").c_str(), point(extras.mapSpawn, "[", "]").c_str(),
                number(extras.spawnYaw).c_str());
    for (size_t i = 0; i < extras.lights.size(); ++i) {
        const MapWorldLight& light = extras.lights[i];
        std::printf("%s{\"position\": %s, \"mapPosition\": %s, \"colour\": %s, "
                    "\"intensity\": %s}",
                    i ? ", " : "", point(light.position, "[", "]").c_str(),
                    point(extras.mapLights[i], "[", "]").c_str(),
                    point(light.colour, "[", "]").c_str(), number(light.intensity).c_str());
    }
    std::printf("], \"leak\": ");
    if (extras.leak && extras.mapLeak) {
        std::printf("{\"path\": %s, \"mapPath\": %s}", pointList(*extras.leak).c_str(),
                    pointList(*extras.mapLeak).c_str());
    } else {
        std::printf("null");
    }
    std::printf(", \"times\": {");
    for (size_t i = 0; i < extras.times.size(); ++i) {
        std::printf("%s\"%s\": %s", i ? ", " : "", extras.times[i].first.c_str(),
                    seconds(extras.times[i].second).c_str());
    }
    const auto& m = extras.transform.matrix;
    std::printf("}, \"transform\": {\"matrix\": [");
    for (int r = 0; r < 3; ++r) {
        std::printf("%s[%s, %s, %s]", r ? ", " : "", number(float(m[r][0])).c_str(),
                    number(float(m[r][1])).c_str(), number(float(m[r][2])).c_str());
    }
    const Vector3d& o = extras.transform.offset;
    std::printf("], \"offset\": [%s, %s, %s]}", number(float(o.x)).c_str(),
                number(float(o.y)).c_str(), number(float(o.z)).c_str());
    std::printf(", \"entities\": %d, \"brushes\": %d, \"brushFaces\": %d", extras.entities,
                extras.brushes, extras.brushFaces);
    if (extras.textureSources) {
        std::printf(", \"textures\": [");
        for (size_t i = 0; i < extras.textureSources->size(); ++i) {
            const auto& [name, source] = (*extras.textureSources)[i];
            std::printf("%s{\"name\": %s, \"source\": %s}", i ? ", " : "", jsonString(name).c_str(),
                        jsonString(source).c_str());
        }
        std::printf("]");
    }
}

// Where the image of each of the map's texture names comes from. Tool and hidden names have
// nothing to draw: they are built-in, and not looked for.
std::vector<std::pair<std::string, std::string>>
textureSources(const std::string& path, const CompiledLevel& level,
               const std::vector<std::filesystem::path>& textureFolders) {
    const std::string* wadKey = level.worldspawn.value("wad");
    TextureLibrary library;
    library.open(path, wadKey ? std::string_view(*wadKey) : std::string_view(), textureFolders);
    std::vector<std::pair<std::string, std::string>> sources;
    for (const std::string& name : level.textures) {
        if (name.empty()) {
            continue;
        }
        const SurfaceKind kind = classifySurface(name).kind;
        const bool drawn = kind != SurfaceKind::Hidden && kind != SurfaceKind::Tool;
        sources.emplace_back(name, drawn ? library.find(name).source() : "built-in");
    }
    return sources;
}

// Leaves and inner nodes by id − 1, in one walk of each list.
std::vector<const BspNode*> byId(const LinkedList<NodeRef>& list) {
    // The pointers still belong to the tree and are good only as long as the world is.
    std::vector<const BspNode*> nodes;
    // Nothing is sorted here: callers index the result with id − 1, which works because the lists
    // hold their entries in id order, starting at 1.
    list.forEach([&](const NodeRef& ref) { nodes.push_back(ref.node); });
    return nodes;
}

// For the built-in level only, since the first line prints LEVEL_POLYGON_COUNT. Maps go through
// printMapText, which leaves out the listing of nodes and leaves.
void printText(const World& world) {
    const BspTree& tree = world.tree;
    std::printf("Level: %d polygons, scene box %s .. %s\n", LEVEL_POLYGON_COUNT,
                point(world.sceneMin, "(", ")").c_str(), point(world.sceneMax, "(", ")").c_str());
    std::printf("BSP tree: %d inner nodes, %d leaves, %d leaf polygons, %d coplanar facing "
                "decisions\n",
                tree.nodeCount, tree.leafCount, polygonTotal(world), tree.coplanarTests);
    // Walks the recorded splits rather than the tree; each record has the splitter and the counts,
    // while the children come from the node it names.
    for (const SplitRecord& split : tree.splits) {
        const BspNode& node = *findInnerNode(tree, split.nodeId);
        const ChildRef front = childRef(node.front.get());
        const ChildRef back = childRef(node.back.get());
        std::printf("  node %d: splitter polygon %d (local %d), %d in front -> %s %d, %d behind "
                    "-> %s %d\n",
                    split.nodeId, split.splitterLevelIndex, split.splitterLocalIndex,
                    split.frontCount, front.kind, front.id, split.backCount, back.kind, back.id);
    }
    std::printf("Portals: %d fragments, %d copies kept\n", world.portals.globalPortalCount,
                keptCopies(world));
    for (int id = 1; id <= tree.leafCount; ++id) {
        const BspNode& leaf = *findLeafNode(tree, id);
        std::printf("  leaf %d: %d polygons, %d portal copies after distribution, %d kept\n", id,
                    leaf.polygonCount(), world.distributed[id - 1], leaf.portalCount);
        // The keys number the copies within this leaf from 1 to portalCount. They are not the
        // portal's own id, which is printed from copy.id.
        for (int key = 1; key <= leaf.portalCount; ++key) {
            const Portal& copy = *leaf.portals.find(key);
            std::printf("    portal %d on node %d's plane to leaf %d:", copy.id, copy.planeNode,
                        copy.neighbourLeaf->id);
            for (int i = 0; i < copy.vertexCount(); ++i) {
                std::printf(" %s", point(copy.vertices[i].position, "(", ")").c_str());
            }
            std::printf("\n");
        }
    }
}

void printJson(const World& world, const Extras& extras, const std::vector<MapMessage>& messages) {
    const BspTree& tree = world.tree;
    const std::vector<const BspNode*> nodes = byId(tree.nodeList);
    const std::vector<const BspNode*> leaves = byId(tree.leafList);
    std::printf("{\"nodes\": [");
    for (size_t i = 0; i < tree.splits.size(); ++i) {
        const SplitRecord& split = tree.splits[i];
        const BspNode& node = *nodes[split.nodeId - 1];
        const ChildRef front = childRef(node.front.get());
        const ChildRef back = childRef(node.back.get());
        std::printf("%s{\"id\": %d, \"splitterLevelIndex\": %d, \"splitterLocalIndex\": %d, "
                    "\"frontCount\": %d, \"backCount\": %d, \"front\": {\"kind\": \"%s\", "
                    "\"id\": %d}, \"back\": {\"kind\": \"%s\", \"id\": %d}, \"plane\": %s}",
                    i ? ", " : "", split.nodeId, split.splitterLevelIndex, split.splitterLocalIndex,
                    split.frontCount, split.backCount, front.kind, front.id, back.kind, back.id,
                    planeJson(node).c_str());
    }
    std::printf("], \"leaves\": [");
    for (const BspNode* leaf : leaves) {
        std::printf("%s{\"id\": %d, \"polygonCount\": %d, \"solid\": %s, \"polygons\": [",
                    leaf->id > 1 ? ", " : "", leaf->id, leaf->polygonCount(),
                    extras.solid[leaf->id - 1] ? "true" : "false");
        for (int i = 0; i < leaf->polygonCount(); ++i) {
            const Polygon& polygon = leaf->polygons[i];
            std::printf("%s{\"vertices\": [%s, %s, %s], \"texture\": \"%s\"}", i ? ", " : "",
                        point(polygon.vertices[0].position, "[", "]").c_str(),
                        point(polygon.vertices[1].position, "[", "]").c_str(),
                        point(polygon.vertices[2].position, "[", "]").c_str(),
                        extras.textures[extras.polygonTextures[leaf->id - 1][i]].c_str());
        }
        std::printf("]}");
    }
    std::printf("], \"polygonTotal\": %d, \"fragments\": %d, \"distributed\": [",
                polygonTotal(world), world.portals.globalPortalCount);
    for (size_t i = 0; i < world.distributed.size(); ++i) {
        std::printf("%s%d", i ? ", " : "", world.distributed[i]);
    }
    std::printf("], \"portals\": [");
    for (const BspNode* leaf : leaves) {
        std::printf("%s{\"leaf\": %d, \"copies\": [", leaf->id > 1 ? ", " : "", leaf->id);
        int key = 0;
        leaf->portals.forEach([&](const Portal& copy) {
            std::printf("%s{\"id\": %d, \"planeNode\": %d, \"neighbourLeaf\": %d, \"vertices\": [",
                        key++ ? ", " : "", copy.id, copy.planeNode, copy.neighbourLeaf->id);
            for (int i = 0; i < copy.vertexCount(); ++i) {
                std::printf("%s%s", i ? ", " : "",
                            point(copy.vertices[i].position, "[", "]").c_str());
            }
            std::printf("]}");
        });
        std::printf("]}");
    }
    std::printf("], \"coplanarTests\": %d", tree.coplanarTests);
    printExtras(extras);
    std::printf(", ");
    printMessagesJson(messages);
    std::printf("}\n");
}

// A screenful on a compiled map: the leak first, then the figures.
void printMapText(const std::string& path, const World& world, const Extras& extras,
                  const std::vector<MapMessage>& messages) {
    if (extras.leak && extras.mapLeak) {
        std::printf("LEAK: the level is open to the outside; the path from the entity out, in map "
                    "units (in %s):\n ",
                    pointFilePath(path).c_str());
        for (const Vector3d& p : *extras.mapLeak) {
            std::printf(" %s", point(p, "(", ")").c_str());
        }
        std::printf("\n  and in world units:\n ");
        for (const Vector& p : *extras.leak) {
            std::printf(" %s", point(p, "(", ")").c_str());
        }
        std::printf("\n");
    }
    const long empty = std::count(extras.solid.begin(), extras.solid.end(), false);
    std::printf("Level %s: %d entities, %d brushes, %d brush faces\n", path.c_str(),
                extras.entities, extras.brushes, extras.brushFaces);
    std::printf("BSP tree: %d inner nodes, %d leaves (%ld empty, %ld solid), %d polygons\n",
                world.tree.nodeCount, world.tree.leafCount, empty,
                static_cast<long>(extras.solid.size()) - empty, polygonTotal(world));
    std::printf("Portals: %d copies in pairs between empty leaves\n", keptCopies(world));
    std::printf("Scene box %s .. %s\n", point(world.sceneMin, "(", ")").c_str(),
                point(world.sceneMax, "(", ")").c_str());
    std::printf("Spawn %s in the map, %s in the world, yaw %s; %zu lights\n",
                point(extras.mapSpawn, "(", ")").c_str(), point(extras.spawn, "(", ")").c_str(),
                number(extras.spawnYaw).c_str(), extras.lights.size());
    const auto& m = extras.transform.matrix;
    std::printf("Transform: world = (%s x, %s z, %s y) of the map's (x, y, z)\n",
                number(float(m[0][0])).c_str(), number(float(m[1][2])).c_str(),
                number(float(m[2][1])).c_str());
    std::printf("Times (s):");
    for (const auto& [stage, time] : extras.times) {
        std::printf(" %s %s", stage.c_str(), seconds(time).c_str());
    }
    std::printf("\n%zu messages (on standard error)\n", messages.size());
}

void printMessages(const std::vector<MapMessage>& messages) {
    for (const MapMessage& message : messages) {
        std::fprintf(stderr, "%s\n", formatMessage(message).c_str());
    }
}

// What an editor runs the tool for: 1 when the level did not compile, 3 when it compiled with a
// leak or other warnings, 0 when it is clean.
int exitCode(const std::vector<MapMessage>& messages) {
    if (std::any_of(messages.begin(), messages.end(),
                    [](const MapMessage& message) { return message.isError(); })) {
        return 1;
    }
    return messages.empty() ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    bool json = false;
    const char* mapPath = nullptr;
    std::vector<std::filesystem::path> textureFolders;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--map") == 0 && i + 1 < argc) {
            mapPath = argv[++i];
        } else if (std::strcmp(argv[i], "--textures") == 0 && i + 1 < argc) {
            textureFolders.emplace_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: worldinfo [--json] [--map FILE [--textures DIR]...]\n");
            return 2;
        }
    }

    Extras extras;
    if (mapPath) {
        CompiledLevel level;
        std::vector<MapMessage> messages;
        if (!compileMapFile(mapPath, level, messages)) {
            if (json) {
                std::printf("{");
                printMessagesJson(messages);
                std::printf("}\n");
            }
            printMessages(messages);
            return 1;
        }
        writePointFile(mapPath, level.leak, messages);
        MapWorld map;
        const auto start = std::chrono::steady_clock::now();
        buildMapWorld(level, map);
        extras.times = level.times;
        extras.times.insert(
            extras.times.end() - 1,
            {"world",
             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()});
        extras.times.back().second += extras.times[extras.times.size() - 2].second;
        extras.textures = map.textures;
        extras.polygonTextures = map.polygonTextures;
        for (const CompiledLeaf& leaf : level.leaves) {
            extras.solid.push_back(leaf.solid);
        }
        extras.spawn = map.spawn;
        extras.spawnYaw = map.spawnYaw;
        extras.lights = map.lights;
        extras.leak = map.leak;
        extras.mapSpawn = level.spawn.position;
        for (const PointLight& light : readLightKeys(level.mapEntities).points) {
            extras.mapLights.push_back(light.position);
        }
        if (level.leak) {
            extras.mapLeak = level.leak->path;
        }
        extras.transform = map.transform;
        extras.entities = level.entities;
        extras.brushes = level.brushes;
        extras.brushFaces = level.brushFaces;
        if (json) {
            extras.textureSources = textureSources(mapPath, level, textureFolders);
            printJson(map.world, extras, messages);
        } else {
            printMapText(mapPath, map.world, extras, messages);
        }
        printMessages(messages);
        return exitCode(messages);
    }

    Vertex vertices[LEVEL_VERTEX_COUNT];
    Polygon polygons[LEVEL_POLYGON_COUNT];
    // The inspector loads no textures: polygons carry their texture table entry + 1, for the
    // texture names of the document.
    const unsigned int textureNames[LEVEL_TEXTURE_COUNT] = {1, 2, 3, 4};
    buildLevel(polygons, textureNames, vertices);

    World world;
    const auto start = std::chrono::steady_clock::now();
    buildWorld(world, polygons, LEVEL_POLYGON_COUNT);
    const double built =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    extras.times = {{"world", built}, {"total", built}};
    extras.textures = {"", "floor", "roof", "wall", "tile"};
    extras.solid.assign(world.tree.leafCount, false);
    // The built-in level has no entities: the spawn is the middle of its largest leaf.
    float largest = -1.0f;
    for (const BspNode* leaf : byId(world.tree.leafList)) {
        std::vector<int>& names = extras.polygonTextures.emplace_back();
        Vector mins{1e30f, 1e30f, 1e30f};
        Vector maxs{-1e30f, -1e30f, -1e30f};
        for (int i = 0; i < leaf->polygonCount(); ++i) {
            names.push_back(static_cast<int>(leaf->polygons[i].texture));
            for (const Vertex& vertex : leaf->polygons[i].vertices) {
                const Vector& p = vertex.position;
                mins = {std::min(mins.x, p.x), std::min(mins.y, p.y), std::min(mins.z, p.z)};
                maxs = {std::max(maxs.x, p.x), std::max(maxs.y, p.y), std::max(maxs.z, p.z)};
            }
        }
        const Vector size = maxs - mins;
        if (leaf->polygonCount() > 0 && size.x * size.y * size.z > largest) {
            largest = size.x * size.y * size.z;
            extras.spawn = (mins + maxs) * 0.5f;
        }
    }
    // The built-in level is in world coordinates already.
    for (auto& row : extras.transform.matrix) {
        std::fill(std::begin(row), std::end(row), 0.0);
    }
    for (int r = 0; r < 3; ++r) {
        extras.transform.matrix[r][r] = 1.0;
    }
    extras.mapSpawn = {extras.spawn.x, extras.spawn.y, extras.spawn.z};
    if (json) {
        printJson(world, extras, {});
    } else {
        printText(world);
    }
    return 0;
}
