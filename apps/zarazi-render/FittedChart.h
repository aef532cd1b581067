// What the sample charts of the chart shapes share: their colours and a chart whose scene is
// fitted into the picture with small margins.
#pragma once

#include "ChartScene.h"

#include <array>

namespace ZARaziRender {

// The series colours, in order: red, amber, blue, green, violet, teal.
const std::array<Z::GLMaterial, 6>& Palette();

class FittedChart : public ChartScene {
public:
    FittedChart(float rotation, float elevation, const CameraOptions& o, Z::GLVector dimensions, Z::GLVector offset);
};

}  // namespace ZARaziRender
