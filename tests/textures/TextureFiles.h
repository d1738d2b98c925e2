// Helpers for the texture and font tests: a scratch directory that is also the working
// directory while it lives, TGA and font files built byte by byte, and texture read-back.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A fresh directory under the system's temporary directory, made the working directory; the old
// working directory comes back and the directory is removed at the end of the scope.
class ScratchDirectory {
public:
    ScratchDirectory() : previous(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "sandrel-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a scratch directory";
            return;
        }
        directory = pattern;
        std::filesystem::current_path(directory);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return directory; }

private:
    std::filesystem::path previous;
    std::filesystem::path directory;
};

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// An uncompressed true-colour TGA: the 18-byte header then the pixels as given (blue, green, red
// (, alpha), bottom row first).
inline Bytes tgaFile(int width, int height, int bitsPerPixel, const Bytes& pixels,
                     std::uint8_t descriptor = 0) {
    Bytes bytes = {0,
                   0,
                   2,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   static_cast<std::uint8_t>(width & 0xff),
                   static_cast<std::uint8_t>(width >> 8),
                   static_cast<std::uint8_t>(height & 0xff),
                   static_cast<std::uint8_t>(height >> 8),
                   static_cast<std::uint8_t>(bitsPerPixel),
                   descriptor};
    std::copy(pixels.begin(), pixels.end(), std::back_inserter(bytes));
    return bytes;
}

// A TGA whose pixel bytes count up from 0, so that every byte is told apart.
inline Bytes countingTga(int width, int height, int bitsPerPixel) {
    Bytes pixels(static_cast<std::size_t>(width) * height * (bitsPerPixel / 8));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return tgaFile(width, height, bitsPerPixel, pixels);
}

// The file's pixels as OpenGL should hold them: red and blue swapped back.
inline Bytes expectedTexels(const Bytes& tga, int bitsPerPixel) {
    Bytes texels(tga.begin() + 18, tga.end());
    const std::size_t step = static_cast<std::size_t>(bitsPerPixel / 8);
    for (std::size_t i = 0; i + step <= texels.size(); i += step) {
        std::swap(texels[i], texels[i + 2]);
    }
    return texels;
}

// Level 0 of a texture object, tightly packed, in the given format.
inline Bytes textureLevel(GLuint name, GLenum format, int components, int level = 0) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    Bytes texels(static_cast<std::size_t>(width) * height * components);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}
