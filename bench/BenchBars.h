// The bar grid of the frame benchmarks and the device they draw it on, shared by the benchmarks
// that draw it (frames, hit tests).
#pragma once

#include "SceneDevice.h"

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLMaterial.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

namespace ZARaziBench {

using namespace Vevoror::Chart::ZARazi;

struct BarData {
    GLVector centre, size;
    GLMaterial material;
};

// A square grid of bars of varying heights, each with its own material colour.
inline std::vector<BarData> MakeBars(int count) {
    std::vector<BarData> bars(static_cast<size_t>(count));
    const int side = int(std::ceil(std::sqrt(double(count))));
    const float pitch = 100.0f / float(side);
    for (int i = 0; i < count; ++i) {
        const int gx = i % side, gz = i / side;
        const float h = 5.0f + 40.0f * float((i * 37) % 100) / 100.0f;
        BarData& b = bars[size_t(i)];
        b.centre = GLVector(-50.0f + pitch * (gx + 0.5f), h * 0.5f, -50.0f + pitch * (gz + 0.5f));
        b.size = GLVector(pitch * 0.7f, h, pitch * 0.7f);
        const float t = float(i % 17) / 16.0f;
        b.material.SetAmbientDiffuse(0.2f + 0.7f * t, 0.4f, 0.9f - 0.6f * t, 1.0f);
        b.material.SetSpecular(0.3f, 0.3f, 0.3f, 1.0f);
        b.material.SetShininess(20.0f);
    }
    return bars;
}

class BenchDevice : public SceneDevice {
public:
    // The same view and light for both paths.
    void SetUpFrame() {
        const auto s = ClearFrame();
        gluPerspective(40.0, double(s.Width) / s.Height, 10.0, 400.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(90, 110, 150, 0, 10, 0, 0, 1, 0);
        const float pos[4] = {0.3f, 1.0f, 0.6f, 0.0f};
        const float white[4] = {1, 1, 1, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glEnable(GL_LIGHT0);
        m_bLightsEnabled = true;
    }
};

}  // namespace ZARaziBench
