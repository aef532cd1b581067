// The chart of a chart description: a host control (a GLDevice) that draws the chart's
// series with the library's shapes, its labels in the overlay, and tells hit tests and image
// maps which series, category and value lies under a pixel.
#pragma once

#include "charts/spec/ChartFile.h"
#include "charts/layout/ChartLayout.h"
#include "charts/frame/SceneOptions.h"

#include <ZARazi/GLDevice.h>

#include <memory>

namespace ZARaziCharts {

// The device of the chart; settings given in options (the command line's) win over the file's:
// the camera, the background, and a font other than the default one.
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeChartDevice(const ChartSpec& spec,
                                                                 const ZARaziRender::CameraOptions& options);
// The same, sharing the chart rather than copying it (a chart may hold a million values).
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeChartDevice(std::shared_ptr<const ChartSpec> spec,
                                                                 const ZARaziRender::CameraOptions& options);

// The names the legend and the tooltips give a series ("Series 2" when it has none) and a
// category ("3" when the chart names none), and a surface's column ("column 3" when unnamed).
std::string ChartSeriesName(const ChartSpec& spec, size_t s);
std::string ChartCategoryName(const ChartSpec& spec, size_t c);
std::string ChartColumnName(const ChartSpec& spec, size_t c);

// The boxes of the category labels the chart's last picture drew (none for other devices).
std::vector<Corners> CategoryLabelBoxes(Vevoror::Chart::ZARazi::GLDevice& device);

}  // namespace ZARaziCharts
