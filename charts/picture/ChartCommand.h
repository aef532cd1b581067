// The render command's chart files: each --chart FILE becomes a scene of its own, rendered at
// the file's size and anti-aliasing unless the command line sets them.
#pragma once

#include "charts/description/ChartFile.h"
#include "charts/frame/SceneOptions.h"

#include <memory>
#include <string>

namespace ZARaziCharts {

struct ChartJob {
    // Named after the file (sales.json renders as sales.png), "chart" for standard input.
    ZARaziRender::SceneInfo scene;
    std::shared_ptr<const ChartDescription> spec;
};

// Reads the chart file ("-" for standard input); a fault throws ChartFileError.
ChartJob LoadChartJob(const std::string& path, const DataAccess& access = {});

}  // namespace ZARaziCharts
