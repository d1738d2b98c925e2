// What the built-in level's drawer and the level files' drawer share leaf by leaf: the material
// the level is drawn with, which subtrees a list of leaves reaches, the portal overlay and the
// decals' drawing with their ageing.
#pragma once

#include "world/Bsp.h"

#include <vector>

class LeafContents;

// The material of the level's surfaces and of what is drawn lit on them.
void applyLevelMaterial();

// Whether the subtree holds a leaf of the ascending list; a null list holds every leaf.
bool holdsListedLeaf(const BspNode& node, const std::vector<int>* leaves);

// The leaf's portals in translucent yellow when it is the current leaf (a debugging overlay).
void drawPortalOverlay(const BspNode& leaf, int currentLeaf);

// Draws every decal of the leaf once and ages it; one whose count runs out leaves the list.
void drawDecals(BspNode& leaf, LeafContents& contents);
