// The texture table: ten TGA images loaded at start-up into OpenGL texture objects. Other code
// refers to a texture by its index in the table and draws with its glName. The lightmaps use the
// same record and loader with their own parameter set.
#pragma once

#include <GL/gl.h>

#include <cstdint>

class MessageBoxes;
struct TgaImage;

struct Texture {
    // Path of the TGA file relative to the working directory.
    char fileName[256];
    // Pixel data while loading; null once the image is uploaded.
    std::uint8_t* pixels;
    std::uint32_t bitsPerPixel;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t glName;
};

// One polygon's lightmap: a texture plus where the polygon's three vertices fall on it. The
// lightmap bake makes them; the level drawer draws them.
struct Lightmap : Texture {
    float coordU[3];
    float coordV[3];
};

inline constexpr int TEXTURE_COUNT = 10;

// Table entries.
inline constexpr int FLOOR_IMAGE = 0;
inline constexpr int ROOF_IMAGE = 1;
inline constexpr int WALL_IMAGE = 2;
inline constexpr int TILE_IMAGE = 3;
inline constexpr int BURN_DECAL_IMAGE = 4;
inline constexpr int MUZZLE_FLASH_IMAGE = 5;
inline constexpr int IMPACT_FLASH_IMAGE = 6;
inline constexpr int BULLET_DECAL_IMAGE = 7;
inline constexpr int PARTICLE1_IMAGE = 8;
inline constexpr int PARTICLE2_IMAGE = 9;

// How an image is sampled once it is a texture object.
struct TextureParameters {
    GLint magFilter;
    GLint minFilter;
    GLint wrapS;
    GLint wrapT;
    bool buildMipmaps;
};

// The level's surface images (entries 0 to 3) tile across the polygons.
inline constexpr TextureParameters LEVEL_TEXTURE_PARAMETERS{GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR,
                                                            GL_REPEAT, GL_REPEAT, true};
// Decals, flashes and particles (entries 4 to 9) are drawn once across their quad.
inline constexpr TextureParameters EFFECT_TEXTURE_PARAMETERS{GL_LINEAR, GL_LINEAR, GL_CLAMP,
                                                             GL_CLAMP, true};
// The baked 16 x 16 lightmaps.
inline constexpr TextureParameters LIGHTMAP_TEXTURE_PARAMETERS{GL_LINEAR, GL_NEAREST_MIPMAP_LINEAR,
                                                               GL_CLAMP, GL_CLAMP, true};

// Reads the uncompressed 24- or 32-bit TGA file named by texture.fileName, fills bitsPerPixel,
// width, height and glName, and uploads it as a texture object with the given sampling. On any
// failure shows the reason through messages (caption "Error") and returns false; a file that is
// not a plain true-colour TGA (an ID field, an origin, a truncated header) is refused without a
// message of its own.
bool loadTexture(Texture& texture, GLint magFilter, GLint minFilter, GLint wrapS, GLint wrapT,
                 bool buildMipmaps, MessageBoxes& messages);
bool loadTexture(Texture& texture, const TextureParameters& parameters, MessageBoxes& messages);

// Makes a texture object of a decoded image (readTga) with the given sampling and records the
// image's size, depth and glName in texture. False, after "Image load failed for unknown
// reason.", when OpenGL cannot take the image.
bool uploadTexture(Texture& texture, const TgaImage& image, const TextureParameters& parameters,
                   MessageBoxes& messages);

// loadTexture with the level parameter set: linear filtering, mipmaps, repeated in both directions.
bool loadTextureDefault(Texture& texture, MessageBoxes& messages);

// Enables 2D texturing and loads the ten table entries (textures holds TEXTURE_COUNT records) in
// index order from the working directory. Stops at the first entry that fails, after a message
// naming it, and returns false; true when all ten are loaded.
bool loadTextureTable(Texture* textures, MessageBoxes& messages);
