// What the built-in level's drawer and the level files' drawer share leaf by leaf: the material
// the level is drawn with, which subtrees a list of leaves reaches, and the decals' drawing with
// their ageing.
#pragma once

#include "world/Bsp.h"

#include <vector>

class LeafContents;

// The material of the level's surfaces and of what is drawn lit on them.
void applyLevelMaterial();

// Whether the subtree holds a leaf of the ascending list; a null list holds every leaf.
bool holdsListedLeaf(const BspNode& node, const std::vector<int>* leaves);

// Draws every decal of the leaf once and ages it; one whose count runs out leaves the list.
void drawDecals(BspNode& leaf, LeafContents& contents);
