// The images of the texture table and those of level files' liquids and sky, painted from noise,
// patterns and gradients. Every image has a fixed seed, so each run makes the same bytes.
#pragma once

#include "Image.h"

// The level's surfaces: 256 x 256, 24 bits, seamless when repeated.
Image makeFloorImage();
Image makeRoofImage();
Image makeWallImage();
Image makeTileImage();

// The liquids and sky of level files (water.tga, slime.tga, lava.tga, teleport.tga, sky.tga):
// 256 x 256, 24 bits, seamless when repeated.
Image makeWaterImage();
Image makeSlimeImage();
Image makeLavaImage();
Image makeTeleportImage();
Image makeSkyImage();

// The effects: 32 bits, alpha 0 along the border so that clamped sampling leaves no frame.
Image makeBurnDecalImage();
Image makeMuzzleFlashImage();
Image makeImpactFlashImage();
Image makeBulletDecalImage();
Image makeParticle1Image();
Image makeParticle2Image();
