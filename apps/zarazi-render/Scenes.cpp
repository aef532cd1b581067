// The built-in sample scenes. Until the library's camera and shapes are in place, each scene
// sets up its own projection (shifted by the device's jitter offsets, so that jittered frames
// are anti-aliased) and draws coloured triangles through the device's shared vertex array.
#include "Scenes.h"

#include <ZARazi/GLVertexArray.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace ZARaziRender {

using namespace Vevoror::Chart::ZARazi;

namespace {

// A host chart control: it only has to draw its scene when the device asks.
class SampleChart : public GLDevice {
protected:
    // A perspective projection moved by the pass's jitter offset, in pixels.
    void SetUpProjection(double fovy, double eyeDistance) {
        const auto size = GetRenderSurface()->GetSurfaceDimensions();
        GetRenderSurface()->SetViewport(0, 0, size.Width, size.Height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glTranslatef(2.0f * GetJitterOffsetX() / float(size.Width), 2.0f * GetJitterOffsetY() / float(size.Height), 0.0f);
        gluPerspective(fovy, double(size.Width) / double(size.Height), 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(0.0, 0.0, -eyeDistance);
    }

    void ClearScene(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // One triangle into the shared array. Consecutive triangles of one colour form one batch;
    // a change of colour draws the pending batch first, since the colour applies to all of it.
    void Triangle(const float (&a)[3], const float (&b)[3], const float (&c)[3]) {
        GLInternalVector* v = nullptr;
        GLInternalVector* n = nullptr;
        GetVertexArray()->GetVertexSpace(GL_TRIANGLES, 3, v, n);
        v[0].SetXYZ(a[0], a[1], a[2]);
        v[1].SetXYZ(b[0], b[1], b[2]);
        v[2].SetXYZ(c[0], c[1], c[2]);
        for (int i = 0; i < 3; ++i) n[i].SetXYZ(0.0f, 0.0f, 1.0f);
    }

    void Color(float r, float g, float b) {
        FlushArrays();
        glColor3f(r, g, b);
    }
};

// Three triangles that pierce one another: only a working depth buffer draws each one in
// front where it is nearer and behind where it is farther.
class DepthScene : public SampleChart {
public:
    void OnRender() override {
        ClearScene(0.95f, 0.95f, 0.97f);
        SetUpProjection(40.0, 6.0);
        glRotatef(-20.0f, 1.0f, 0.0f, 0.0f);
        const float colours[3][3] = {{0.85f, 0.2f, 0.2f}, {0.2f, 0.65f, 0.25f}, {0.2f, 0.35f, 0.85f}};
        for (int k = 0; k < 3; ++k) {
            const double a = k * 2.0 * M_PI / 3.0;
            const float ca = float(std::cos(a)), sa = float(std::sin(a));
            // A long triangle lying across the centre, tilted so that its tip rises through the
            // next triangle.
            const float p0[3] = {1.8f * ca, 1.8f * sa, -0.6f};
            const float p1[3] = {-1.2f * ca - 0.5f * sa, -1.2f * sa + 0.5f * ca, 0.6f};
            const float p2[3] = {-1.2f * ca + 0.5f * sa, -1.2f * sa - 0.5f * ca, 0.6f};
            Color(colours[k][0], colours[k][1], colours[k][2]);
            Triangle(p0, p1, p2);
        }
        FlushArrays();
    }
};

// A fan of thin slivers: every edge is a slanted line, so the difference between a plain and
// a jittered (anti-aliased) frame is easy to see.
class FanScene : public SampleChart {
public:
    void OnRender() override {
        ClearScene(1.0f, 1.0f, 1.0f);
        SetUpProjection(30.0, 5.0);
        const int cSlices = 24;
        for (int i = 0; i < cSlices; ++i) {
            const double a0 = i * 2.0 * M_PI / cSlices;
            const double a1 = a0 + 0.6 * 2.0 * M_PI / cSlices;
            const float centre[3] = {0.0f, 0.0f, 0.0f};
            const float p0[3] = {float(1.2 * std::cos(a0)), float(1.2 * std::sin(a0)), 0.0f};
            const float p1[3] = {float(1.2 * std::cos(a1)), float(1.2 * std::sin(a1)), 0.0f};
            const float t = float(i) / cSlices;
            Color(0.15f + 0.7f * t, 0.25f, 0.85f - 0.6f * t);
            Triangle(centre, p0, p1);
        }
        FlushArrays();
    }
};

template <class T>
std::unique_ptr<GLDevice> Make() {
    return std::make_unique<T>();
}

}  // namespace

const std::vector<SceneInfo>& Scenes() {
    static const std::vector<SceneInfo> scenes = {
        {"depth", "three triangles piercing one another, drawn depth-tested", Make<DepthScene>},
        {"fan", "a fan of thin slivers whose slanted edges show anti-aliasing", Make<FanScene>},
    };
    return scenes;
}

const SceneInfo* FindScene(const std::string& name) {
    for (const auto& s : Scenes())
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace ZARaziRender
