// The debug log, SafeMalloc and FatalError.
#include "opengl/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/win32.h"

namespace {
constexpr std::size_t kLogBufferSize = 4096;
}

void LogPrintf(const char* format, ...) {
    char line[kLogBufferSize];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    // Leave room for the newline even when the text was cut.
    std::size_t end = length < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 2);
    line[end] = '\n';
    line[end + 1] = '\0';
    OutputDebugStringA(line);
}

void* SafeMalloc(std::size_t size) {
    void* block = std::malloc(size);
    if (!block) FatalError("Malloc failed!");
    return block;
}

void FatalError(const char* message) {
    LogPrintf("%s", message);
    ExitProcess(1);
}
