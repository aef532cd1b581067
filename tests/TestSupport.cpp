// Shared helpers for tests that render with real Mesa.
#include "tests/TestSupport.h"

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace ZARaziTest {

namespace gl = Vevoror::Chart::ZARazi::gl;

TestDevice::~TestDevice() { ExpectNoGLError(*this); }

void TestDevice::Dispose() {
    ExpectNoGLError(*this);
    GLDevice::Dispose();
}

void ExpectNoGLError(Z::GLDevice& device) {
    Z::GLDevice::ContextSelection selection(device);
    if (!selection.IsSelected()) return;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a GL error is pending at the end of the test";
}

void ClearTo(float r, float g, float b) {
    gl::ClearColor(r, g, b, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void PixelProjection(const Z::GLDevice& device) {
    const P::Size s = device.GetRenderSurface()->GetSurfaceDimensions();
    device.GetRenderSurface()->SetViewport(0, 0, s.Width, s.Height);
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    // x right, y up, one unit a pixel; the jitter offset moves the picture by a fraction of one.
    gl::Ortho(-device.GetJitterOffsetX(), s.Width - device.GetJitterOffsetX(), -device.GetJitterOffsetY(),
              s.Height - device.GetJitterOffsetY(), -10.0, 10.0);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
}

std::vector<std::string> ExampleChartNames() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(ZARAZI_EXAMPLES_DIR))
        if (e.path().extension() == ".json") files.push_back(e.path().stem().string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace ZARaziTest
