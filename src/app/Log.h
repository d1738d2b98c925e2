// The log: "log.txt" in the working directory. Every line opens the file for appending, writes
// and closes it again, so earlier runs' lines stay. There are no levels.
#pragma once

inline constexpr const char* LOG_FILE_NAME = "log.txt";
// The formatted line, terminator included, is cut to this many characters.
inline constexpr int LOG_LINE_LENGTH = 1024;

// Formats one line and appends it; silent when the file cannot be opened.
void writeLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
