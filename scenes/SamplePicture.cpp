// The sample picture of the textured scene.
#include "scenes/SamplePicture.h"

#include <ZARazi/Platform/Bitmap.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace ZARaziRender {

namespace P = Vevoror::Chart::ZARazi::Platform;

std::string SamplePicturePath() {
    // An installed command finds the installed copy from its own folder; one run from the build
    // tree has none there and takes the one beside the sources.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = exe.parent_path() / ZARAZI_INSTALLED_DATA / "sample-picture.png";
        if (std::filesystem::is_regular_file(installed, ec)) return installed.lexically_normal().string();
    }
    return ZARAZI_SAMPLE_PICTURE;
}

void WriteSamplePicture(const std::string& path) {
    const int w = 256, h = 192;
    P::Bitmap bmp(w, h, P::PixelFormat::Format24bppRgb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = float(y) / (h - 1);
            P::Color c = P::Color::FromArgb(uint8_t(235 - 60 * t), uint8_t(240 - 40 * t), uint8_t(250 - 10 * t));
            // A thin dark frame.
            if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) c = P::Color::FromArgb(40, 40, 60);
            // The arrow: a shaft and a head, pointing up.
            const float cx = w * 0.5f;
            const bool shaft = std::fabs(x - cx) < 18 && y > h * 0.45f && y < h * 0.85f;
            const bool head = y >= h * 0.15f && y <= h * 0.45f && std::fabs(x - cx) < (y - h * 0.15f) * 1.3f;
            if (shaft || head) c = P::Color::FromArgb(30, 30, 35);
            // The corner squares.
            const int s = 40, m = 12;
            const bool left = x >= m && x < m + s, right = x >= w - m - s && x < w - m;
            const bool top = y >= m && y < m + s, bottom = y >= h - m - s && y < h - m;
            if (left && top) c = P::Color::FromArgb(220, 40, 40);
            if (right && top) c = P::Color::FromArgb(40, 170, 60);
            if (left && bottom) c = P::Color::FromArgb(40, 80, 220);
            if (right && bottom) c = P::Color::FromArgb(240, 200, 30);
            bmp.SetPixel(x, y, c);
        }
    bmp.Save(path);
}

}  // namespace ZARaziRender
