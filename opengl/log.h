// Glovan's library services: the debug log, the allocation that never returns null, and the end
// of the process on a failure.
#pragma once

#include <cstddef>

// Formats one line (at most 4095 characters, longer text is cut), appends a newline and sends
// it to the debugger output.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The C library's allocation; on failure logs "Malloc failed!" and ends the process with exit
// code 1, so it never returns null.
void* SafeMalloc(std::size_t size);

// Logs the message and ends the process with exit code 1.
[[noreturn]] void FatalError(const char* message);
