// Which renderers zarazi-render warns about for --threads: llvmpipe before Mesa 23.1.6, and
// 23.2.0, read from the strings GL_RENDERER and GL_VERSION give.
#include "RendererCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(RendererCheck, NamesTheLlvmpipesThatCrashWithThreads) {
    struct Case {
        const char* renderer;
        const char* version;
        bool crashes;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 22.3.6", true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "2.1 Mesa 23.1.5", true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "2.1 Mesa 23.1.6", false},
        {"llvmpipe (LLVM 16.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 23.2.0", true},
        {"llvmpipe (LLVM 16.0.6, 256 bits)", "4.5 (Compatibility Profile) Mesa 23.2.1", false},
        {"llvmpipe (LLVM 19.1.7, 256 bits)", "4.5 (Compatibility Profile) Mesa 25.0.7-1~bpo12+1", false},
        {"llvmpipe (LLVM 11.0.1, 256 bits)", "3.1 Mesa 20.3.5", true},
        {"llvmpipe", "2.1 Mesa 23.3.0-devel (git-1234abcd)", false},
        {"llvmpipe", "4.5 Mesa 9.2", true},
        // Not llvmpipe, or no Mesa version: nothing to say.
        {"softpipe", "3.3 Mesa 22.3.6", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23)", "4.6 Mesa 22.3.6", false},
        {"llvmpipe", "4.5 NVIDIA 535.54", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZARaziWorkers::CrashesWithThreads(c.renderer, c.version), c.crashes) << c.renderer << " / " << c.version;
}

}  // namespace
