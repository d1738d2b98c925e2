// The uploads do their own resampling and mipmaps: GLU's builder resamples every
// non-power-of-two image, whatever the driver takes, and filters holes to black.
#include "render/LevelTextures.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

// ---- Capabilities ----

// Largest side accepted from a reader: a larger image is damaged rather than a level's.
constexpr int MAX_IMAGE_SIDE = 16384;
// The least GL_MAX_TEXTURE_SIZE an implementation may give.
constexpr int MIN_TEXTURE_SIZE = 64;

// A null answer from lookup stays null through the cast, and queryGlCapabilities relies on that to
// tell whether an entry point exists.
template <typename F> F lookUp(GlFunctionLookup lookup, const char* name) {
    return reinterpret_cast<F>(lookup(name));
}

// ---- Pixels ----

struct Pixels {
    int width = 0;
    int height = 0;
    // Four bytes a texel, row after row without padding: texel i has its colour at i * 4 and its
    // alpha at i * 4 + 3.
    std::vector<std::uint8_t> rgba;
};

// Serves as a row offset too: texelCount(width, y) counts the texels of the rows before y, so it
// is the index of row y's first texel. Both factors are widened before the product is taken.
std::size_t texelCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Every texel of alpha 0 takes the mean colour of its neighbours (the eight around it, across the
// edges as the texture repeats) that are visible or were filled in an earlier round; rounds go on
// until nothing is left to fill or nothing visible is near.
void fillHoleColours(Pixels& pixels) {
    const int width = pixels.width;
    const int height = pixels.height;
    const std::size_t count = texelCount(width, height);
    // The round a texel's colour was settled in: 0 visible, −1 not yet.
    std::vector<int> round(count, -1);
    // The holes to fill in the coming round.
    std::vector<std::size_t> next;
    for (std::size_t i = 0; i < count; ++i) {
        if (pixels.rgba[i * 4 + 3] != 0) {
            round[i] = 0;
        }
    }
    // Adding the side before the remainder keeps a step over the left or top edge from going
    // negative: at width 4, column 0 with dx −1 gives (0 − 1 + 4) % 4 = 3. On a side of 1 or 2
    // texels several offsets reach the same texel, which then counts more than once in the mean.
    const auto neighbour = [&](std::size_t i, int dx, int dy) {
        const int x = (static_cast<int>(i % static_cast<std::size_t>(width)) + dx + width) % width;
        const int y =
            (static_cast<int>(i / static_cast<std::size_t>(width)) + dy + height) % height;
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    };
    // Set when a hole enters a list and not cleared again, so a texel is filled at most once and
    // the rounds come to an end.
    std::vector<char> queued(count, 0);
    const auto queueAround = [&](std::size_t i, std::vector<std::size_t>& list) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const std::size_t n = neighbour(i, dx, dy);
                if (round[n] < 0 && queued[n] == 0) {
                    queued[n] = 1;
                    list.push_back(n);
                }
            }
        }
    };
    // The first round: the holes beside a visible texel (the visible ones are most of an image).
    for (std::size_t i = 0; i < count; ++i) {
        // The nine values of d walk the 3 × 3 square, d = 5 being dx 1, dy 0. The loop stops at
        // once for a visible texel, and at the first visible neighbour for a hole. The centre, d =
        // 4, is the hole itself and so doesn't match.
        for (int d = 0; round[i] < 0 && queued[i] == 0 && d < 9; ++d) {
            if (round[neighbour(i, d % 3 - 1, d / 3 - 1)] == 0) {
                queued[i] = 1;
                next.push_back(i);
            }
        }
    }
    std::vector<std::size_t> current;
    // Passes count from 1 because 0 marks the visible texels. An image with no visible texel, or
    // with no hole, queues nothing and leaves here unchanged.
    for (int pass = 1; !next.empty(); ++pass) {
        current.swap(next);
        next.clear();
        for (const std::size_t i : current) {
            int sum[3] = {0, 0, 0};
            int known = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::size_t n = neighbour(i, dx, dy);
                    // A neighbour settled in this same pass is passed over, so the result does not
                    // depend on the order of the list. At least one neighbour always remains,
                    // since a texel is queued only beside one settled in an earlier pass; the
                    // division by known below depends on it.
                    if (round[n] < 0 || round[n] >= pass) {
                        continue;
                    }
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += pixels.rgba[n * 4 + static_cast<std::size_t>(c)];
                    }
                    known += 1;
                }
            }
            // Half the divisor is added to round to nearest: a sum of 500 over 3 neighbours gives
            // (500 + 1) / 3 = 167. Only the three colour bytes are written, so the hole keeps its
            // alpha of 0.
            for (int c = 0; c < 3; ++c) {
                pixels.rgba[i * 4 + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>((sum[c] + known / 2) / known);
            }
            round[i] = pass;
        }
        for (const std::size_t i : current) {
            queueAround(i, next);
        }
    }
}

