// Fitting a label into a width: broken into lines at spaces, or cut short with an ellipsis.
// The width of a text is measured by the caller's font, so that the rules can be checked
// without drawing.
#pragma once

#include <functional>
#include <string>

namespace ZARaziCharts {

// The width of a text in pixels, in the font it is drawn in.
using MeasureWidth = std::function<float(const std::string&)>;

// The text with a line break before each word that would end past width.
std::string WrapToWidth(const MeasureWidth& measure, const std::string& text, float width);
// The text, cut short with an ellipsis to fit the width (whole UTF-8 characters dropped).
std::string Shortened(const MeasureWidth& measure, const std::string& text, float width);

}  // namespace ZARaziCharts
