// Factories of the sample charts built from horizontal slices of a cone or a pyramid.
#pragma once

#include "scenes/Scenes.h"

namespace ZARaziRender {

std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeFunnelChart(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakePyramidChart(const CameraOptions& options);

}  // namespace ZARaziRender
