// The built-in sample scenes of zarazi-render. Each scene is a small host class deriving from
// GLDevice; a user can copy one as the start of their own chart control.
#pragma once

#include <ZARazi/GLDevice.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZARaziRender {

struct SceneInfo {
    std::string name;
    std::string description;
    std::function<std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice>()> create;
};

const std::vector<SceneInfo>& Scenes();
const SceneInfo* FindScene(const std::string& name);

}  // namespace ZARaziRender
