// An off-screen OpenGL context rendered by Mesa's software rasteriser into memory. Used by the
// headless runner, the benchmarks and every test that needs real GL.
#pragma once

#include "platform/GlFunctions.h"

#include <cstdint>
#include <vector>

class OsMesaContext {
public:
    OsMesaContext() = default;
    ~OsMesaContext();
    OsMesaContext(const OsMesaContext&) = delete;
    OsMesaContext& operator=(const OsMesaContext&) = delete;

    // Creates an RGBA context with a depth buffer and makes it current; false on failure.
    bool create(int width, int height, int depthBits = 16);
    bool makeCurrent();
    void destroy();
    bool valid() const { return context != nullptr; }
    // The named entry point of Mesa's driver (a GlFunctionLookup), or null.
    static GlFunction function(const char* name);

    int width() const { return bufferWidth; }
    int height() const { return bufferHeight; }
    // RGBA bytes, bottom row first (OpenGL's order).
    const std::vector<std::uint8_t>& pixels() const { return buffer; }

private:
    void* context = nullptr;
    std::vector<std::uint8_t> buffer;
    int bufferWidth = 0;
    int bufferHeight = 0;
};
