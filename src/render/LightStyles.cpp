#include "render/LightStyles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <tuple>

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr int LAST_STYLE = LIGHT_STYLE_COUNT - 1;

// A steady-looking random number in [0, 1) for each step and pattern: the same step always gives
// the same light, so runs on a virtual clock are repeatable.
double noise(int step, int pattern) {
    std::uint32_t h = static_cast<std::uint32_t>(step) * 0x9E3779B1u +
                      static_cast<std::uint32_t>(pattern) * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<double>(h >> 8) / static_cast<double>(1u << 24);
}

// The step's place in a cycle of the given length, never negative.
int phase(int step, int length) {
    const int place = step % length;
    return place < 0 ? place + length : place;
}

double wave(int step, double periodSteps) {
    return std::sin(TWO_PI * step / periodSteps);
}

// Each pattern, by number. Steps are tenths of a second.
double patternValue(int pattern, int step) {
    switch (pattern) {
    case 0: // flicker: a new random brightness every step
        return 0.55 + 0.9 * noise(step, pattern);
    case 1: // slow pulse over four seconds
        return 1.0 + 0.8 * wave(step, 40.0);
    case 2: // fast strobe: on one step, off the next
        return phase(step, 2) == 0 ? 1.8 : 0.0;
    case 3: { // candle: a small waver, and now and then a dip as the flame bends
        const double dip = noise(step, pattern + 100) < 0.1 ? 0.3 : 0.0;
        return 0.9 + 0.15 * noise(step, pattern) - dip;
    }
    case 4: { // fluorescent tube: steady, but every three seconds it stutters on again
        static constexpr double STUTTER[] = {0.1, 1.0, 0.1, 0.1, 0.6};
        const int place = phase(step, 30);
        return place < 5 ? STUTTER[place] : 1.0;
    }
    case 5: // slow strobe: a second on, a second nearly off
        return phase(step, 20) < 10 ? 1.5 : 0.1;
    case 6: { // heartbeat: two beats, then a rest
        static constexpr double BEAT[] = {1.8, 0.9, 1.6, 0.8};
        const int place = phase(step, 12);
        return place < 4 ? BEAT[place] : 0.4;
    }
    case 7: // breathing: a gentle swell over six seconds
        return 1.0 + 0.35 * wave(step, 60.0);
    case 8: // torch: two waves beating against each other, and a little noise
        return 1.0 + 0.2 * std::sin(0.9 * step) + 0.15 * std::sin(2.3 * step) +
               0.3 * (noise(step, pattern) - 0.5);
    case 9: // ramp: brightening from dark to double over two seconds, then dark again
        return 2.0 * phase(step, 20) / 19.0;
    case 10: { // storm: dim, with rare lightning and its afterglow
        if (noise(step, pattern) < 0.04) {
            return 2.0;
        }
        return noise(step - 1, pattern) < 0.04 ? 1.2 : 0.25;
    }
    case 11: { // failing bulb: in some five-second spans it goes out for a moment
        const int span = step >= 0 ? step / 50 : (step - 49) / 50;
        const int place = phase(step, 50);
        const bool fails = noise(span, pattern) < 0.5;
        const int start = 10 + static_cast<int>(noise(span, pattern + 100) * 30.0);
        const int outage = 3 + static_cast<int>(noise(span, pattern + 200) * 6.0);
        return fails && place >= start && place < start + outage ? 0.05 : 1.0;
    }
    default:
        break;
    }
    return 1.0;
}

