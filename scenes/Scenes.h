// The built-in sample scenes of zarazi-render. Each scene is a small host class deriving from
// GLDevice; a user can copy one as the start of their own chart control.
#pragma once

#include "charts/frame/SceneOptions.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZARaziRender {

const std::vector<SceneInfo>& Scenes();
const SceneInfo* FindScene(const std::string& name);

}  // namespace ZARaziRender
