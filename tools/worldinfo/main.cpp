// worldinfo: builds the built-in level, its BSP tree and its portals with the engine's own code
// and prints what came out: every inner node with its splitter and children, every leaf with its
// polygons and portal copies, and the build's figures. "worldinfo --json" prints the same as one
// JSON document.
#include "world/Level.h"
#include "world/World.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Shortest text that reads back as the same float; whole numbers print without a fraction.
std::string number(float value) {
    // Adding +0 turns -0 into +0 and leaves every other value as it is: no "-0" in the text.
    value += 0.0f;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string point(const Vector& p, const char* open, const char* close) {
    // Appended piece by piece: GCC 12 takes a literal put before a string for an overlapping copy.
    std::string text(open);
    text += number(p.x) + ", " + number(p.y) + ", " + number(p.z);
    return text + close;
}

struct ChildRef {
    const char* kind;
    int id;
};

ChildRef childRef(const BspNode* child) {
    return {child->isLeaf ? "leaf" : "node", child->id};
}

int polygonTotal(const World& world) {
    int total = 0;
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        total += findLeafNode(world.tree, id)->polygonCount();
    }
    return total;
}

int keptCopies(const World& world) {
    int total = 0;
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        total += findLeafNode(world.tree, id)->portalCount;
    }
    return total;
}

void printText(const World& world) {
    const BspTree& tree = world.tree;
    std::printf("Level: %d polygons, scene box %s .. %s\n", LEVEL_POLYGON_COUNT,
                point(world.sceneMin, "(", ")").c_str(), point(world.sceneMax, "(", ")").c_str());
    std::printf("BSP tree: %d inner nodes, %d leaves, %d leaf polygons, %d coplanar facing "
                "decisions\n",
                tree.nodeCount, tree.leafCount, polygonTotal(world), tree.coplanarTests);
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

void printJson(const World& world) {
    const BspTree& tree = world.tree;
    std::printf("{\"nodes\": [");
    for (size_t i = 0; i < tree.splits.size(); ++i) {
        const SplitRecord& split = tree.splits[i];
        const BspNode& node = *findInnerNode(tree, split.nodeId);
        const ChildRef front = childRef(node.front.get());
        const ChildRef back = childRef(node.back.get());
        std::printf("%s{\"id\": %d, \"splitterLevelIndex\": %d, \"splitterLocalIndex\": %d, "
                    "\"frontCount\": %d, \"backCount\": %d, \"front\": {\"kind\": \"%s\", "
                    "\"id\": %d}, \"back\": {\"kind\": \"%s\", \"id\": %d}}",
                    i ? ", " : "", split.nodeId, split.splitterLevelIndex, split.splitterLocalIndex,
                    split.frontCount, split.backCount, front.kind, front.id, back.kind, back.id);
    }
    std::printf("], \"leaves\": [");
    for (int id = 1; id <= tree.leafCount; ++id) {
        std::printf("%s{\"id\": %d, \"polygonCount\": %d}", id > 1 ? ", " : "", id,
                    findLeafNode(tree, id)->polygonCount());
    }
    std::printf("], \"polygonTotal\": %d, \"fragments\": %d, \"distributed\": [",
                polygonTotal(world), world.portals.globalPortalCount);
    for (size_t i = 0; i < world.distributed.size(); ++i) {
        std::printf("%s%d", i ? ", " : "", world.distributed[i]);
    }
    std::printf("], \"portals\": [");
    for (int id = 1; id <= tree.leafCount; ++id) {
        const BspNode& leaf = *findLeafNode(tree, id);
        std::printf("%s{\"leaf\": %d, \"copies\": [", id > 1 ? ", " : "", id);
        for (int key = 1; key <= leaf.portalCount; ++key) {
            const Portal& copy = *leaf.portals.find(key);
            std::printf("%s{\"id\": %d, \"planeNode\": %d, \"neighbourLeaf\": %d, \"vertices\": [",
                        key > 1 ? ", " : "", copy.id, copy.planeNode, copy.neighbourLeaf->id);
            for (int i = 0; i < copy.vertexCount(); ++i) {
                std::printf("%s%s", i ? ", " : "",
                            point(copy.vertices[i].position, "[", "]").c_str());
            }
            std::printf("]}");
        }
        std::printf("]}");
    }
    std::printf("], \"coplanarTests\": %d}\n", tree.coplanarTests);
}

} // namespace

int main(int argc, char** argv) {
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else {
            std::fprintf(stderr, "usage: worldinfo [--json]\n");
            return 2;
        }
    }

    Vertex vertices[LEVEL_VERTEX_COUNT];
    Polygon polygons[LEVEL_POLYGON_COUNT];
    // The inspector loads no textures: every polygon gets texture name 0.
    const unsigned int textureNames[LEVEL_TEXTURE_COUNT] = {};
    buildLevel(polygons, textureNames, vertices);

    World world;
    buildWorld(world, polygons, LEVEL_POLYGON_COUNT);
    if (json) {
        printJson(world);
    } else {
        printText(world);
    }
    return 0;
}