bool overlaps(const StyledRectangle& a, const StyledRectangle& b) {
    return a.page == b.page && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Why the layer cannot be combined, or empty when it can.
std::string layerProblem(const StyledLightmap& layer, const LevelLightmaps& lightmaps) {
    if (layer.style < 1 || layer.style > LAST_STYLE) {
        return "style " + std::to_string(layer.style) + " is not one of 1 to 63";
    }
    if (layer.page < 0 || static_cast<size_t>(layer.page) >= lightmaps.pages.size()) {
        return "page " + std::to_string(layer.page) + " does not exist";
    }
    const LightmapPage& page = lightmaps.pages[static_cast<size_t>(layer.page)];
    if (layer.width <= 0 || layer.height <= 0 || layer.x < 0 || layer.y < 0 ||
        layer.width > page.width - layer.x || layer.height > page.height - layer.y) {
        return "its rectangle lies off its page";
    }
    if (layer.rgb.size() != static_cast<size_t>(layer.width) * layer.height * 3 ||
        page.rgb.size() != static_cast<size_t>(page.width) * page.height * 3) {
        return "its bytes do not fill its rectangle";
    }
    return {};
}

// Rectangles on the pages filed by the square cells they cover, so that those overlapping another
// rectangle are found among its cells' few rather than among all.
class RectangleCells {
public:
    // The rectangles listed in indices, which must lie on their pages.
    RectangleCells(const std::vector<LightmapPage>& pages,
                   const std::vector<StyledRectangle>& rectangles, const std::vector<int>& indices)
        : rectangles(rectangles), seen(rectangles.size(), 0) {
        for (const LightmapPage& page : pages) {
            const int across = (page.width + CELL - 1) / CELL;
            const int down = (page.height + CELL - 1) / CELL;
            pageCells.push_back({static_cast<int>(cells.size()), across, down});
            cells.resize(cells.size() + static_cast<size_t>(across) * static_cast<size_t>(down));
        }
        for (const int i : indices) {
            forEachCell(rectangles[static_cast<size_t>(i)],
                        [&](size_t cell) { cells[cell].push_back(i); });
        }
    }

    // Calls found(index) once for each filed rectangle overlapping r, in ascending order.
    template <typename Found> void forEachOverlapping(const StyledRectangle& r, Found&& found) {
        ++visit;
        hits.clear();
        forEachCell(r, [&](size_t cell) {
            for (const int i : cells[cell]) {
                if (seen[static_cast<size_t>(i)] != visit &&
                    overlaps(r, rectangles[static_cast<size_t>(i)])) {
                    seen[static_cast<size_t>(i)] = visit;
                    hits.push_back(i);
                }
            }
        });
        std::sort(hits.begin(), hits.end());
        for (const int i : hits) {
            found(i);
        }
    }

private:
    static constexpr int CELL = 32;

    struct PageCells {
        int first = 0;
        int across = 0;
        int down = 0;
    };

    // The index of every cell of r's page it covers, clipped to the page.
    template <typename Cell> void forEachCell(const StyledRectangle& r, Cell&& cell) const {
        if (r.page < 0 || static_cast<size_t>(r.page) >= pageCells.size() || r.width <= 0 ||
            r.height <= 0) {
            return;
        }
        const PageCells& page = pageCells[static_cast<size_t>(r.page)];
        const int x0 = std::max(0, r.x / CELL);
        const int y0 = std::max(0, r.y / CELL);
        const int x1 = std::min(page.across - 1, (r.x + r.width - 1) / CELL);
        const int y1 = std::min(page.down - 1, (r.y + r.height - 1) / CELL);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                cell(static_cast<size_t>(page.first) +
                     static_cast<size_t>(y) * static_cast<size_t>(page.across) +
                     static_cast<size_t>(x));
            }
        }
    }

    const std::vector<StyledRectangle>& rectangles;
    std::vector<PageCells> pageCells;
    std::vector<std::vector<int>> cells;
    std::vector<unsigned> seen;
    unsigned visit = 0;
    std::vector<int> hits;
};

} // namespace

int lightStyleStep(double seconds) {
    return static_cast<int>(std::floor(seconds * LIGHT_STYLE_STEPS_PER_SECOND));
}

double lightStyleValue(int style, int step) {
    if (style < 1 || style > LAST_STYLE) {
        return 1.0;
    }
    return std::clamp(patternValue((style - 1) % LIGHT_STYLE_PATTERNS, step), 0.0, 2.0);
}

