#include "RendererCheck.h"

#include <ZARazi/Platform/DeviceContext.h>

#include <cstdio>
#include <tuple>

namespace ZARaziWorkers {

bool MesaVersion(const std::string& glVersion, int& major, int& minor, int& patch) {
    const size_t at = glVersion.rfind("Mesa ");
    if (at == std::string::npos) return false;
    major = minor = patch = 0;
    return std::sscanf(glVersion.c_str() + at + 5, "%d.%d.%d", &major, &minor, &patch) >= 2;
}

bool CrashesWithThreads(const std::string& glRenderer, const std::string& glVersion) {
    int major = 0, minor = 0, patch = 0;
    if (glRenderer.rfind("llvmpipe", 0) != 0 || !MesaVersion(glVersion, major, minor, patch)) return false;
    const auto v = std::make_tuple(major, minor, patch);
    return v < std::make_tuple(23, 1, 6) || v == std::make_tuple(23, 2, 0);
}

std::string ThreadedRendererWarning() {
    const auto& info = Vevoror::Chart::ZARazi::Platform::GetRendererInfo();
    const std::string &renderer = info.renderer, &version = info.version;
    if (!CrashesWithThreads(renderer, version)) return {};
    int major = 0, minor = 0, patch = 0;
    MesaVersion(version, major, minor, patch);
    return "Mesa " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) +
           "'s llvmpipe now and then crashes when several threads draw at once (fixed in 23.1.6); --jobs N renders in "
           "worker processes instead";
}

}  // namespace ZARaziWorkers
