// The base of the sample charts.
#include "ChartScene.h"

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

ChartScene::ChartScene(Z::GLProjectionType projection, float rotation, float elevation, const CameraOptions& options) {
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
    m_BackgroundSpec.color = P::Color::FromArgb(247, 247, 250);
    if (options.background) m_BackgroundSpec = *options.background;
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

void ChartScene::BeginFrame() {
    if (!m_pBackground) m_pBackground = MakeBackground(*this, m_BackgroundSpec, m_BackgroundMapper);
    UsePixelRowsDown(*this);
    m_pBackground->Render();
    // A texture background leaves its texture current; the scene starts untextured.
    SetTexture(nullptr, nullptr);
    m_Camera.Activate();
    m_Lights.Activate();
}

}  // namespace ZARaziRender
