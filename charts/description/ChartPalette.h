// The colours series (and slices) take when the file gives them none. The default palette is
// chosen to stay apart for readers with the common colour-vision deficiencies: every pair of
// its eight colours differs by at least 23 (CIE76 ΔE in CIELAB) in normal vision and under a
// simulation of deuteranopia and of protanopia (Machado, Oliveira and Fernandes 2009, full
// severity). A chart may name another palette or give its own list; series beyond the palette
// get colours of their own, made to differ from every colour before them, never a repeat.
#pragma once

#include <ZARazi/Platform/Types.h>

#include <optional>
#include <string>
#include <vector>

namespace ZARaziCharts {

namespace P = Vevoror::Chart::ZARazi::Platform;

// "safe" (the default), "classic" (the samples' six colours), "okabe-ito" (Okabe and Ito's
// eight, with black), "gray".
const std::vector<std::string>& PaletteNames();
std::optional<std::vector<P::Color>> NamedPalette(const std::string& name);
const std::vector<P::Color>& DefaultPalette();

// The colour of the i-th series (or slice) of a chart with this palette: the palette's own,
// then colours made beyond it, each at least cBeyondPaletteDistance (ΔE) from all before it
// where the colour space leaves room.
P::Color PaletteColor(const std::vector<P::Color>& palette, size_t i);
// The first n colours so, made in one pass.
std::vector<P::Color> PaletteColors(const std::vector<P::Color>& palette, size_t n);
constexpr double cBeyondPaletteDistance = 12.0;
// The most colours made: as many as a chart has series (slices beyond take them round again).
constexpr size_t cMostPaletteColors = 64;

// CIELAB of an sRGB colour (D65), and the CIE76 difference of two.
struct Lab {
    double L = 0, a = 0, b = 0;
};
Lab LabOf(double r, double g, double b);
Lab LabOf(P::Color c);
double DeltaE76(const Lab& x, const Lab& y);

}  // namespace ZARaziCharts