// One output texel of an axis: the source texels it reads and their weights.
struct Tap {
    int index;
    // The weights of one output texel add up to 1, apart from rounding.
    float weight;
};

// The tap lists of all output texels in one run. first holds one entry more than there are output
// texels, so the last list has an end as well.
struct AxisTaps {
    std::vector<Tap> taps;
    // taps[first[i] … first[i + 1]) make output texel i.
    std::vector<std::size_t> first;
};

// Shrinking averages the source texels each output texel covers (a box, the whole of every
// texel it reads); growing interpolates between the two nearest texel centres, across the edge
// as the texture repeats.
AxisTaps axisTaps(int from, int to) {
    AxisTaps axis;
    // Source texels per output texel; 1 or more means the axis shrinks or keeps its size.
    const double ratio = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        axis.first.push_back(axis.taps.size());
        if (ratio >= 1.0) {
            // From 5 texels to 2 the ratio is 2.5: output 0 covers 0 to 2.5, so it takes texels 0
            // and 1 whole and half of texel 2, at weights 0.4, 0.4 and 0.2.
            const double start = i * ratio;
            const double end = (i + 1) * ratio;
            // The test against from matters when rounding puts end slightly past the last source
            // texel.
            for (int s = static_cast<int>(start); s < from && s < end; ++s) {
                const double covered = std::min<double>(s + 1, end) - std::max<double>(s, start);
                if (covered > 0.0) {
                    axis.taps.push_back({s, static_cast<float>(covered / ratio)});
                }
            }
            continue;
        }
        // Texel centres lie at half positions, hence the two halves. From 2 texels to 4, output 0
        // falls at −0.25: below is −1, which wraps to texel 1 at weight 0.25, and texel 0 gets
        // 0.75.
        const double at = (i + 0.5) * ratio - 0.5;
        const double below = std::floor(at);
        const float upper = static_cast<float>(at - below);
        const int low = (static_cast<int>(below) % from + from) % from;
        axis.taps.push_back({low, 1.0f - upper});
        axis.taps.push_back({(low + 1) % from, upper});
    }
    axis.first.push_back(axis.taps.size());
    return axis;
}

// Works one axis at a time, which gives the same weighted mean as a rectangle of taps for far
// fewer reads. An image already of the wanted size comes back as an exact copy.
Pixels resize(const Pixels& source, int width, int height) {
    if (source.width == width && source.height == height) {
        return source;
    }
    const AxisTaps across = axisTaps(source.width, width);
    const AxisTaps down = axisTaps(source.height, height);
    // Rows first, into floats, then columns.
    std::vector<float> rows(texelCount(width, source.height) * 4);
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* row = &source.rgba[texelCount(source.width, y) * 4];
        float* out = &rows[texelCount(width, y) * 4];
        for (int x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t t = across.first[static_cast<std::size_t>(x)];
                 t < across.first[static_cast<std::size_t>(x) + 1]; ++t) {
                const Tap& tap = across.taps[t];
                for (int c = 0; c < 4; ++c) {
                    // Colour is averaged without regard to alpha, so a hole's colour weighs as
                    // much as a visible one's. This is why fillHoleColours has to run before the
                    // first resize.
                    sum[c] += tap.weight * row[tap.index * 4 + c];
                }
            }
            std::copy(sum, sum + 4, out + x * 4);
        }
    }
    Pixels result{width, height, std::vector<std::uint8_t>(texelCount(width, height) * 4)};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = &result.rgba[texelCount(width, y) * 4];
        // Runs over the bytes of a row rather than its texels, since all four channels are
        // weighted alike.
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 4; ++i) {
            float sum = 0.0f;
            for (std::size_t t = down.first[static_cast<std::size_t>(y)];
                 t < down.first[static_cast<std::size_t>(y) + 1]; ++t) {
                const Tap& tap = down.taps[t];
                sum += tap.weight * rows[texelCount(width, tap.index) * 4 + i];
            }
            // The cast truncates, so 0.5 is added to round to nearest; the clamp then holds a full
            // 255, now 255.5, within a byte.
            out[i] = static_cast<std::uint8_t>(std::clamp(sum + 0.5f, 0.0f, 255.0f));
        }
    }
    return result;
}

