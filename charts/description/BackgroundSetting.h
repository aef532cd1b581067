// What a background or a fill shows: a colour, a gradient of two colours, a picture file or a
// gradient scheme. Descriptions only: the frame makes the library's objects from them.
#pragma once

#include <ZARazi/GLAdvancedGradient.h>
#include <ZARazi/GLGradient.h>
#include <ZARazi/Platform/Types.h>

#include <string>

namespace ZARaziRender {

struct BackgroundSetting {
    enum class Kind { Color, Gradient, Image, Scheme };
    Kind kind = Kind::Color;
    Vevoror::Chart::ZARazi::Platform::Color color;
    Vevoror::Chart::ZARazi::GLGradientDescription gradient;
    // A PNG or JPEG picture, stretched over the surface.
    std::string file;
    Vevoror::Chart::ZARazi::AdvancedGradientScheme scheme = Vevoror::Chart::ZARazi::AdvancedGradientScheme::WhiteOnBlack;
    int variant = 0;
};

// Reads "#RRGGBB", "#AARRGGBB", "gradient:STYLE:VARIANT:#C1:#C2", "image:FILE" or
// "scheme:NAME:VARIANT" (styles, variants and schemes by their enumerator names, scheme
// variants 0 to 14). Anything else throws std::invalid_argument with a one-line message.
BackgroundSetting ParseBackgroundSetting(const std::string& text);

// The enumerator names ParseBackgroundSetting reads, for texts that name a fill.
const char* GradientStyleName(Vevoror::Chart::ZARazi::GradientStyle style);
const char* GradientVariantName(Vevoror::Chart::ZARazi::GradientVariant variant);
const char* SchemeName(Vevoror::Chart::ZARazi::AdvancedGradientScheme scheme);

}  // namespace ZARaziRender
