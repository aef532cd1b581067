// The base of the sample charts.
#include "charts/frame/ChartScene.h"

#include <algorithm>
#include <cmath>

#include <ZARazi/GLFlatPolygons.h>
#include <ZARazi/GLFontCollection.h>
#include <ZARazi/GLLines.h>
#include <ZARazi/Platform/Font.h>

namespace ZARaziRender {

TwoLights::TwoLights() {
    SetEnableLighting(true);
    SetGlobalAmbientLightInternal(P::Color::FromArgb(60, 60, 60));
    m_Key.SetDirectionalSourceInternal(true);
    m_Key.SetPositionXYZ(-0.4f, 0.8f, 0.6f);
    m_Key.SetAmbientInternal(P::Color::FromArgb(0, 0, 0));
    m_Key.SetDiffuseInternal(P::Color::FromArgb(235, 235, 235));
    m_Key.SetSpecularInternal(P::Color::FromArgb(120, 120, 120));
    m_Fill.SetDirectionalSourceInternal(true);
    m_Fill.SetPositionXYZ(0.8f, 0.1f, 0.3f);
    m_Fill.SetAmbientInternal(P::Color::FromArgb(0, 0, 0));
    m_Fill.SetDiffuseInternal(P::Color::FromArgb(70, 70, 80));
    m_Fill.SetSpecularInternal(P::Color::FromArgb(0, 0, 0));
}

void TwoLights::WithViewer() {
    // The key light from the viewer's upper left, a fill light from the right front: every side
    // that faces the viewer gets one or both.
    m_Key.SetPositionXYZ(-0.5f, 0.7f, 0.5f);
    m_Fill.SetPositionXYZ(0.6f, -0.1f, 0.8f);
    m_Fill.SetDiffuseInternal(P::Color::FromArgb(130, 130, 140));
}

void TwoLights::ForPixelSpace() {
    m_Key.SetPositionXYZ(-0.4f, -0.8f, -0.6f);
    m_Fill.SetPositionXYZ(0.8f, -0.1f, -0.3f);
}

Z::GLMaterial SolidMaterial(float r, float g, float b, float alpha) {
    Z::GLMaterial m;
    m.SetAmbientDiffuse(r, g, b, alpha);
    m.SetSpecular(0.35f, 0.35f, 0.35f, 1.0f);
    m.SetShininess(24.0f);
    return m;
}

ChartScene::ChartScene(Z::GLProjectionType projection, float rotation, float elevation, const CameraOptions& options)
    : m_Overlay(*this, options.font) {
    m_Camera.CreateNonSerializedObjects();
    m_Camera.SetDevice(this);
    m_Camera.SetSceneDimensionsCallback(this);
    m_Camera.SetProjection(options.projection.value_or(projection));
    // A chart seen in viewport pixels is drawn flat, facing the viewer: it is not turned
    // unless the command line asks.
    const bool bPixels = m_Camera.GetProjection() == Z::GLProjectionType::OrthogonalViewport;
    m_Camera.SetRotation(options.rotation.value_or(bPixels ? 0.0f : rotation));
    m_Camera.SetElevation(options.elevation.value_or(bPixels ? 0.0f : elevation));
    if (options.zoom) m_Camera.SetZoom(*options.zoom);
    if (m_Camera.GetProjection() == Z::GLProjectionType::Orthogonal) {
        // Oblique depth: every unit towards the back moves the picture up and to the right.
        m_Camera.SetXDepth(0.35f);
        m_Camera.SetYDepth(0.35f);
    }
    if (m_Camera.GetProjection() == Z::GLProjectionType::OrthogonalViewport) m_Lights.ForPixelSpace();
    m_Lights.SetDevice(this);
    m_BackgroundSetting.color = P::Color::FromArgb(247, 247, 250);
    if (options.background) m_BackgroundSetting = *options.background;
}

void ChartScene::Dispose() {
    if (m_pBackground) m_pBackground->Dispose();
    m_pBackground.reset();
    ReleaseTextures();
    Z::GLDevice::Dispose();
}

ChartScene::~ChartScene() { ReleaseTextures(); }

void ChartScene::FitWithMargin(float fMargin) {
    m_Camera.SetFitStrategy(Z::MarginFitStrategy::Fit);
    m_Camera.SetPerspectiveAngle(30.0f);
    m_Camera.SetLeftMargin(fMargin);
    m_Camera.SetRightMargin(100.0f - fMargin);
    m_Camera.SetTopMargin(fMargin);
    m_Camera.SetBottomMargin(100.0f - fMargin);
}

Z::GLTexture* ChartScene::HoldTexture(Z::GLTexture* pTexture) {
    if (!pTexture) return nullptr;
    pTexture->AddRef();
    m_arrHeldTextures.push_back(pTexture);
    return pTexture;
}

void ChartScene::ReleaseTextures() {
    // The textures belong to the device's cache, which frees them when the device is disposed.
    for (Z::GLTexture* pTexture : m_arrHeldTextures) pTexture->Release();
    m_arrHeldTextures.clear();
}

void ChartScene::OnRender() {
    RenderScene();
    if (!m_HostOverlay || !IsImageRendering()) return;
    m_Overlay.Begin();
    m_HostOverlay(m_Overlay);
    m_Overlay.End();
}

void ChartScene::BeginFrame() {
    // In selection and mask renderings the background's code is the clear colour.
    if (!IsImageRendering()) SetEventSinkBackground(&m_Background);
    if (!m_pBackground) m_pBackground = MakeBackground(*this, m_BackgroundSetting, m_BackgroundMapper);
    UsePixelRowsDown();
    m_pBackground->Render();
    // A texture background leaves its texture current; the scene starts untextured.
    SetTexture(nullptr, nullptr);
    // Lights that go with the viewer are placed before the camera turns the scene: they light
    // whatever side of it faces the viewer.
    if (m_bLightsWithViewer) m_Lights.Activate();
    m_Camera.Activate();
    if (!m_bLightsWithViewer) m_Lights.Activate();
}

std::string DataTooltip(const ChartLabels& labels, int s, int c, float value) {
    std::string text = size_t(s) < labels.series.size() ? labels.series[size_t(s)] : "Series " + std::to_string(s + 1);
    if (size_t(c) < labels.categories.size()) text += ", " + labels.categories[size_t(c)];
    char number[32];
    std::snprintf(number, sizeof number, ": %.1f", double(value));
    return text + number;
}

P::Color SwatchColor(const Z::GLMaterial& material) {
    const auto byte = [](float f) { return uint8_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return P::Color::FromArgb(byte(material.m_diffuse[0]), byte(material.m_diffuse[1]), byte(material.m_diffuse[2]));
}

void ChartOverlay::Begin() {
    const P::Size s = m_Device.GetRenderSurface()->GetSurfaceDimensions();
    // Labels grow and shrink with the picture (full size at 1024 × 768), within limits that
    // keep them readable; the device rebuilds its fonts when the scale changes.
    m_Device.SetScale2DObjects(std::clamp(std::min(float(s.Width) / 1024.0f, float(s.Height) / 768.0f), 0.5f, 2.0f));
    m_Device.UsePixelRowsDown();
    m_Device.Activate2DRendering();
}

void ChartOverlay::End() { m_Device.Deactivate2DRendering(); }

Z::GL2DFont* ChartOverlay::Font(float size, bool bold) {
    Z::GL2DFont*& pFont = m_mapFonts[{size, bold}];
    if (!pFont) {
        pFont = m_Device.GetFontCollection()->Request2DFont(
            P::Font(m_sFamily, size, bold ? P::FontStyle::Bold : P::FontStyle::Regular), false);
        // Held for the chart's life; the device's collection releases it.
        pFont->AddRef();
    }
    return pFont;
}

void ChartOverlay::Text(Z::GL2DFont* font, float x, float y, const std::string& text, Z::HorizontalAlign h,
                        Z::VerticalAlign v, P::Color color, int orientation) {
    m_Device.Activate2DTexts();
    m_Device.SetColorNF(color);
    if (orientation == 0) {
        font->DrawStringAlign(x, y, 0.0f, text, h, v, 0);
    } else {
        // Turned about the point: with y down, a counter-clockwise turn on the picture is a
        // negative angle about z.
        m_Device.BeginTransform();
        m_Device.SetTranslation(std::floor(x + 0.5f), std::floor(y + 0.5f), 0.0f);
        m_Device.SetRotation(-float(orientation), 0.0f, 0.0f, 1.0f);
        font->DrawStringAlign(0.0f, 0.0f, 0.0f, text, h, v, orientation);
        m_Device.EndTransform();
    }
    m_Device.Deactivate2DTexts();
}

void ChartOverlay::Box(float x, float y, float w, float h, P::Color fill, P::Color outline) {
    m_Device.SetTexture(nullptr, nullptr);
    m_Device.Activate2DPolygons(false);
    m_Device.SetColorNF(fill);
    Z::GLQuad& q = *m_Device.Quad;
    q.v1 = Z::GLVector(x, y + h, 0.0f);
    q.v2 = Z::GLVector(x + w, y + h, 0.0f);
    q.v3 = Z::GLVector(x + w, y, 0.0f);
    q.v4 = Z::GLVector(x, y, 0.0f);
    q.Render();
    m_Device.Deactivate2DPolygons();
    // Each side runs from its corner's pixel to the next corner's, its ends a quarter pixel
    // before the pixel centres: an end exactly on a centre is drawn or not by rounding, which
    // differs between a picture rendered whole and in portions.
    const float l = x + 0.5f, t = y + 0.5f, r = x + w - 0.5f, b = y + h - 0.5f, e = 0.25f;
    Lines({{{l - e, t}, {r - e, t}}, {{r, t - e}, {r, b - e}}, {{r + e, b}, {l + e, b}}, {{l, b + e}, {l, t + e}}}, outline);
}

void ChartOverlay::Lines(const std::vector<std::pair<P::PointF, P::PointF>>& lines, P::Color color) {
    m_Device.Activate2DLinesNoAA();
    m_Device.SetLineProperties(1.0f, 0xFFFF, 1);
    m_Device.SetColorNF(color);
    for (const auto& [a, b] : lines) m_Device.LineArray->AddLine(a.X, a.Y, 0.0f, b.X, b.Y, 0.0f);
    m_Device.LineArray->RenderBorder();
    m_Device.Deactivate2DLines();
}

void ChartOverlay::Title(const std::string& title) {
    if (title.empty()) return;
    const P::Size s = m_Device.GetRenderSurface()->GetSurfaceDimensions();
    Text(Font(18.0f, true), std::floor(s.Width * 0.5f), std::floor(10.0f * m_Device.GetScale2DObjects()), title, Z::HorizontalAlign::Center,
         Z::VerticalAlign::Top, m_Inks.title);
}

float ChartOverlay::Legend(const std::vector<std::string>& names, const std::vector<P::Color>& colors) {
    const P::Size s = m_Device.GetRenderSurface()->GetSurfaceDimensions();
    if (names.empty()) return float(s.Width);
    Z::GL2DFont* pFont = Font(12.0f);
    float fWidest = 0.0f;
    for (const std::string& n : names) fWidest = std::max(fWidest, pFont->MeasureString(n).Width);
    // Gaps and swatches follow the labels' scale.
    const float k = m_Device.GetScale2DObjects(), fGap = std::floor(6.0f * k);
    const float fRow = float(pFont->GetHeight()) + fGap, fSwatch = std::floor(12.0f * k), fPad = std::floor(8.0f * k);
    const float fWidth = fPad + fSwatch + fGap + fWidest + fPad, fHeight = fPad * 2 + fRow * float(names.size()) - fGap;
    const float x = std::floor(float(s.Width) - fWidth - 12.0f * k), y = std::floor(44.0f * k);
    Box(x, y, fWidth, fHeight, P::Color::FromArgb(255, 255, 255), P::Color::FromArgb(180, 182, 190));
    for (size_t i = 0; i < names.size(); ++i) {
        const float top = y + fPad + fRow * float(i);
        const float mid = std::floor(top + 0.5f * (fRow - fGap));
        Box(x + fPad, mid - fSwatch * 0.5f, fSwatch, fSwatch, i < colors.size() ? colors[i] : P::Color::FromArgb(0, 0, 0),
            P::Color::FromArgb(70, 70, 80));
        Text(pFont, x + fPad + fSwatch + fGap, mid, names[i], Z::HorizontalAlign::Left, Z::VerticalAlign::Center,
             P::Color::FromArgb(40, 42, 48));
    }
    return x;
}

void ChartScene::DrawTitleAndLegend(const ChartLabels& labels) {
    if (!IsImageRendering()) return;
    m_Overlay.Begin();
    m_Overlay.Title(labels.title);
    m_Overlay.Legend(labels.series, labels.seriesColors);
    m_Overlay.End();
}

}  // namespace ZARaziRender