LightStyleWeights lightStyleWeights(int step, bool steady) {
    LightStyleWeights weights{};
    for (int style = 0; style < LIGHT_STYLE_COUNT; ++style) {
        weights[static_cast<size_t>(style)] =
            steady
                ? FULL_STYLE_WEIGHT
                : static_cast<int>(std::lround(lightStyleValue(style, step) * FULL_STYLE_WEIGHT));
    }
    return weights;
}

void StyledPages::prepare(const LevelLightmaps& source, std::vector<std::string>& problems) {
    lightmaps = &source;
    groups.clear();
    groupLayers.clear();
    combined.assign(source.pages.size(), {});
    weightChanges = 0;
    changedAt.fill(0);
    std::vector<int> valid;
    for (size_t i = 0; i < source.styled.size(); ++i) {
        const std::string problem = layerProblem(source.styled[i], source);
        if (!problem.empty()) {
            problems.push_back("styled light layer " + std::to_string(i + 1) +
                               " is left out: " + problem);
            continue;
        }
        valid.push_back(static_cast<int>(i));
    }
    // One group per distinct rectangle; a face's layers of several styles share one.
    std::map<std::tuple<int, int, int, int, int>, int> rectangles;
    for (const int i : valid) {
        const StyledLightmap& layer = source.styled[static_cast<size_t>(i)];
        const auto key = std::make_tuple(layer.page, layer.x, layer.y, layer.width, layer.height);
        if (rectangles.emplace(key, static_cast<int>(groups.size())).second) {
            groups.push_back({{layer.page, layer.x, layer.y, layer.width, layer.height}, 0, 0, 0});
        }
    }
    // Layers that only overlap a rectangle count in it too, so that recombining it alone is
    // always right.
    std::vector<StyledRectangle> layerRectangles(source.styled.size());
    for (const int i : valid) {
        const StyledLightmap& layer = source.styled[static_cast<size_t>(i)];
        layerRectangles[static_cast<size_t>(i)] = {layer.page, layer.x, layer.y, layer.width,
                                                   layer.height};
    }
    RectangleCells layerCells(source.pages, layerRectangles, valid);
    for (Group& group : groups) {
        group.firstLayer = static_cast<int>(groupLayers.size());
        layerCells.forEachOverlapping(group.rectangle, [&](int i) {
            groupLayers.push_back(i);
            group.styles |= std::uint64_t{1} << source.styled[static_cast<size_t>(i)].style;
        });
        group.layerCount = static_cast<int>(groupLayers.size()) - group.firstLayer;
        std::vector<std::uint8_t>& bytes = combined[static_cast<size_t>(group.rectangle.page)];
        if (bytes.empty()) {
            bytes = source.pages[static_cast<size_t>(group.rectangle.page)].rgb;
        }
    }
    fileUnderLeaves(source);
    changed.clear();
    changed.reserve(groups.size());
}

// A face's grid overlaps the rectangles of its own layers, which add its border.
void StyledPages::fileUnderLeaves(const LevelLightmaps& source) {
    std::vector<StyledRectangle> rectangles;
    std::vector<int> all;
    for (const Group& group : groups) {
        all.push_back(static_cast<int>(rectangles.size()));
        rectangles.push_back(group.rectangle);
    }
    RectangleCells cells(source.pages, rectangles, all);
    leafFirst.assign(1, 0);
    leafGroups.clear();
    for (const std::vector<FaceLightmap>& leaf : source.faces) {
        for (const FaceLightmap& face : leaf) {
            if (face.page >= 0 && static_cast<size_t>(face.page) < source.pages.size()) {
                cells.forEachOverlapping({face.page, face.x, face.y, face.width, face.height},
                                         [&](int g) { leafGroups.push_back(g); });
            }
        }
        leafFirst.push_back(static_cast<int>(leafGroups.size()));
    }
}

