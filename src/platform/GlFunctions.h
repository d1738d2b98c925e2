// OpenGL's entry points past version 1.1 belong to the driver of the current context and are
// looked up by name at run time: Windows' opengl32 exports version 1.1 alone.
#pragma once

using GlFunction = void (*)();
// The named entry point of the current context's driver, or null when the driver has none.
using GlFunctionLookup = GlFunction (*)(const char* name);
