/*
 * Turns the argument list into a CommandLine in one pass, then checks the options against each
 * other. The loop steps over an option's value as it takes it, so each round starts at an option.
 * The first mistake ends the parse through refuse, whose false is handed straight back.
 */
#include "app/CommandLine.h"

#include <charconv>

namespace {

// A device entry is a plain decimal number: "1x", "-1" or "+1" are mistakes, not entry 1.
std::optional<int> entryNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no plus sign or leading space, so "+1" fails outright. "1x" yields 1 but
    // stops before end, and a number too large for int sets failure.
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (text.empty() || failure != std::errc() || stop != end || value < 0) {
        return std::nullopt;
    }
    return value;
}

bool refuse(std::string* problem, const std::string& why) {
    if (problem != nullptr) {
        *problem = why;
    }
    return false;
}

} // namespace

bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& commandLine,
                      std::string* problem) {
    // Clears what an earlier call left. After a refusal the options read so far stay set, so look
    // at the result before the contents.
    commandLine = {};
    bool deviceGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--no-sound") {
            if (commandLine.noSound) {
                return refuse(problem, COMMAND_LINE_USAGE);
            }
            commandLine.noSound = true;
            continue;
        }
        if (option == "--textures") {
            if (i + 1 == arguments.size()) {
                return refuse(problem, COMMAND_LINE_USAGE);
            }
            commandLine.textureFolders.push_back(arguments[++i]);
            continue;
        }
        std::optional<std::string>* value = option == "--map"      ? &commandLine.mapPath
                                            : option == "--spline" ? &commandLine.splinePath
                                                                   : nullptr;
        const bool device = option == "--device";
        // Refuses an unknown option, a repeated one, and one that ends the list without a value.
        if ((value == nullptr && !device) || (value != nullptr && *value) ||
            (device && deviceGiven) || i + 1 == arguments.size()) {
            return refuse(problem, COMMAND_LINE_USAGE);
        }
        const std::string& text = arguments[++i];
        if (value != nullptr) {
            *value = text;
            continue;
        }
        deviceGiven = true;
        commandLine.deviceEntry = entryNumber(text);
        if (!commandLine.deviceEntry) {
            return refuse(problem, "--device takes the number of an entry of the output-device "
                                   "list (0 for the first), not \"" +
                                       text + "\"");
        }
    }
    // Tested after the loop because options come in any order: --textures before --map is valid.
    if (!commandLine.textureFolders.empty() && !commandLine.mapPath) {
        return refuse(problem, COMMAND_LINE_USAGE);
    }
    if (commandLine.deviceEntry && commandLine.noSound) {
        return refuse(problem, "--device and --no-sound cannot both be given: one chooses an "
                               "output device, the other none");
    }
    return true;
}
