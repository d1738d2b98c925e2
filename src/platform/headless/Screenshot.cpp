/*
 * Turns a bottom-up RGBA buffer into a picture file. writeScreenshot checks the buffer against the
 * size, then chooses by file name between the PNG writer and a TGA that is built whole in memory
 * and written in one call.
 */
#include "platform/headless/Screenshot.h"

#include "images/Png.h"

#include <cstdio>
#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first: 640 (0x0280) goes out as 0x80, 0x02.
void putLittle16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// 24-bit true colour, origin at the bottom left: the rows go out in the buffer's order.
Bytes encodeTga(int width, int height, const Bytes& rgba) {
    Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putLittle16(out, static_cast<unsigned>(width));
    putLittle16(out, static_cast<unsigned>(height));
    out.push_back(24);
    out.push_back(0);
    // Each pixel is stored as blue, green, red, and its alpha is dropped.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        out.push_back(rgba[i + 2]);
        out.push_back(rgba[i + 1]);
        out.push_back(rgba[i]);
    }
    return out;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    // The length test comes first, so the subtraction cannot wrap around for a short text. Case
    // matters: "a.PNG" does not match ".png".
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

bool writeScreenshot(const std::string& path, int width, int height, const Bytes& rgbaBottomUp) {
    // Positive sizes are established before the conversion to size_t, where a negative one would
    // become huge.
    if (width <= 0 || height <= 0 ||
        rgbaBottomUp.size() != static_cast<std::size_t>(width) * height * 4) {
        return false;
    }
    if (endsWith(path, ".png")) {
        std::string reason;
        return writePng(path, width, height, rgbaBottomUp, reason);
    }
    // Closes the file on every return path; the deleter is not run when fopen gave null.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                               std::fclose);
    if (!file) {
        return false;
    }
    const Bytes encoded = encodeTga(width, height, rgbaBottomUp);
    return std::fwrite(encoded.data(), 1, encoded.size(), file.get()) == encoded.size();
}
