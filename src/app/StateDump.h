// The state dump of the headless runner: one JSON object on one line per dumped frame, made of
// sections, each a small function that adds its fields: the frame, the camera, the leaves, the
// timing, the controls, the bullets and flashes, the particle systems, the decals per leaf and a
// level file's version and polygon count. A
// subsystem's counters join the dump as one more section in StateDump.cpp.
#pragma once

#include <string>

struct Program;

std::string stateDump(int frame, const Program& program);
