// A level file's lightmaps: baked in memory by the level library (level/LevelLighting.h), each
// page uploaded as one texture, and handed to every leaf polygon as the lighting code's records,
// which the drawer multiplies onto the polygons as it does the built-in level's. Nothing is
// written to images/.
#pragma once

struct CompiledLevel;
struct MapWorld;
struct Program;

// Bakes and uploads the lights of the level program.world was built from (by buildMapWorld into
// map). A page OpenGL refuses is reported by the texture loader and leaves its polygons drawn
// without a lightmap.
void lightMapLevel(Program& program, const CompiledLevel& level, const MapWorld& map);
