// The working directory of the process, and the folder of its executable.
#pragma once

#include <string>

// Empty when it cannot be read.
std::string workingDirectory();

// The folder of the running executable (from /proc/self/exe); empty when it cannot be read.
std::string executableFolder();
