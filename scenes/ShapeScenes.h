// Factories of the sample scenes built from the solid chart shapes.
#pragma once

#include "scenes/Scenes.h"

namespace ZARaziRender {

std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakePieChart(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeSmoothPieChart(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeDoughnutChart(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeConeChart(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeCylinderChart(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeSmoothBarChart(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeCutEdgeBarChart(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakePyramidBarChart(const CameraOptions& options);
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeSphereScatter(const CameraOptions& options);

}  // namespace ZARaziRender
