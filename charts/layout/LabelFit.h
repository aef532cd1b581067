// Fitting a label into a width: broken into lines at spaces, or cut short with an ellipsis.
// The width of a text is measured, and a text cut to a width, by the caller's font, so that the
// rules can be checked without drawing. Each takes time in proportion to the text's length.
#pragma once

#include <functional>
#include <string>

namespace ZARaziCharts {

// The width of a text in pixels, in the font it is drawn in.
using MeasureWidth = std::function<float(const std::string&)>;
// The text if it fits the width, else its longest start that fits followed by ending, cut
// between grapheme clusters and never inside a joined word (GL2DFont::FitString).
using FitToWidth = std::function<std::string(const std::string& text, float width, const std::string& ending)>;

// The text with a line break before each word that would end past width. Each word is measured
// once and a line's width is the sum of its words and spaces; a line that would end within two
// pixels of the width is measured whole, so that the sum's rounding never decides.
std::string WrapToWidth(const MeasureWidth& measure, const std::string& text, float width);
// The text, cut short with an ellipsis to fit the width.
std::string Shortened(const FitToWidth& fit, const std::string& text, float width);
// The text's width, or cap when it is wider: a text of more than a few thousand bytes is cut
// to the cap rather than measured whole.
float CappedWidth(const MeasureWidth& measure, const FitToWidth& fit, const std::string& text, float cap);

}  // namespace ZARaziCharts
