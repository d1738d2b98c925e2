// sandrel-headless <script>: the whole program off screen, driven by a script (see README.md).
#include "app/HeadlessRunner.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sandrel-headless <script>\n");
        return 2;
    }
    return runHeadless(argv[1]);
}
