// An image as OpenGL holds it: the texture name, and the size of the image it was made from in
// texels (a face's texture coordinates are in those texels, whatever size the upload took).
#pragma once

struct GlImage {
    unsigned int glName = 0;
    int width = 0;
    int height = 0;
};
