// What the renderer is, read at run time, for the advice on threads against worker processes.
#pragma once

#include <string>

namespace ZARaziWorkers {

// Mesa's version from a GL_VERSION string ending in "Mesa X.Y.Z" (anything after the numbers,
// such as "-devel", is dropped); false when the string names no Mesa version.
bool MesaVersion(const std::string& glVersion, int& major, int& minor, int& patch);
// Whether an llvmpipe of that version crashes now and then with contexts of one process drawing
// at once: every version before 23.1.6, and 23.2.0.
bool CrashesWithThreads(const std::string& glRenderer, const std::string& glVersion);
// One line for a command about to draw on several threads, or empty when the renderer is safe;
// asks the platform layer what the renderer is.
std::string ThreadedRendererWarning();

}  // namespace ZARaziWorkers
