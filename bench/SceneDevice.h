// A device whose frame is whatever its scene draws, for the benchmarks that set the scene per run.
#pragma once

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLRenderSurface.h>

#include <GL/gl.h>

#include <functional>

namespace ZARaziBench {

class SceneDevice : public Vevoror::Chart::ZARazi::GLDevice {
public:
    std::function<void()> scene;
    void OnRender() override { scene(); }

protected:
    // The whole surface as the viewport, cleared white, and the projection matrix reset and current.
    Vevoror::Chart::ZARazi::Platform::Size ClearFrame() {
        const auto s = GetRenderSurface()->GetSurfaceDimensions();
        glViewport(0, 0, s.Width, s.Height);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        return s;
    }
};

}  // namespace ZARaziBench
