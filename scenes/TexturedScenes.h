// Factory of the textured sample scene.
#pragma once

#include "scenes/Scenes.h"

namespace ZARaziRender {

// Shows options.texture, or the shipped sample picture when none is given.
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeTexturedBars(const CameraOptions& options);

}  // namespace ZARaziRender
