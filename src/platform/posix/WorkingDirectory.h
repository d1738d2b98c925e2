// The working directory of the process.
#pragma once

#include <string>

// Empty when it cannot be read.
std::string workingDirectory();