// For 80 the power below is 64, 16 away against 48, so 64 is taken; for 96 both are 32 away and
// the tie goes to 128. A side that is a power of two already is kept.
int nearestPowerOfTwo(int side) {
    int below = 1;
    while (below * 2 <= side) {
        below *= 2;
    }
    return side - below < below * 2 - side ? below : below * 2;
}

int largestPowerOfTwoWithin(int limit) {
    int power = 1;
    while (power * 2 <= limit) {
        power *= 2;
    }
    return power;
}

// Without non-power-of-two support the limit is itself reduced to a power of two, or the cap could
// undo the rounding: a side of 900 under a limit of 1000 rounds to 1024 and is then cut to 512,
// not to 1000. Each side is treated alone, so the proportions may change.
int uploadSide(int side, const GlCapabilities& capabilities) {
    const int limit = std::max(capabilities.maxTextureSize, MIN_TEXTURE_SIZE);
    if (capabilities.nonPowerOfTwo) {
        return std::min(side, limit);
    }
    return std::min(nearestPowerOfTwo(side), largestPowerOfTwoWithin(limit));
}

// ---- GL ----

// Errors raised before the upload are not its own; a context without one keeps answering, so
// the draining stops after a few.
void clearGlErrors() {
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The code is written as at least four hexadecimal digits, GL_OUT_OF_MEMORY as 0x0505.
std::string glFailure(const char* what, GLenum error) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(error));
    return std::string("OpenGL refused the ") + what + " (error " + code + ")";
}

// Binds a new texture name for the upload and puts back the previous binding when done.
class TextureUpload {
public:
    // The binding and the unpack alignment are read before either is changed, so that the
    // destructor can restore them.
    TextureUpload() {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Rows are packed: a red-green-blue page 5 texels wide has rows of 15 bytes, which an
        // alignment of 4 would read as 16, slanting the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    // Runs on every way out of an upload. A name not handed over by keep() is deleted here, which
    // is how a refused upload leaves no texture behind.
    ~TextureUpload() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        if (name != 0) {
            glDeleteTextures(1, &name);
        }
    }
    // A copy would delete the same name a second time.
    TextureUpload(const TextureUpload&) = delete;
    TextureUpload& operator=(const TextureUpload&) = delete;

    // The name, kept from now on.
    GLuint keep() {
        const GLuint kept = name;
        name = 0;
        return kept;
    }

private:
    GLuint name = 0;
    GLint previous = 0;
    GLint alignment = 4;
};

} // namespace

bool hasGlExtension(std::string_view extensions, std::string_view name) {
    // An empty name would be found at the same place again and again without at moving on, and the
    // loop below might not end.
    if (name.empty()) {
        return false;
    }
    std::size_t at = 0;
    while ((at = extensions.find(name, at)) != std::string_view::npos) {
        const std::size_t end = at + name.size();
        const bool startsToken = at == 0 || extensions[at - 1] == ' ';
        const bool endsToken = end == extensions.size() || extensions[end] == ' ';
        if (startsToken && endsToken) {
            return true;
        }
        // A match inside a longer token is stepped over and the search goes on, as the whole token
        // may still follow it.
        at = end;
    }
    return false;
}

GlCapabilities queryGlCapabilities(GlFunctionLookup lookup) {
    GlCapabilities capabilities;
    const auto* listed = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString may answer null, as it does without a current context; that counts as a list
    // with no extensions.
    const std::string_view extensions = listed != nullptr ? listed : "";
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // size stays 0 if the query fails, and the maximum turns that into 64.
    capabilities.maxTextureSize = std::max<int>(size, MIN_TEXTURE_SIZE);
    capabilities.nonPowerOfTwo = hasGlExtension(extensions, "GL_ARB_texture_non_power_of_two");
    capabilities.textureEnvCombine = hasGlExtension(extensions, "GL_ARB_texture_env_combine") ||
                                     hasGlExtension(extensions, "GL_EXT_texture_env_combine");
    // The early returns here and below leave every multitexture member at its default, so the
    // flag, the unit count and the pointers are set together or not at all.
    if (!hasGlExtension(extensions, "GL_ARB_multitexture") || lookup == nullptr) {
        return capabilities;
    }
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    const auto activeTexture = lookUp<GlActiveTexture>(lookup, "glActiveTextureARB");
    const auto clientActiveTexture = lookUp<GlActiveTexture>(lookup, "glClientActiveTextureARB");
    const auto multiTexCoord2f = lookUp<GlMultiTexCoord2f>(lookup, "glMultiTexCoord2fARB");
    if (units < 2 || activeTexture == nullptr || clientActiveTexture == nullptr ||
        multiTexCoord2f == nullptr) {
        return capabilities;
    }
    capabilities.multitexture = true;
    capabilities.textureUnits = units;
    capabilities.activeTexture = activeTexture;
    capabilities.clientActiveTexture = clientActiveTexture;
    capabilities.multiTexCoord2f = multiTexCoord2f;
    return capabilities;
}

