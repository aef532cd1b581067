// The end-to-end bar chart as a library host draws it: a device whose OnRender sets up the view
// and renders the bars through GLBar with one material per row, and their outlines when asked.
#pragma once

#include "E2EScene.h"

#include <ZARazi/ZARazi.h>

#include <vector>

namespace E2E {

using Vevoror::Chart::ZARazi::GLBar;
using Vevoror::Chart::ZARazi::GLDevice;
using Vevoror::Chart::ZARazi::GLMaterial;
using Vevoror::Chart::ZARazi::GLVector;

class BarChart : public GLDevice {
public:
    explicit BarChart(const Options& o) : m_Options(o) {
        for (int j = 0; j < o.n; ++j) {
            const Material m = RowMaterial(o.n, j);
            GLMaterial g;
            g.SetAmbientDiffuse(m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]);
            g.SetSpecular(m.specular[0], m.specular[1], m.specular[2], m.specular[3]);
            g.SetShininess(m.shininess);
            m_arrMaterials.push_back(g);
        }
    }

    void OnRender() override {
        const Options& o = m_Options;
        SetUpView(o, GetJitterOffsetX(), GetJitterOffsetY());
        m_bLightsEnabled = true;
        ActivatePolygonRendering();
        for (int j = 0; j < o.n; ++j) {
            SetMaterial(m_arrMaterials[size_t(j)]);
            for (int i = 0; i < o.n; ++i) PlaceBar(i, j).Render();
        }
        DeactivatePolygonRendering();
        if (!o.outlines) return;
        ActivateLineRendering();
        SetColor(E2E::cOutline[0], E2E::cOutline[1], E2E::cOutline[2], E2E::cOutline[3]);
        for (int j = 0; j < o.n; ++j)
            for (int i = 0; i < o.n; ++i) PlaceBar(i, j).RenderBorder();
        DeactivateLineRendering();
    }

private:
    GLBar& PlaceBar(int i, int j) {
        const E2E::Bar b = BarAt(m_Options.n, i, j);
        Bar->Center = GLVector(b.cx, b.cy, b.cz);
        Bar->Dimensions = GLVector(b.sx, b.sy, b.sz);
        return *Bar;
    }

    Options m_Options;
    std::vector<GLMaterial> m_arrMaterials;
};

}  // namespace E2E
