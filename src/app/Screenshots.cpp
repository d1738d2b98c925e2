/*
 * Turns a pending F12 request into a PNG of the frame just drawn. The request flag is taken down
 * first, then the first free numbered name is looked up in the working directory. The viewport's
 * pixels are read back and handed to the PNG writer, and the outcome goes to standard output or
 * standard error.
 */
#include "app/Screenshots.h"

#include "app/Program.h"
#include "images/Png.h"

#include <GL/gl.h>

#include <cstdio>
#include <system_error>
#include <vector>

std::optional<std::filesystem::path> nextScreenshotPath(const std::filesystem::path& folder,
                                                        const std::string& base) {
    for (int number = 0; number < MAX_SCREENSHOTS; ++number) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%03d.png", number);
        const std::filesystem::path path = folder / (base + suffix);
        std::error_code failure;
        // A number whose check fails is passed over like a taken one, so no name is handed out on
        // a guess.
        if (!std::filesystem::exists(path, failure) && !failure) {
            return path;
        }
    }
    return std::nullopt;
}

void takeDueScreenshot(Program& program) {
    if (!program.screenshotDue || !program.mapPath) {
        return;
    }
    // Cleared before anything can fail: one request makes one attempt, not one per frame.
    program.screenshotDue = false;
    const std::string base = std::filesystem::path(*program.mapPath).stem().string();
    const std::optional<std::filesystem::path> path = nextScreenshotPath(".", base);
    if (!path) {
        std::fprintf(stderr, "%s-NNN.png: cannot write the screenshot (every number is taken)\n",
                     base.c_str());
        return;
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width > 0 ? width : 0) *
                                     static_cast<std::size_t>(height > 0 ? height : 0) * 4);
    if (!pixels.empty()) {
        // Rows are packed without padding, matching the buffer's four bytes per pixel: 800 by 600
        // takes 1,920,000 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(viewport[0], viewport[1], width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
    }
    const std::string name = path->filename().string();
    std::string reason;
    if (!writePng(*path, width, height, pixels, reason)) {
        std::fprintf(stderr, "%s: cannot write the screenshot (%s)\n", name.c_str(),
                     reason.c_str());
        return;
    }
    std::printf("Screenshot written: %s\n", name.c_str());
    std::fflush(stdout);
}
