// zarazi-viewer's front end: --help, --version and --list alone (the first one given answers,
// as in the full command); anything else runs the command.
#include "FrontEnd.h"
#include "Help.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    using namespace ZARaziFrontEnd;
    if (!OnlyOptions(argc, argv, {"--help", "-h", "--version", "--list"})) return RunProgram("zarazi-viewer", argv);
    const char* first = argv[1];
    if (std::strcmp(first, "--version") == 0)
        std::printf("zarazi-viewer %s\n", ZARAZI_VERSION);
    else if (std::strcmp(first, "--list") == 0)
        for (const SceneName& s : SceneNames()) std::printf("%-20s %s\n", s.name, s.description);
    else
        PrintViewerHelp();
    return 0;
}
