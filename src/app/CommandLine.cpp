#include "app/CommandLine.h"

bool parseCommandLine(const std::vector<std::string>& arguments,
                      std::optional<std::string>& mapPath) {
    mapPath.reset();
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--map" || i + 1 == arguments.size() || mapPath) {
            return false;
        }
        mapPath = arguments[++i];
    }
    return true;
}
