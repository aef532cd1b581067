// Factories of the fill galleries: the 48 patterns, the 24 advanced-gradient schemes and the
// six gradient styles in their four variants, each fill on the faces of its own bar.
#pragma once

#include "scenes/Scenes.h"

namespace ZARaziRender {

std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakePatternGallery(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeSchemeGallery(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeGradientGallery(const CameraOptions& options);

}  // namespace ZARaziRender
