// The built-in sample scenes of zarazi-render. Each scene is a small host class deriving from
// GLDevice; a user can copy one as the start of their own chart control.
#pragma once

#include "SceneBackground.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZARaziRender {

// Settings from the command line; unset ones keep the scene's own.
struct CameraOptions {
    // A picture for the textured scene instead of the shipped one.
    std::string texture;
    std::optional<float> rotation;
    std::optional<float> elevation;
    std::optional<float> zoom;
    std::optional<Vevoror::Chart::ZARazi::GLProjectionType> projection;
    // The family of the charts' labels.
    std::string font = "DejaVu Sans";
    // The background instead of the scene's own colour.
    std::optional<BackgroundSpec> background;
};

struct SceneInfo {
    std::string name;
    std::string description;
    std::function<std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice>(const CameraOptions&)> create;
};

const std::vector<SceneInfo>& Scenes();
const SceneInfo* FindScene(const std::string& name);

}  // namespace ZARaziRender