bool prepareLevelImage(const RgbaImage& image, const GlCapabilities& capabilities,
                       PreparedImage& out, std::string& reason) {
    if (image.width <= 0 || image.height <= 0 || image.width > MAX_IMAGE_SIDE ||
        image.height > MAX_IMAGE_SIDE) {
        reason = "the image is " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + " texels";
        return false;
    }
    // The filling and resampling below index the bytes by width and height without checking, so
    // the length has to match exactly.
    if (image.rgba.size() != texelCount(image.width, image.height) * 4) {
        reason = "the image holds " + std::to_string(image.rgba.size()) + " bytes, not " +
                 std::to_string(texelCount(image.width, image.height) * 4);
        return false;
    }
    // Works on a copy, leaving the caller's image as it was.
    Pixels level{image.width, image.height, image.rgba};
    fillHoleColours(level);
    level = resize(level, uploadSide(image.width, capabilities),
                   uploadSide(image.height, capabilities));
    // Records the size before resampling, which uploadPreparedImage passes on to the GlImage. Both
    // failures return before this, so out is untouched by them.
    out = {image.width, image.height, {}};
    // Each level is made from the one before it, halving each side, rounding down and stopping at
    // 1, as OpenGL expects of a mipmap chain: 8 × 2 is followed by 4 × 1, 2 × 1 and 1 × 1.
    for (;;) {
        Pixels smaller;
        const bool last = level.width == 1 && level.height == 1;
        if (!last) {
            // Has to be made before the level's bytes are moved into out.
            smaller = resize(level, std::max(level.width / 2, 1), std::max(level.height / 2, 1));
        }
        out.levels.push_back({level.width, level.height, std::move(level.rgba)});
        if (last) {
            return true;
        }
        level = std::move(smaller);
    }
}

bool uploadPreparedImage(const PreparedImage& image, GlImage& out, std::string& reason) {
    if (image.levels.empty()) {
        reason = "the image has no levels to upload";
        return false;
    }
    clearGlErrors();
    TextureUpload upload;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This filter needs the complete chain down to 1 × 1; with a level absent OpenGL treats the
    // texture as incomplete and does not sample it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    for (size_t mip = 0; mip < image.levels.size(); ++mip) {
        const RgbaImage& level = image.levels[mip];
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(mip), GL_RGBA, level.width, level.height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, level.rgba.data());
    }
    // One check covers all the levels, because OpenGL holds an error until it is asked for. It
    // must come before upload's destructor makes further GL calls.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        reason = glFailure("image", error);
        return false;
    }
    out = {upload.keep(), image.width, image.height};
    return true;
}

bool uploadLevelImage(const RgbaImage& image, const GlCapabilities& capabilities, GlImage& out,
                      std::string& reason) {
    PreparedImage prepared;
    // The upload is reached only if the preparation succeeded, so reason comes from whichever step
    // failed.
    return prepareLevelImage(image, capabilities, prepared, reason) &&
           uploadPreparedImage(prepared, out, reason);
}

bool uploadLightmapPage(int width, int height, const std::uint8_t* rgb, GlImage& out,
                        std::string& reason) {
    // Only the pointer can be checked here: the caller must provide width × height × 3 bytes.
    // Whether the driver takes the size is left to glTexImage2D and the error check after it.
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE ||
        rgb == nullptr) {
        reason = "the lightmap page is " + std::to_string(width) + " x " + std::to_string(height) +
                 " texels";
        return false;
    }
    clearGlErrors();
    TextureUpload upload;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Has to be set, since OpenGL's default minifying filter expects mipmaps and this texture has
    // a single level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        reason = glFailure("lightmap page", error);
        return false;
    }
    out = {upload.keep(), width, height};
    return true;
}

void releaseGlImage(GlImage& image) {
    if (image.glName != 0) {
        const GLuint name = image.glName;
        glDeleteTextures(1, &name);
    }
    // Clearing the record makes a second release of the same image do nothing.
    image = {};
}
