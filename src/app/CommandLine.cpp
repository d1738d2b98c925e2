/*
 * Matches the arguments in pairs: an option name selects the optional field to fill, and the
 * argument after it becomes the value.
 */
#include "app/CommandLine.h"

bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& commandLine) {
    commandLine = {};
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::optional<std::string>* value = arguments[i] == "--map" ? &commandLine.mapPath
                                            : arguments[i] == "--textures"
                                                ? &commandLine.texturesPath
                                                : nullptr;
        // An unknown option, a repeated one and one with no value after it all fail here.
        if (value == nullptr || *value || i + 1 == arguments.size()) {
            return false;
        }
        *value = arguments[++i];
    }
    return commandLine.mapPath || !commandLine.texturesPath;
}
