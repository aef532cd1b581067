#include "charts/description/DataAccess.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace ZARaziCharts {

namespace {

// The path with every symbolic link followed, or empty when it does not exist.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

std::string DataAccess::Resolve(const std::string& name, const std::string& baseDir) const {
    const std::filesystem::path p(name);
    switch (mode) {
        case Mode::Anywhere:
            return p.is_absolute() ? p.string() : (std::filesystem::path(baseDir) / p).string();
        case Mode::Refused:
            throw std::invalid_argument("names a file '" + name + "', and charts here may not read files");
        case Mode::Inside:
            break;
    }
    if (p.is_absolute()) throw std::invalid_argument("'" + name + "' must be relative to the data directory, not absolute");
    for (const auto& part : p)
        if (part == "..") throw std::invalid_argument("'" + name + "' must not go up with '..'");
    const std::string root = RealPath(dir);
    const std::string file = RealPath((std::filesystem::path(dir) / p).string());
    if (root.empty() || file.empty()) throw std::invalid_argument("cannot read '" + name + "' in the data directory");
    if (file.compare(0, root.size(), root) != 0 || (file.size() > root.size() && file[root.size()] != '/' && root != "/"))
        throw std::invalid_argument("'" + name + "' leads out of the data directory");
    return file;
}

}  // namespace ZARaziCharts