void StyledPages::takeWeights(const LightStyleWeights& weights) {
    bool any = false;
    for (int style = 1; style < LIGHT_STYLE_COUNT; ++style) {
        const auto s = static_cast<size_t>(style);
        if (weightChanges == 0 || weights[s] != applied[s]) {
            if (!any) {
                any = true;
                ++weightChanges;
            }
            changedAt[s] = weightChanges;
        }
    }
    applied = weights;
}

void StyledPages::refresh(Group& group) {
    std::uint64_t styles = group.styles;
    bool stale = false;
    while (styles != 0 && !stale) {
        const int style = std::countr_zero(styles);
        styles &= styles - 1;
        stale = changedAt[static_cast<size_t>(style)] > group.combinedAt;
    }
    if (!stale) {
        return;
    }
    combine(group);
    group.combinedAt = weightChanges;
    changed.push_back(group.rectangle);
}

const std::vector<StyledRectangle>& StyledPages::update(const LightStyleWeights& weights) {
    changed.clear();
    takeWeights(weights);
    for (Group& group : groups) {
        refresh(group);
    }
    return changed;
}

const std::vector<StyledRectangle>& StyledPages::updateLeaves(const LightStyleWeights& weights,
                                                              const std::vector<int>& leafIds) {
    changed.clear();
    takeWeights(weights);
    const int leaves = static_cast<int>(leafFirst.size()) - 1;
    for (const int id : leafIds) {
        if (id < 1 || id > leaves) {
            continue;
        }
        for (int i = leafFirst[static_cast<size_t>(id - 1)]; i < leafFirst[static_cast<size_t>(id)];
             ++i) {
            refresh(groups[static_cast<size_t>(leafGroups[static_cast<size_t>(i)])]);
        }
    }
    return changed;
}

// The steady page's texels of the rectangle, then each layer over it at its style's weight,
// saturating: the layers only add, so clamping as they go is clamping the sum.
void StyledPages::combine(const Group& group) {
    const StyledRectangle& r = group.rectangle;
    const LightmapPage& page = lightmaps->pages[static_cast<size_t>(r.page)];
    std::vector<std::uint8_t>& bytes = combined[static_cast<size_t>(r.page)];
    const auto rowBytes = static_cast<size_t>(r.width) * 3;
    for (int y = r.y; y < r.y + r.height; ++y) {
        const size_t start = (static_cast<size_t>(y) * page.width + r.x) * 3;
        std::copy_n(page.rgb.begin() + static_cast<std::ptrdiff_t>(start), rowBytes,
                    bytes.begin() + static_cast<std::ptrdiff_t>(start));
    }
    for (int l = group.firstLayer; l < group.firstLayer + group.layerCount; ++l) {
        const StyledLightmap& layer =
            lightmaps->styled[static_cast<size_t>(groupLayers[static_cast<size_t>(l)])];
        const int weight = applied[static_cast<size_t>(layer.style)];
        const int x0 = std::max(r.x, layer.x);
        const int x1 = std::min(r.x + r.width, layer.x + layer.width);
        const int y0 = std::max(r.y, layer.y);
        const int y1 = std::min(r.y + r.height, layer.y + layer.height);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* out = &bytes[(static_cast<size_t>(y) * page.width + x0) * 3];
            const std::uint8_t* in =
                &layer.rgb[(static_cast<size_t>(y - layer.y) * layer.width + (x0 - layer.x)) * 3];
            for (int i = 0; i < (x1 - x0) * 3; ++i) {
                const int added = (in[i] * weight + FULL_STYLE_WEIGHT / 2) / FULL_STYLE_WEIGHT;
                out[i] = static_cast<std::uint8_t>(std::min(255, out[i] + added));
            }
        }
    }
}

const std::uint8_t* StyledPages::pageBytes(int page) const {
    if (!lightmaps || page < 0 || static_cast<size_t>(page) >= lightmaps->pages.size()) {
        return nullptr;
    }
    const std::vector<std::uint8_t>& bytes = combined[static_cast<size_t>(page)];
    return bytes.empty() ? lightmaps->pages[static_cast<size_t>(page)].rgb.data() : bytes.data();
}
