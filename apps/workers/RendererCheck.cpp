#include "RendererCheck.h"

#include <ZARazi/Platform/DeviceContext.h>

#include <cstdio>
#include <tuple>

namespace ZARaziWorkers {

bool MesaVersion(const std::string& glVersion, int& major, int& minor, int& patch) {
    return Vevoror::Chart::ZARazi::Platform::ParseMesaVersion(glVersion, major, minor, patch);
}

bool CrashesWithThreads(const std::string& glRenderer, const std::string& glVersion) {
    return !Vevoror::Chart::ZARazi::Platform::ConcurrentDrawingIsSafe(glRenderer, glVersion);
}

std::string ThreadedRendererWarning() {
    const auto& info = Vevoror::Chart::ZARazi::Platform::GetRendererInfo();
    const std::string &renderer = info.renderer, &version = info.version;
    if (!CrashesWithThreads(renderer, version)) return {};
    int major = 0, minor = 0, patch = 0;
    MesaVersion(version, major, minor, patch);
    return "Mesa " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) +
           "'s llvmpipe now and then crashes when several threads draw at once (fixed in 23.1.6): rendering in "
           "worker processes instead of threads";
}

}  // namespace ZARaziWorkers
