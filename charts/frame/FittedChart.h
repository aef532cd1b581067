// What the sample charts of the chart shapes share: their colours and a chart whose scene is
// fitted into the picture with small margins.
#pragma once

#include "charts/frame/ChartScene.h"

#include <ZARazi/GLIntersectedPrimitives.h>

#include <array>
#include <functional>
#include <vector>

namespace ZARaziRender {

// The series colours, in order: red, amber, blue, green, violet, teal.
const std::array<Z::GLMaterial, 6>& Palette();

class FittedChart : public ChartScene {
public:
    FittedChart(float rotation, float elevation, const CameraOptions& o, Z::GLVector dimensions, Z::GLVector offset);
};

// Stacks the device's cone slice (a funnel: the cone stands on its apex, the lowest stage ends a
// little above it) or pyramid slice in stages from the top down, stage i as tall as its share
// of the whole, with a small gap between stages, and calls f(i, slice) with the slice of each
// stage whose share is above 0 placed.
void ForEachStackedSlice(Z::GLDevice& device, bool bFunnel, const std::vector<float>& arrShares,
                         const std::function<void(size_t, Z::GLIntersectedPrimitive&)>& f);

}  // namespace ZARaziRender
