// The front ends' common part: which command lines they answer, and running the full command.
#include "FrontEnd.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace ZARaziFrontEnd {

namespace {

bool IsOneOf(const char* arg, std::initializer_list<const char*> options) {
    for (const char* o : options)
        if (std::strcmp(arg, o) == 0) return true;
    return false;
}

}  // namespace

// Without arguments this is false, so a bare command goes to the full program.
bool OnlyOptions(int argc, char** argv, std::initializer_list<const char*> options) {
    if (argc < 2) return false;
    for (int i = 1; i < argc; ++i)
        if (!IsOneOf(argv[i], options)) return false;
    return true;
}

const char* FirstOf(int argc, char** argv, std::initializer_list<const char*> options) {
    for (int i = 1; i < argc; ++i)
        if (IsOneOf(argv[i], options)) return argv[i];
    return nullptr;
}

int RunProgram(const char* name, char** argv) {
    char exe[PATH_MAX];
    // readlink writes no terminating zero; asking for one byte less than the buffer keeps room for
    // the one added below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        std::fprintf(stderr, "%s: cannot find its own program file: %s\n", name, std::strerror(errno));
        return 1;
    }
    exe[n] = '\0';
    char* slash = std::strrchr(exe, '/');
    // Cutting at the last slash leaves the folder: /usr/bin/tool becomes /usr/bin.
    if (slash) *slash = '\0';
    char program[PATH_MAX];
    // snprintf returns the length the whole path needs, so a result equal to the buffer size
    // already means that it was cut.
    if (std::snprintf(program, sizeof program, "%s/%s/%s", exe, ZARAZI_PROGRAM_DIR, name) >= int(sizeof program)) {
        std::fprintf(stderr, "%s: the path of %s/%s is too long\n", name, ZARAZI_PROGRAM_DIR, name);
        return 1;
    }
    // On success execv does not return, so the lines after it run only on failure, while errno
    // still holds its reason.
    execv(program, argv);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", name, program, std::strerror(errno));
    return 1;
}

}  // namespace ZARaziFrontEnd
