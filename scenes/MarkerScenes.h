// Factory of the sample scatter chart of the flat markers.
#pragma once

#include "scenes/Scenes.h"

namespace ZARaziRender {

std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeMarkerScatter(const CameraOptions& options);

}  // namespace ZARaziRender
