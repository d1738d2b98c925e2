/*
 * Formats into a fixed buffer before the file is opened, so a 1500-character message keeps its
 * first 1023 characters plus the terminator.
 */
#include "app/Log.h"

#include <cstdarg>
#include <cstdio>

void writeLog(const char* format, ...) {
    char line[LOG_LINE_LENGTH];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);

    std::FILE* file = std::fopen(LOG_FILE_NAME, "a+");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
}
