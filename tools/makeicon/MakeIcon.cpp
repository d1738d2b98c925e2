// makeicon [file]: writes the program's icon as an .ico file, "sandrel.ico" unless another file
// is named: the picture the window class shows (resources/ProgramIcon.h) and its half size.
#include "makeicon/Icon.h"
#include "resources/ProgramIcon.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "sandrel.ico";
    const WindowIcon& icon = programIcon();
    IconImage full;
    full.size = icon.width;
    full.rgba.assign(icon.rgba, icon.rgba + static_cast<std::size_t>(icon.width) * icon.height * 4);
    const std::vector<std::uint8_t> ico = encodeIco({halved(full), full});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    if (!file) {
        std::fprintf(stderr, "makeicon: could not write %s\n", path);
        return 1;
    }
    return 0;
}
