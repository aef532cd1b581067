// Which files a chart may name for its "data" and "background": "image:..." keys: any file
// (beside the chart file, or absolute), none (charts from the network), or only files inside one
// directory, named relative to it.
#pragma once

#include <string>

namespace ZARaziCharts {

struct DataAccess {
    enum class Mode { Anywhere, Refused, Inside };
    Mode mode = Mode::Anywhere;
    // The directory of Inside.
    std::string dir;

    // Inside dir, or anywhere when dir is empty.
    static DataAccess For(const std::string& dir) { return dir.empty() ? DataAccess{} : DataAccess{Mode::Inside, dir}; }
    static DataAccess Refuse() { return DataAccess{Mode::Refused, {}}; }

    // The file to read for a name the chart gives, relative to baseDir (the chart file's folder)
    // for Anywhere. Inside, the name must be relative, have no ".." and, once its symbolic links
    // are followed, lie in the directory; the path returned has no link left. Throws
    // std::invalid_argument saying why a name is refused.
    std::string Resolve(const std::string& name, const std::string& baseDir) const;
};

}  // namespace ZARaziCharts
