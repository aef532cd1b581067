// What the sample charts of the chart shapes share.
#include "charts/frame/FittedChart.h"

namespace ZARaziRender {

const std::array<Z::GLMaterial, 6>& Palette() {
    static const std::array<Z::GLMaterial, 6> p = {SolidMaterial(0.85f, 0.25f, 0.2f), SolidMaterial(0.95f, 0.7f, 0.15f),
                                                   SolidMaterial(0.2f, 0.45f, 0.85f), SolidMaterial(0.3f, 0.7f, 0.35f),
                                                   SolidMaterial(0.6f, 0.35f, 0.75f), SolidMaterial(0.15f, 0.65f, 0.7f)};
    return p;
}

FittedChart::FittedChart(float rotation, float elevation, const CameraOptions& o, Z::GLVector dimensions,
                         Z::GLVector offset)
    : ChartScene(Z::GLProjectionType::Perspective, rotation, elevation, o) {
    m_vecDimensions = dimensions;
    m_vecOffset = offset;
    m_Camera.SetFitStrategy(Z::MarginFitStrategy::Fit);
    m_Camera.SetPerspectiveAngle(30.0f);
    // Room for the title above, the legend on the right and the axis labels.
    m_Camera.SetLeftMargin(11.0f);
    m_Camera.SetRightMargin(80.0f);
    m_Camera.SetTopMargin(11.0f);
    m_Camera.SetBottomMargin(88.0f);
}

void ForEachStackedSlice(Z::GLDevice& device, bool bFunnel, const std::vector<float>& arrShares,
                         const std::function<void(size_t, Z::GLIntersectedPrimitive&)>& f) {
    const float fHeight = 3.6f, fBottom = bFunnel ? 0.45f : 0.0f, fGap = 0.06f;
    Z::GLIntersectedPrimitive* s = nullptr;
    if (bFunnel) {
        device.IntersectedCone->SetLevelOfDetail(48);
        s = device.IntersectedCone.get();
    } else {
        s = device.IntersectedPyramid.get();
    }
    s->Center = Z::GLVector(0.0f, fHeight * 0.5f, 0.0f);
    s->Dimensions = Z::GLVector(3.2f, fHeight, 3.2f);
    s->m_bInverted = bFunnel;
    float fTop = fHeight;
    for (size_t i = 0; i < arrShares.size(); ++i) {
        if (!(arrShares[i] > 0.0f)) continue;
        const float fLow = fTop - arrShares[i] * (fHeight - fBottom);
        s->m_fIntersectCoord1 = fTop - (i == 0 ? 0.0f : fGap * 0.5f);
        s->m_fIntersectCoord2 = fLow + (i + 1 == arrShares.size() ? 0.0f : fGap * 0.5f);
        f(i, *s);
        fTop = fLow;
    }
}

}  // namespace ZARaziRender
