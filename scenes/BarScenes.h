// Factories of the bar-chart and surface sample scenes.
#pragma once

#include "scenes/Scenes.h"

namespace ZARaziRender {

std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeBarChart(Vevoror::Chart::ZARazi::GLProjectionType projection,
                                                               const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeSurfaceChart(const CameraOptions& options);

}  // namespace ZARaziRender
