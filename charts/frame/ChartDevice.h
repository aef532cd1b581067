// The frame around a chart's plot, and the chart's device: a host control (a GLDevice) that
// lays the title, the legend and the axes out for the picture's size, lends its plot
// (charts/plots) the room and the means to draw, and tells hit tests and image maps which
// series, category and value lies under a pixel.
#pragma once

#include "charts/description/ChartFile.h"
#include "charts/layout/ChartLayout.h"
#include "charts/frame/SceneOptions.h"
#include "charts/plots/Plot.h"

#include <ZARazi/GLDevice.h>

#include <memory>

namespace ZARaziCharts {

// The device of the chart, sharing the chart with its maker (a chart may hold a million
// values); settings given in options (the command line's) win over the file's: the camera,
// the background, and a font other than the default one.
std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeChartDevice(std::shared_ptr<const ChartDescription> spec,
                                                                 const ZARaziRender::CameraOptions& options);

// The boxes of the category labels the chart's last picture drew (none for other devices).
std::vector<Corners> CategoryLabelBoxes(Vevoror::Chart::ZARazi::GLDevice& device);
// The boxes of the value labels the chart's last picture drew, and how many it left out where
// they would have collided.
struct ValueLabelReport {
    std::vector<Box> boxes;
    size_t leftOut = 0;
};
ValueLabelReport ValueLabels(Vevoror::Chart::ZARazi::GLDevice& device);
// The plot a chart's device draws; null for other devices.
const Plot* PlotOf(Vevoror::Chart::ZARazi::GLDevice& device);

}  // namespace ZARaziCharts
