// zarazi-serve's front end: --help alone; anything else runs the service.
#include "FrontEnd.h"
#include "Help.h"

int main(int argc, char** argv) {
    using namespace ZARaziFrontEnd;
    if (!OnlyOptions(argc, argv, {"--help", "-h"})) return RunProgram("zarazi-serve", argv);
    PrintServeHelp();
    return 0;
}
