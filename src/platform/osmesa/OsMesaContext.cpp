/*
 * Pairs one Mesa software context with the memory it draws into. Creation builds both and binds
 * them, and a later bind hands Mesa the same memory again. Mesa writes straight into the buffer,
 * so it must not be resized while the context is bound.
 */
#include "platform/osmesa/OsMesaContext.h"

#include <GL/osmesa.h>

OsMesaContext::~OsMesaContext() {
    destroy();
}

bool OsMesaContext::create(int width, int height, int depthBits) {
    destroy();
    if (width <= 0 || height <= 0) {
        return false;
    }
    const int attributes[] = {OSMESA_FORMAT,
                              OSMESA_RGBA,
                              OSMESA_DEPTH_BITS,
                              depthBits,
                              OSMESA_STENCIL_BITS,
                              0,
                              OSMESA_ACCUM_BITS,
                              0,
                              OSMESA_PROFILE,
                              OSMESA_COMPAT_PROFILE,
                              0};
    context = OSMesaCreateContextAttribs(attributes, nullptr);
    if (context == nullptr) {
        return false;
    }
    bufferWidth = width;
    bufferHeight = height;
    // Four bytes a pixel: 640 by 480 takes 1,228,800 bytes. Widening width first keeps the whole
    // product out of int arithmetic.
    buffer.assign(static_cast<std::size_t>(width) * height * 4, 0);
    // The buffer and its sizes must be set by now, because makeCurrent passes them to Mesa.
    if (!makeCurrent()) {
        destroy();
        return false;
    }
    return true;
}

bool OsMesaContext::makeCurrent() {
    return context != nullptr &&
           OSMesaMakeCurrent(static_cast<OSMesaContext>(context), buffer.data(), GL_UNSIGNED_BYTE,
                             bufferWidth, bufferHeight) == GL_TRUE;
}

GlFunction OsMesaContext::function(const char* name) {
    return OSMesaGetProcAddress(name);
}

void OsMesaContext::destroy() {
    if (context != nullptr) {
        OSMesaDestroyContext(static_cast<OSMesaContext>(context));
        context = nullptr;
    }
    buffer.clear();
    bufferWidth = bufferHeight = 0;
}
