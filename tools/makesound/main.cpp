// makesound [file]: writes the engine's gunshot sample, "gunshot.wav" unless another file is
// named.
#include "makesound/Gunshot.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "gunshot.wav";
    const std::vector<unsigned char> wav = encodeWav(synthesizeGunshot(), GUNSHOT_FREQUENCY);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    if (!file) {
        std::fprintf(stderr, "makesound: could not write %s\n", path);
        return 1;
    }
    return 0;
}
