#include "charts/picture/ChartCommand.h"

#include "charts/frame/ChartDevice.h"

#include <filesystem>

namespace ZARaziCharts {

ChartJob LoadChartJob(const std::string& path, const DataAccess& access) {
    ChartJob job;
    job.spec = std::make_shared<const ChartDescription>(LoadChartFile(path, access));
    job.scene.name = path == "-" ? "chart" : std::filesystem::path(path).stem().string();
    if (job.scene.name.empty()) job.scene.name = "chart";
    job.scene.description = "the chart of " + path;
    job.scene.create = [spec = job.spec](const ZARaziRender::CameraOptions& o) { return MakeChartDevice(spec, o); };
    return job;
}

}  // namespace ZARaziCharts
