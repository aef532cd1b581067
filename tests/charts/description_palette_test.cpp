// The series palettes: the default one stays apart under colour-vision deficiency simulations,
// and series beyond a palette get colours of their own.
#include "charts/description/ChartPalette.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace ZARaziCharts;

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
// Machado, Oliveira and Fernandes (2009), severity 1, on linear RGB.
constexpr Matrix cProtanopia = {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix cDeuteranopia = {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix cNormal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

double Linear(uint8_t v) {
    const double d = v / 255.0;
    return d <= 0.04045 ? d / 12.92 : std::pow((d + 0.055) / 1.055, 2.4);
}

Lab Seen(P::Color c, const Matrix& m) {
    const double rgb[3] = {Linear(c.R), Linear(c.G), Linear(c.B)};
    double out[3];
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2], 0.0, 1.0);
    return LabOf(out[0], out[1], out[2]);
}

}  // namespace

TEST(SeriesPalette, DefaultColoursStayApartForCommonColourVisionDeficiencies) {
    const std::vector<P::Color>& p = DefaultPalette();
    ASSERT_GE(p.size(), 8u);
    const struct {
        const char* name;
        const Matrix& m;
    } visions[] = {{"normal", cNormal}, {"deuteranopia", cDeuteranopia}, {"protanopia", cProtanopia}};
    for (const auto& v : visions)
        for (size_t i = 0; i < 8; ++i)
            for (size_t j = i + 1; j < 8; ++j)
                EXPECT_GE(DeltaE76(Seen(p[i], v.m), Seen(p[j], v.m)), 20.0) << v.name << ": colours " << i << " and " << j;
    // The simulation itself: a pure red and a green of the same lightness look alike to a
    // deuteranope but not in normal vision.
    const P::Color red = P::Color::FromArgb(0xC0, 0x60, 0x00), green = P::Color::FromArgb(0x70, 0x80, 0x00);
    EXPECT_GT(DeltaE76(Seen(red, cNormal), Seen(green, cNormal)), 20.0);
    EXPECT_LT(DeltaE76(Seen(red, cDeuteranopia), Seen(green, cDeuteranopia)), 10.0);
}

TEST(SeriesPalette, SeriesBeyondThePaletteGetDistinctColours) {
    for (const std::string& name : PaletteNames()) {
        const auto palette = NamedPalette(name);
        ASSERT_TRUE(palette) << name;
        std::vector<P::Color> seen;
        for (size_t i = 0; i < 64; ++i) {
            const P::Color c = PaletteColor(*palette, i);
            EXPECT_EQ(c.A, 255);
            for (size_t j = 0; j < seen.size(); ++j)
                EXPECT_GE(DeltaE76(LabOf(c), LabOf(seen[j])), i < 40 ? cBeyondPaletteDistance : 5.0)
                    << name << ": series " << i << " and " << j;
            seen.push_back(c);
        }
    }
    EXPECT_FALSE(NamedPalette("rainbow"));
}
