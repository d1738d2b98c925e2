// A level file's images in OpenGL: what the driver offers beyond version 1.1, the upload of the
// surface images (repeating, trilinear, with mipmaps made here) and of the lightmap pages, and
// their release. Failures come back as reasons for the caller to show.
#pragma once

#include "images/Image.h"
#include "platform/GlFunctions.h"
#include "render/GlImage.h"

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using GlActiveTexture = void(APIENTRY*)(GLenum unit);
using GlMultiTexCoord2f = void(APIENTRY*)(GLenum unit, GLfloat s, GLfloat t);

// Every member is the plain OpenGL 1.1 answer until queryGlCapabilities says otherwise, so a
// default record is always safe to draw with.
struct GlCapabilities {
    // GL_ARB_texture_non_power_of_two: images keep their own size.
    bool nonPowerOfTwo = false;
    // GL_ARB_multitexture with its three entry points below and at least two units.
    bool multitexture = false;
    // GL_ARB_texture_env_combine or GL_EXT_texture_env_combine.
    bool textureEnvCombine = false;
    int textureUnits = 1;
    // GL_MAX_TEXTURE_SIZE; 64 is the least any implementation takes.
    int maxTextureSize = 64;
    // Set when multitexture is.
    GlActiveTexture activeTexture = nullptr;
    GlActiveTexture clientActiveTexture = nullptr;
    GlMultiTexCoord2f multiTexCoord2f = nullptr;
};

// True when the space-separated list (as glGetString(GL_EXTENSIONS) gives it) holds the name as
// a whole token, not merely as the start of a longer one.
bool hasGlExtension(std::string_view extensions, std::string_view name);

// What the current context offers; its entry points are looked up through lookup (the window's,
// or OsMesaContext::function).
GlCapabilities queryGlCapabilities(GlFunctionLookup lookup);

// A surface image made ready to upload, on any thread: its mip levels, largest first, down to
// 1 × 1, in the sizes the driver takes.
struct PreparedImage {
    // The image's own size.
    int width = 0;
    int height = 0;
    std::vector<RgbaImage> levels;
};

// Prepares a surface image for uploadPreparedImage: without non-power-of-two textures each side
// is resampled (bilinear) to its nearest power of two, a tie going up; a side larger than the
// driver takes is scaled down to fit. Before any filtering every fully transparent texel takes
// the average colour of its nearest visible neighbours (its alpha stays 0), so that the smaller
// images of a fence or a mask fade towards the colours around a hole rather than towards black,
// and ordinary alpha blending and the alpha test keep working on them. Touches no GL state.
// False with the reason when the image is malformed.
bool prepareLevelImage(const RgbaImage& image, const GlCapabilities& capabilities,
                       PreparedImage& out, std::string& reason);

// Uploads a prepared image: repeated, linear, mipmapped (GL_LINEAR_MIPMAP_LINEAR), alpha kept.
// out.width and out.height are the image's own size. False with the reason, and out untouched,
// when OpenGL refuses it.
bool uploadPreparedImage(const PreparedImage& image, GlImage& out, std::string& reason);

// prepareLevelImage, then uploadPreparedImage.
bool uploadLevelImage(const RgbaImage& image, const GlCapabilities& capabilities, GlImage& out,
                      std::string& reason);

// Uploads a lightmap page of width × height red-green-blue texels, rows from t = 0, packed:
// linear without mipmaps (a page's smaller images would mix neighbouring faces), clamped.
bool uploadLightmapPage(int width, int height, const std::uint8_t* rgb, GlImage& out,
                        std::string& reason);

// Deletes the texture (nothing for name 0) and leaves image empty.
void releaseGlImage(GlImage& image);
