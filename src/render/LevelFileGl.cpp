/*
 * Turns a loaded level file into OpenGL textures and a drawer, in two stages. prepareLevelFileGl
 * readies images, light styles and the mesh layout without creating textures, working on the
 * surfaces in parallel. LevelFileUpload then sends the result in small steps, so a caller can
 * spread the work over several calls, and take hands over the finished LevelFileGl together with
 * the problems gathered on the way. From then on animateLightStyles refreshes changed lightmap
 * rectangles in place, until releaseLevelFile gives the textures back.
 */
#include "render/LevelFileGl.h"

#include <GL/gl.h>

#include "level/ThreadPool.h"

#include <chrono>
#include <utility>

namespace {

GlImage facingImage(BuiltInFacing facing, const BuiltInImages& builtIn) {
    switch (facing) {
    case BuiltInFacing::Floor:
        return builtIn.floor;
    case BuiltInFacing::Roof:
        return builtIn.roof;
    case BuiltInFacing::Wall:
        return builtIn.wall;
    case BuiltInFacing::None:
        break;
    }
    return {};
}

// An empty image stays unprepared, without a problem: it is drawn untextured by design.
PreparedImage prepareImage(const RgbaImage& pixels, const GlCapabilities& capabilities,
                           const std::string& what, std::vector<std::string>& problems) {
    PreparedImage prepared;
    std::string reason;
    if (!pixels.empty() && !prepareLevelImage(pixels, capabilities, prepared, reason)) {
        problems.push_back(what + ": " + reason);
        // Reset to no levels, so that sendImage skips the image instead of reporting it a second
        // time.
        prepared = {};
    }
    return prepared;
}

PreparedLevelGl::Surface prepareSurface(const LevelSurface& surface,
                                        const GlCapabilities& capabilities,
                                        std::vector<std::string>& problems) {
    PreparedLevelGl::Surface prepared;
    // Nothing to prepare: sendSurface takes the picture for such a surface from the built-in
    // images.
    if (surface.facing != BuiltInFacing::None) {
        return prepared;
    }
    for (size_t i = 0; i < surface.frames.size(); ++i) {
        prepared.frames.push_back(
            prepareImage(surface.frames[i], capabilities, surface.name, problems));
        // Every frame gets an entry, empty if need be, because sendSurface reads both lists with
        // one index. With 3 frames and 1 fullbright image, entries 1 and 2 are empty.
        prepared.fullbrights.push_back(
            prepareImage(i < surface.fullbright.size() ? surface.fullbright[i] : RgbaImage{},
                         capabilities, surface.name, problems));
    }
    prepared.skyFar = prepareImage(surface.skyFar, capabilities, surface.name, problems);
    prepared.skyNear = prepareImage(surface.skyNear, capabilities, surface.name, problems);
    return prepared;
}

} // namespace

PreparedLevelGl prepareLevelFileGl(const LevelFile& file, const GlCapabilities& capabilities) {
    PreparedLevelGl prepared;
    prepared.surfaces.resize(file.surfaces.size());
    // One list per surface keeps the parallel calls from writing to a shared vector, and joining
    // them by index keeps the messages in surface order.
    std::vector<std::vector<std::string>> problems(file.surfaces.size());
    parallelFor(static_cast<int>(file.surfaces.size()), [&](int i) {
        const auto s = static_cast<size_t>(i);
        prepared.surfaces[s] = prepareSurface(file.surfaces[s], capabilities, problems[s]);
    });
    for (std::vector<std::string>& surface : problems) {
        for (std::string& problem : surface) {
            prepared.problems.push_back(std::move(problem));
        }
    }
    prepared.styles.prepare(file.lightmaps, prepared.problems);
    // Must come before any sendPage, which uploads the page bytes these styles hold.
    prepared.styles.update(lightStyleWeights(0, true));
    prepared.drawer.layOut(file.mesh);
    return prepared;
}

LevelFileUpload::LevelFileUpload(const LevelFile& file, PreparedLevelGl prepared,
                                 const GlCapabilities& capabilities, const BuiltInImages& builtIn)
    : file(file), prepared(std::move(prepared)), capabilities(capabilities), builtIn(builtIn) {}

// Until take is called the textures belong to this object, so an upload abandoned halfway releases
// what it has sent.
LevelFileUpload::~LevelFileUpload() {
    if (!taken) {
        releaseLevelFile(gl);
    }
}

bool LevelFileUpload::done() const {
    // Steps run through the surfaces, then the pages, then one for the drawer. With 5 surfaces and
    // 2 pages they are 0 to 4, 5 to 6 and 7, so the upload is done when sent reaches 8.
    return sent > file.surfaces.size() + file.lightmaps.pages.size();
}

// The clock is read after a step, so an unfinished upload advances by at least one step per call,
// even with seconds at 0, and a slow step can overrun the limit.
bool LevelFileUpload::send(double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    while (!done()) {
        const size_t surfaces = file.surfaces.size();
        const size_t pages = file.lightmaps.pages.size();
        if (sent < surfaces) {
            sendSurface(sent);
        } else if (sent < surfaces + pages) {
            sendPage(sent - surfaces);
        } else {
            prepareDrawer();
        }
        ++sent;
        if (std::chrono::duration<double>(Clock::now() - start).count() >= seconds) {
            break;
        }
    }
    return done();
}

