// The backgrounds of the sample scenes: the --background setting of the render command, and
// the library background object a scene makes from it.
#pragma once

#include <ZARazi/GLAdvancedGradient.h>
#include <ZARazi/GLBackground.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLGradient.h>
#include <ZARazi/GLTextureMapper.h>
#include <ZARazi/Platform/Types.h>

#include <memory>
#include <string>

namespace ZARaziRender {

struct BackgroundSpec {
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
BackgroundSpec ParseBackgroundSpec(const std::string& text);

// The enumerator names ParseBackgroundSpec reads, for texts that name a fill.
const char* GradientStyleName(Vevoror::Chart::ZARazi::GradientStyle style);
const char* GradientVariantName(Vevoror::Chart::ZARazi::GradientVariant variant);
const char* SchemeName(Vevoror::Chart::ZARazi::AdvancedGradientScheme scheme);

// The background of the spec for the device, whose caches must be usable (the device
// initialised). Image and scheme backgrounds show a texture from the device's cache through
// the mapper, which must outlive the background. A picture that cannot be read throws
// IOException naming the file.
std::unique_ptr<Vevoror::Chart::ZARazi::GLBackground> MakeBackground(Vevoror::Chart::ZARazi::GLDevice& device,
                                                                      const BackgroundSpec& spec,
                                                                      Vevoror::Chart::ZARazi::GLTextureMapper& mapper);

// Sets up the whole picture's pixels with y down (one unit a pixel, the origin at the top left),
// also in a portion of it: the projection of the gradient and texture backgrounds and of the
// overlays.
void UsePixelRowsDown(Vevoror::Chart::ZARazi::GLDevice& device);

}  // namespace ZARaziRender
