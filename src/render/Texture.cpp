/*
 * Loads TGA images into OpenGL textures, either one at a time or as the fixed table the program
 * starts from. loadTextureTable copies each file name into the caller's array and calls
 * loadTexture, which decodes the file into a temporary image and passes it to uploadTexture to
 * create the texture object. Failures travel back as false, with message boxes shown on the way. A
 * current OpenGL context is needed throughout, and a successful upload leaves its texture bound.
 */
#include "render/Texture.h"

#include "platform/MessageBox.h"
#include "render/Tga.h"

#include <GL/glu.h>

#include <cstdio>

namespace {

struct TableEntry {
    const char* fileName;
    // A reference, not a copy: the parameter sets must outlive the table.
    const TextureParameters& parameters;
    // Shown by loadTextureTable after whatever the loading functions reported themselves.
    const char* failure;
};

// A row's position is also its index in the array given to loadTextureTable, so reordering rows
// changes which slot receives which image.
const TableEntry TEXTURE_TABLE[TEXTURE_COUNT] = {
    {"floor.tga", LEVEL_TEXTURE_PARAMETERS, "Failed to load floor image"},
    {"roof.tga", LEVEL_TEXTURE_PARAMETERS, "Failed to load roof image"},
    {"wall.tga", LEVEL_TEXTURE_PARAMETERS, "Failed to load wall image"},
    {"tile.tga", LEVEL_TEXTURE_PARAMETERS, "Failed to load tile image"},
    {"burndecal.tga", EFFECT_TEXTURE_PARAMETERS, "Failed to load burn decal image"},
    {"muzzleflash.tga", EFFECT_TEXTURE_PARAMETERS, "Failed to load muzzle flash image"},
    {"impactflash.tga", EFFECT_TEXTURE_PARAMETERS, "Failed to load impact flash image"},
    {"bulletdecal.tga", EFFECT_TEXTURE_PARAMETERS, "Failed to load bullet decal image"},
    {"particle1.tga", EFFECT_TEXTURE_PARAMETERS, "Failed to load particle1 image"},
    {"particle2.tga", EFFECT_TEXTURE_PARAMETERS, "Failed to load particle2 image"},
};

void showError(MessageBoxes& messages, const char* text) {
    messages.show(text, "Error", MessageIcon::Error);
}

// Level 0 alone must fit what the implementation takes; the mipmap builder scales an image down
// itself when it is too large.
bool levelZeroFits(GLint format, const TgaImage& image) {
    // The proxy target allocates nothing and reads no pixels; it only records whether such an
    // image would be accepted, and reports a width of 0 when it would not.
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, format, static_cast<GLsizei>(image.width),
                 static_cast<GLsizei>(image.height), 0, static_cast<GLenum>(format),
                 GL_UNSIGNED_BYTE, nullptr);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width != 0;
}

} // namespace

bool uploadTexture(Texture& texture, const TgaImage& image, const TextureParameters& parameters,
                   MessageBoxes& messages) {
    texture.width = image.width;
    texture.height = image.height;
    texture.bitsPerPixel = image.bitsPerPixel;
    // Borrowed from image, which keeps ownership. It is reset to null after the upload, so the
    // texture never holds a pointer to pixels that are freed later.
    texture.pixels = image.pixels.get();

    GLuint name = 0;
    glGenTextures(1, &name);
    texture.glName = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, parameters.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, parameters.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, parameters.wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, parameters.wrapT);
    // Every load leaves the environment that the level, effect and text drawing rely on.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // The same constant serves as internal format and as the layout of the source pixels, so these
    // must already be in red, green, blue order.
    const GLint format = image.bitsPerPixel == 32 ? GL_RGBA : GL_RGB;
    // Rows are packed: a 24-bit row need not be a multiple of four bytes long.
    GLint unpackAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    // A 24-bit row of 3 pixels takes 9 bytes; with an alignment of 4, OpenGL would step 12 and
    // read each later row from the wrong place.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool uploaded = false;
    if (parameters.buildMipmaps) {
        // gluBuild2DMipmaps returns 0 on success and an error code otherwise.
        uploaded = gluBuild2DMipmaps(GL_TEXTURE_2D, format, static_cast<GLint>(image.width),
                                     static_cast<GLint>(image.height), static_cast<GLenum>(format),
                                     GL_UNSIGNED_BYTE, image.pixels.get()) == 0;
    } else if (levelZeroFits(format, image)) {
        glTexImage2D(GL_TEXTURE_2D, 0, format, static_cast<GLsizei>(image.width),
                     static_cast<GLsizei>(image.height), 0, static_cast<GLenum>(format),
                     GL_UNSIGNED_BYTE, image.pixels.get());
        uploaded = true;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    texture.pixels = nullptr;

    if (!uploaded) {
        // Deleting the bound texture also returns the binding to 0. Clearing glName keeps the
        // caller from using a dead name; the size fields stay filled in.
        glDeleteTextures(1, &name);
        texture.glName = 0;
        showError(messages, "Image load failed for unknown reason.");
    }
    return uploaded;
}

bool loadTexture(Texture& texture, GLint magFilter, GLint minFilter, GLint wrapS, GLint wrapT,
                 bool buildMipmaps, MessageBoxes& messages) {
    return loadTexture(texture, TextureParameters{magFilter, minFilter, wrapS, wrapT, buildMipmaps},
                       messages);
}

// texture.fileName must be set beforehand. The decoded image lives only for this call, long enough
// for the upload to copy its pixels. If reading fails, texture is not changed here.
bool loadTexture(Texture& texture, const TextureParameters& parameters, MessageBoxes& messages) {
    TgaImage image;
    if (!readTgaFile(texture.fileName, image, messages)) {
        return false;
    }
    return uploadTexture(texture, image, parameters, messages);
}

bool loadTextureDefault(Texture& texture, MessageBoxes& messages) {
    return loadTexture(texture, LEVEL_TEXTURE_PARAMETERS, messages);
}

bool loadTextureTable(Texture* textures, MessageBoxes& messages) {
    glEnable(GL_TEXTURE_2D);
    for (int i = 0; i < TEXTURE_COUNT; ++i) {
        const TableEntry& entry = TEXTURE_TABLE[i];
        Texture& texture = textures[i];
        std::snprintf(texture.fileName, sizeof texture.fileName, "%s", entry.fileName);
        // The first failure ends the loop: textures loaded before it keep their OpenGL names, and
        // later slots are not touched.
        if (!loadTexture(texture, entry.parameters, messages)) {
            showError(messages, entry.failure);
            return false;
        }
    }
    return true;
}
