// What a picture's device is made from: the camera and label settings a front end may give,
// and a named maker of the device (a built-in sample scene or a chart file).
#pragma once

#include "charts/frame/SceneBackground.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    std::optional<BackgroundSetting> background;
};

struct SceneInfo {
    std::string name;
    std::string description;
    std::function<std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice>(const CameraOptions&)> create;
};

}  // namespace ZARaziRender
