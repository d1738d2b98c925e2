// The engine's file readers as the fuzz targets and the regression replay drive them. Each feed
// hands one input, taken as the whole contents of a file, to the real loader: from memory and,
// where the loader reads files itself, through a file holding the same bytes. It returns when
// the loader kept every promise its interface makes about that input and aborts, with the broken
// promise on standard error, when it did not; crashes and sanitizer reports abort on their own.
#pragma once

#include <cstddef>
#include <cstdint>

using Feed = void (*)(const std::uint8_t* bytes, std::size_t size);

// readTga and readTgaFile: the TGA reader behind every texture and lightmap.
void feedTga(const std::uint8_t* bytes, std::size_t size);
// readFont and loadFont (into an off-screen GL context): the HUD font "roman.glf".
void feedFont(const std::uint8_t* bytes, std::size_t size);
// readSplineFile, into a fresh spline list and into one already holding splines, then the
// positions the spline camera takes along what was read.
void feedSpline(const std::uint8_t* bytes, std::size_t size);
// readWav and the audio layer's sample load from a file: "gunshot.wav".
void feedWav(const std::uint8_t* bytes, std::size_t size);
// parseMap and readMapFile, the level reader, then writeMap and a second read of what it wrote.
void feedMap(const std::uint8_t* bytes, std::size_t size);
// WadArchive from memory and from a file, every texture it lists read and converted to images.
void feedWad(const std::uint8_t* bytes, std::size_t size);

struct FeedTarget {
    // The fuzz target is fuzz_<name>; its inputs live in fuzz/corpus/<name>/ and
    // fuzz/regressions/<name>/.
    const char* name;
    Feed feed;
};

// The target of that name, null when there is none.
const FeedTarget* findFeedTarget(const char* name);
