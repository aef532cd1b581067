#include "charts/description/ChartPalette.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ZARaziCharts {

namespace {

constexpr P::Color Rgb(uint32_t rgb) { return P::Color(255, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

double Linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double Encoded(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

const std::map<std::string, std::vector<P::Color>>& Palettes() {
    static const std::map<std::string, std::vector<P::Color>> p = {
        {"safe", {Rgb(0x2377CE), Rgb(0xDE7C1F), Rgb(0xBC3622), Rgb(0x61B6B1), Rgb(0x7FBE68), Rgb(0xFFD453), Rgb(0x865E93), Rgb(0x917362)}},
        {"classic", {Rgb(0xD94033), Rgb(0xF2B326), Rgb(0x3373D9), Rgb(0x4DB359), Rgb(0x9959BF), Rgb(0x26A6B3)}},
        {"okabe-ito", {Rgb(0xE69F00), Rgb(0x56B4E9), Rgb(0x009E73), Rgb(0xF0E442), Rgb(0x0072B2), Rgb(0xD55E00), Rgb(0xCC79A7), Rgb(0x000000)}},
        {"gray", {Rgb(0x474747), Rgb(0xA0A0A0), Rgb(0x1E1E1E), Rgb(0x737373), Rgb(0xCDCDCD)}},
    };
    return p;
}

// An sRGB colour of CIE LCh (D65), its chroma lowered until it lies within sRGB.
P::Color FromLch(double L, double C, double hDegrees) {
    for (; C >= 0.0; C -= 2.0) {
        const double h = hDegrees * M_PI / 180.0, a = C * std::cos(h), b = C * std::sin(h);
        const double fy = (L + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
        const auto inv = [](double t) { return t > 6.0 / 29.0 ? t * t * t : 3.0 * 36.0 / 841.0 * (t - 4.0 / 29.0); };
        const double X = 0.95047 * inv(fx), Y = inv(fy), Z = 1.08883 * inv(fz);
        const double r = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
        const double g = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
        const double bl = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
        if (std::min({r, g, bl}) < 0.0 || std::max({r, g, bl}) > 1.0) continue;
        const auto byte = [](double v) { return uint8_t(std::lround(std::clamp(Encoded(v), 0.0, 1.0) * 255.0)); };
        return P::Color::FromArgb(byte(r), byte(g), byte(bl));
    }
    const uint8_t gray = uint8_t(std::lround(std::clamp(L, 0.0, 100.0) * 2.55));
    return P::Color::FromArgb(gray, gray, gray);
}

}  // namespace

Lab LabOf(double r, double g, double b) {
    const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double Z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double fx = f(X / 0.95047), fy = f(Y), fz = f(Z / 1.08883);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Lab LabOf(P::Color c) { return LabOf(Linear(c.R / 255.0), Linear(c.G / 255.0), Linear(c.B / 255.0)); }

double DeltaE76(const Lab& x, const Lab& y) { return std::sqrt((x.L - y.L) * (x.L - y.L) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b)); }

const std::vector<std::string>& PaletteNames() {
    static const std::vector<std::string> names = {"safe", "classic", "okabe-ito", "gray"};
    return names;
}

std::optional<std::vector<P::Color>> NamedPalette(const std::string& name) {
    const auto it = Palettes().find(name);
    if (it == Palettes().end()) return std::nullopt;
    return it->second;
}

const std::vector<P::Color>& DefaultPalette() { return Palettes().at("safe"); }

P::Color PaletteColor(const std::vector<P::Color>& palette, size_t i) { return PaletteColors(palette, i + 1).back(); }

std::vector<P::Color> PaletteColors(const std::vector<P::Color>& palette, size_t n) {
    std::vector<P::Color> out(palette.begin(), palette.begin() + std::ptrdiff_t(std::min(n, palette.size())));
    // Beyond the palette: hues round the circle by the golden angle at five lightnesses, each
    // taken only when it stands far enough from every colour before it (else the next one;
    // after many tries the farthest of them).
    std::vector<Lab> before;
    for (const P::Color& c : palette) before.push_back(LabOf(c));
    const auto nearest = [&](const Lab& lab) {
        double d = 1e9;
        for (const Lab& b : before) d = std::min(d, DeltaE76(lab, b));
        return d;
    };
    static const double lightness[] = {55.0, 72.0, 40.0, 85.0, 63.0};
    size_t k = 0;
    while (out.size() < n) {
        P::Color best;
        double bestDistance = -1.0;
        for (int tries = 0; tries < 256; ++tries, ++k) {
            const P::Color c = FromLch(lightness[k % 5], 42.0, std::fmod(30.0 + 137.50776 * double(k), 360.0));
            const double d = nearest(LabOf(c));
            if (d > bestDistance) {
                best = c;
                bestDistance = d;
            }
            if (d >= cBeyondPaletteDistance) break;
        }
        ++k;
        out.push_back(best);
        before.push_back(LabOf(best));
    }
    return out;
}

}  // namespace ZARaziCharts
