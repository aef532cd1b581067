// The N x N lit bar chart through the library, as a host program writes it: a device on a
// 24-bit bitmap surface, the bars through GLBar with one material per row, four jittered
// passes when asked, RenderToBitmap and Bitmap::Save. The same picture as e2e_rawgl.
#include "E2EHost.h"

#include <ZARazi/ZARazi.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <exception>
#include <vector>

using namespace Vevoror::Chart::ZARazi;

int main(int argc, char** argv) {
    const E2E::Options o = E2E::Parse(argc, argv);
    try {
        E2E::BarChart chart(o);
        chart.SetEnableJittering(o.jitter > 1);
        chart.SetJitteringSteps(o.jitter);
        chart.Init(true, nullptr, Platform::Size(o.width, o.height), 24);
        Platform::Bitmap bitmap(o.width, o.height, Platform::PixelFormat::Format24bppRgb);
        chart.RenderToBitmap(&bitmap);
        E2E::WriteRaw(o.raw, bitmap.GetRow(0), o.width, o.height, bitmap.GetStride(), 3);
        Platform::PngSaveOptions png;
        png.Level = o.pngLevel;
        png.Threads = o.pngThreads;
        if (E2E::WantsFile(o)) bitmap.Save(o.out, png);
        chart.Dispose();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "e2e_host: %s\n", e.what());
        return 1;
    }
    return 0;
}
