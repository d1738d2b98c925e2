// The screenshot key of a level file: F12 asks, and the next frame, once drawn, is written as
// `<level>-NNN.png` into the working directory, NNN the first number from 000 no file has yet.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct Program;

// Numbers a level's pictures may take: 000 to 999.
inline constexpr int MAX_SCREENSHOTS = 1000;

// The first `<base>-NNN.png` in the folder that no file has, or none when all are taken.
std::optional<std::filesystem::path> nextScreenshotPath(const std::filesystem::path& folder,
                                                        const std::string& base);

// Writes the frame just drawn, when F12 asked for it, and says on standard output which file
// it wrote, or on standard error why it could not.
void takeDueScreenshot(Program& program);