GlImage LevelFileUpload::sendImage(const PreparedImage& image, const std::string& what) {
    GlImage uploaded;
    if (image.levels.empty()) {
        return uploaded;
    }
    std::string reason;
    if (!uploadPreparedImage(image, uploaded, reason)) {
        prepared.problems.push_back(what + ": " + reason);
        return {};
    }
    // Only textures created here are listed for release; the built-in images never pass through,
    // so releasing a level leaves them alone.
    gl.uploaded.push_back(uploaded);
    return uploaded;
}

void LevelFileUpload::sendSurface(size_t index) {
    const LevelSurface& surface = file.surfaces[index];
    // Appending matches the surface's index only because send goes through the surfaces in order,
    // each once.
    MapTextureImages& surfaceImages = images.textures.emplace_back();
    surfaceImages.kind = surface.kind.kind;
    surfaceImages.alpha = surface.alpha;
    if (surface.facing != BuiltInFacing::None) {
        // A copy, so the size set on it does not alter the shared built-in image.
        GlImage image = facingImage(surface.facing, builtIn);
        image.width = surface.width;
        image.height = surface.height;
        surfaceImages.frames.push_back(image);
        return;
    }
    const PreparedLevelGl::Surface& ready = prepared.surfaces[index];
    for (size_t i = 0; i < ready.frames.size(); ++i) {
        GlImage frame = sendImage(ready.frames[i], surface.name);
        // Texture coordinates count in the surface's texels, which for a built-in image are
        // its repeat, not its size.
        frame.width = surface.width;
        frame.height = surface.height;
        surfaceImages.frames.push_back(frame);
        surfaceImages.fullbrights.push_back(sendImage(ready.fullbrights[i], surface.name));
    }
    surfaceImages.skyFar = sendImage(ready.skyFar, surface.name);
    surfaceImages.skyNear = sendImage(ready.skyNear, surface.name);
}

void LevelFileUpload::sendPage(size_t index) {
    const LightmapPage& page = file.lightmaps.pages[index];
    GlImage uploaded;
    std::string reason;
    if (uploadLightmapPage(page.width, page.height,
                           prepared.styles.pageBytes(static_cast<int>(index)), uploaded, reason)) {
        gl.uploaded.push_back(uploaded);
    } else {
        prepared.problems.push_back("lightmap page " + std::to_string(index + 1) + ": " + reason);
    }
    // Added even after a failure, with texture name 0, so that page numbers stay valid indices;
    // animateLightStyles skips such a page.
    images.lightmapPages.push_back(uploaded);
}

// The last step: the page list is copied before images is moved away, and the styles may leave
// only now that no sendPage needs their bytes.
void LevelFileUpload::prepareDrawer() {
    gl.lightmapPages = images.lightmapPages;
    gl.fog = parseFog(file.fog);
    gl.drawer = std::move(prepared.drawer);
    gl.drawer.takeImages(std::move(images), capabilities);
    gl.styles = std::move(prepared.styles);
}

// Call only once send has returned true; before that the drawer, fog and styles have not been
// handed to gl.
LevelFileGl LevelFileUpload::take(std::vector<std::string>& problems) {
    for (std::string& problem : prepared.problems) {
        problems.push_back(std::move(problem));
    }
    prepared.problems.clear();
    taken = true;
    return std::move(gl);
}

void uploadLevelFile(const LevelFile& file, const GlCapabilities& capabilities,
                     const BuiltInImages& builtIn, LevelFileGl& gl,
                     std::vector<std::string>& problems) {
    LevelFileUpload upload(file, prepareLevelFileGl(file, capabilities), capabilities, builtIn);
    // Ends because each call completes at least one step.
    while (!upload.send(1.0)) {
    }
    gl = upload.take(problems);
}

void animateLightStyles(LevelFileGl& gl, const LightStyleWeights& weights,
                        const std::vector<int>& leafIds) {
    const std::vector<StyledRectangle>& changed = gl.styles.updateLeaves(weights, leafIds);
    if (changed.empty()) {
        return;
    }
    // Each rectangle is read straight out of its combined page, rows a page wide apart.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows of three-byte texels follow each other without padding: a page 5 texels wide has
    // 15-byte rows, which an alignment of 4 would read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const StyledRectangle& r : changed) {
        const GlImage& page = gl.lightmapPages[static_cast<size_t>(r.page)];
        if (page.glName == 0) {
            continue;
        }
        glBindTexture(GL_TEXTURE_2D, page.glName);
        // Row length and skips locate the rectangle within the whole page. At x 8, y 4 in a page
        // 128 wide, reading starts at texel 4 * 128 + 8 = 520, byte 1560.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, page.width);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.x);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, r.y);
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE,
                        gl.styles.pageBytes(r.page));
    }
    // Pixel store settings outlive this call and would skew later texture uploads, so the row
    // length and skips return to OpenGL's defaults and the alignment to the value found.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void releaseLevelFile(LevelFileGl& gl) {
    for (GlImage& image : gl.uploaded) {
        releaseGlImage(image);
    }
    gl.uploaded.clear();
    // These pages are also listed in uploaded, so they are released already and only forgotten
    // here.
    gl.lightmapPages.clear();
}
