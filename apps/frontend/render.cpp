// zarazi-render's front end: --help, --version and --list alone (as the full command answers
// them: help or version, whichever comes first, over the list); anything else runs the command.
#include "FrontEnd.h"
#include "Help.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    using namespace ZARaziFrontEnd;
    if (!OnlyOptions(argc, argv, {"--help", "-h", "--version", "--list"})) return RunProgram("zarazi-render", argv);
    if (const char* first = FirstOf(argc, argv, {"--help", "-h", "--version"})) {
        if (std::strcmp(first, "--version") == 0)
            std::printf("zarazi-render %s\n", ZARAZI_VERSION);
        else
            PrintRenderHelp();
        return 0;
    }
    for (const SceneName& s : SceneNames()) std::printf("%s\n", s.name);
    return 0;
}
