// The three backgrounds: clearing with a colour, the gradient fans over the 3 × 3 grid and
// the textured quad.
#include <ZARazi/GLBackground.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLFlatPolygons.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/GLTexture.h>

#include "device/GLCalls.h"

#include <iterator>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

namespace {

constexpr float cDepth = 0.5f;
constexpr GLbitfield cColorAndDepth = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;

GLInternalColor ToFloats(Color c) {
    constexpr float f = 1.0f / 255.0f;
    return GLInternalColor(c.R * f, c.G * f, c.B * f, 1.0f);
}

// Per channel, as floats; the alpha of the background colours is not used.
GLInternalColor Average(const GLInternalColor& a, const GLInternalColor& b) {
    return GLInternalColor((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, (a.a + b.a) / 2);
}

Size SurfaceSize(const GLDevice* pDevice) {
    const GLRenderSurface* pSurface = pDevice->GetRenderSurface();
    return pSurface ? pSurface->GetSurfaceDimensions() : Size();
}

// Turns face culling off for the lifetime of the object and back on when it was on: the
// background's fans wind clockwise in the surface's downward pixel rows, and a frame that
// ends with culling on (every polygon phase turns it on) must not cull the next background.
class CullingOff {
public:
    CullingOff() : m_bWasOn(gl::IsEnabled(GL_CULL_FACE) == GL_TRUE) {
        if (m_bWasOn) gl::Disable(GL_CULL_FACE);
    }
    ~CullingOff() {
        if (m_bWasOn) gl::Enable(GL_CULL_FACE);
    }
    CullingOff(const CullingOff&) = delete;
    CullingOff& operator=(const CullingOff&) = delete;

private:
    bool m_bWasOn;
};

// What the gradient and texture kinds switch off before they draw, and back on after.
void BeginOverlay() {
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_LIGHTING);
}

void EndOverlay() {
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_DEPTH_TEST);
}

}  // namespace

// ---- GLBackground ----

bool GLBackground::RenderForSelection() {
    if (m_pDevice->GetRenderMode() == rmImage) return false;
    // The host registered the background's sink with SetEventSinkBackground, which set the
    // clear colour to the background's code: clearing is all that is left to do.
    gl::Clear(cColorAndDepth);
    return true;
}

// ---- GLBackgroundColor ----

GLBackgroundColor::GLBackgroundColor(GLDevice* pDevice, Color rgbColor) : GLBackground(pDevice) { SetColor(rgbColor); }

void GLBackgroundColor::SetColor(Color rgbColor) {
    const GLInternalColor c = ToFloats(rgbColor);
    m_fRed = c.r;
    m_fGreen = c.g;
    m_fBlue = c.b;
    m_fAlpha = 1.0f;
}

void GLBackgroundColor::Render() {
    if (RenderForSelection()) return;
    gl::ClearColor(m_fRed, m_fGreen, m_fBlue, m_fAlpha);
    gl::Clear(cColorAndDepth);
}

// ---- GLBackgroundTexture ----

GLBackgroundTexture::GLBackgroundTexture(GLDevice* pDevice, GLTexture* pTexture, GLTextureMapper* pTextureMapper)
    : GLBackground(pDevice), m_pTexture(pTexture), m_pTextureMapper(pTextureMapper) {
    if (m_pTexture) m_pTexture->AddRef();
}

GLBackgroundTexture::~GLBackgroundTexture() { GLBackgroundTexture::Dispose(); }

void GLBackgroundTexture::Dispose() {
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
}

void GLBackgroundTexture::Render() {
    if (RenderForSelection()) return;
    BeginOverlay();
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::DepthMask(GL_FALSE);
    m_pDevice->SetTexture(m_pTexture, m_pTextureMapper);
    gl::Color3f(1.0f, 1.0f, 1.0f);
    const Size s = SurfaceSize(m_pDevice);
    const float W = float(s.Width), H = float(s.Height);
    GLQuad& quad = *m_pDevice->Quad;
    quad.v1 = GLVector(-1.0f, -1.0f, cDepth);
    quad.v2 = GLVector(-1.0f, H + 1.0f, cDepth);
    quad.v3 = GLVector(W + 1.0f, H + 1.0f, cDepth);
    quad.v4 = GLVector(W + 1.0f, -1.0f, cDepth);
    // The picture's origin is the quad's top-left corner v1; its width runs along the top edge
    // and its height down the left edge, so it shows upright.
    if (GLTexture* pCurrent = m_pDevice->GetCurrentTexture()) pCurrent->SetTextureGenerationPlanes(quad.v2, quad.v1, quad.v3);
    quad.Render();
    EndOverlay();
}

// ---- GLBackgroundGradient ----

GLBackgroundGradient::GLBackgroundGradient(GLDevice* pDevice, const GLGradientDescription& GradientDescription)
    : GLBackground(pDevice),
      m_GradientDescription(GradientDescription),
      m_arrColors(std::make_unique<GLInternalColor[]>(cGridSize)),
      m_arrCenterColors(std::make_unique<GLInternalColor[]>(cCellCount)) {
    InitObjectShift();
    InitGradientColors();
}

void GLBackgroundGradient::Dispose() { Clear(); }

void GLBackgroundGradient::Clear() {
    m_arrColors.reset();
    m_arrCenterColors.reset();
}

void GLBackgroundGradient::InitGradientPoints() {
    const Size s = SurfaceSize(m_pDevice);
    const float W = float(s.Width), H = float(s.Height);
    const float arrX[3] = {0.0f, W / 2, W}, arrY[3] = {0.0f, H / 2, H};
    for (int32_t i = 0; i < cGridSize; ++i) m_arrPoints[size_t(i)] = PointF(arrX[i % 3], arrY[i / 3]);
}

void GLBackgroundGradient::InitObjectShift() {
    std::array<int32_t, cCellCount> arrShift{0, 0, 0, 0};
    const GradientVariant nVariant = m_GradientDescription.m_nVariant;
    switch (m_GradientDescription.m_nStyle) {
    case GradientStyle::DiagonalDown: arrShift = {1, 1, 1, 1}; break;
    case GradientStyle::FromCorner:
        if (nVariant == GradientVariant::Variant1 || nVariant == GradientVariant::Variant4) arrShift = {1, 1, 1, 1};
        break;
    // Every cell averages its outer corner with the grid's centre.
    case GradientStyle::FromCenter: arrShift = {1, 0, 0, 1}; break;
    default: break;
    }
    m_arrObjectShift = arrShift;
}

void GLBackgroundGradient::InitGradientColors() {
    const GLInternalColor C1 = ToFloats(m_GradientDescription.m_rgbColor1);
    const GLInternalColor C2 = ToFloats(m_GradientDescription.m_rgbColor2);
    const GLInternalColor M = Average(C1, C2), Q1 = Average(M, C1), Q2 = Average(M, C2);
    const GradientVariant nVariant = m_GradientDescription.m_nVariant;
    const int32_t nVariantIndex = int32_t(nVariant);
    if (nVariantIndex < 0 || nVariantIndex > 3) return;
    GLInternalColor* c = m_arrColors.get();
    // The three bands of the banded styles, per variant: start, middle, end.
    const GLInternalColor arrBands[4][3] = {{C1, M, C2}, {C2, M, C1}, {C1, C2, C1}, {C2, C1, C2}};
    // The five diagonal bands of the diagonal styles, from the first corner to the last.
    const GLInternalColor arrDiagonal[4][5] = {
        {C1, Q1, M, Q2, C2}, {C2, Q2, M, Q1, C1}, {C1, M, C2, M, C1}, {C2, M, C1, M, C2}};
    const auto* pBands = arrBands[nVariantIndex];
    const auto* pDiagonal = arrDiagonal[nVariantIndex];
    switch (m_GradientDescription.m_nStyle) {
    case GradientStyle::Horizontal:
        for (int32_t i = 0; i < cGridSize; ++i) c[i] = pBands[i / 3];
        break;
    case GradientStyle::Vertical:
        for (int32_t i = 0; i < cGridSize; ++i) c[i] = pBands[i % 3];
        break;
    case GradientStyle::DiagonalUp:
        // Band x + y from the top-left corner.
        for (int32_t i = 0; i < cGridSize; ++i) c[i] = pDiagonal[i % 3 + i / 3];
        break;
    case GradientStyle::DiagonalDown:
        // Band (2 - x) + y from the top-right corner.
        for (int32_t i = 0; i < cGridSize; ++i) c[i] = pDiagonal[2 - i % 3 + i / 3];
        break;
    case GradientStyle::FromCorner: {
        // The corner in C1, its three neighbours in M, the other five in C2.
        static constexpr int32_t arrCorner[4] = {0, 2, 6, 8};
        const int32_t nCorner = arrCorner[nVariantIndex];
        for (int32_t i = 0; i < cGridSize; ++i) {
            const int32_t dx = i % 3 - nCorner % 3, dy = i / 3 - nCorner / 3;
            const bool bNeighbour = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
            c[i] = i == nCorner ? C1 : (bNeighbour ? M : C2);
        }
        break;
    }
    case GradientStyle::FromCenter: {
        // Variant1 and Variant2: one colour at the centre and the other on the border. Variant3
        // and Variant4 run out and back like the painted texture: the first colour at the centre
        // and on the border, the second on the square ring half-way out, which runs through the
        // cell centres (Render adds the ring's other points to the fans).
        const bool bFirstAtCenter = nVariant == GradientVariant::Variant1 || nVariant == GradientVariant::Variant3;
        const GLInternalColor A = bFirstAtCenter ? C1 : C2, B = bFirstAtCenter ? C2 : C1;
        const bool bOutAndBack = HasRing();
        for (int32_t i = 0; i < cGridSize; ++i) c[i] = (i == cGridCenter || bOutAndBack) ? A : B;
        if (bOutAndBack) {
            for (int32_t k = 0; k < cCellCount; ++k) m_arrCenterColors[size_t(k)] = B;
            return;
        }
        break;
    }
    default: return;
    }
    for (int32_t k = 0; k < cCellCount; ++k) {
        const int32_t* arrIndex = c_arrIndices[k];
        m_arrCenterColors[size_t(k)] = m_arrObjectShift[size_t(k)] ? Average(c[arrIndex[1]], c[arrIndex[3]])
                                                                   : Average(c[arrIndex[0]], c[arrIndex[2]]);
    }
}

bool GLBackgroundGradient::HasRing() const {
    const GradientVariant nVariant = m_GradientDescription.m_nVariant;
    return m_GradientDescription.m_nStyle == GradientStyle::FromCenter &&
           (nVariant == GradientVariant::Variant3 || nVariant == GradientVariant::Variant4);
}

void GLBackgroundGradient::Render() {
    if (!m_arrColors) return;
    if (RenderForSelection()) return;
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    BeginOverlay();
    gl::DepthMask(GL_FALSE);
    InitGradientPoints();
    m_pDevice->SetTexture(nullptr, nullptr);
    {
        const CullingOff culling;
        const auto vertex = [this](int32_t i) {
            m_arrColors[size_t(i)].Apply3f();
            gl::Vertex3f(m_arrPoints[size_t(i)].X, m_arrPoints[size_t(i)].Y, cDepth);
        };
        const bool bRing = HasRing();
        for (int32_t k = 0; k < cCellCount; ++k) {
            const int32_t* arrIndex = c_arrIndices[k];
            const GLInternalColor& rCenterColor = m_arrCenterColors[size_t(k)];
            const auto midpoint = [&](int32_t i, int32_t j) {
                const PointF& p = m_arrPoints[size_t(i)];
                const PointF& q = m_arrPoints[size_t(j)];
                rCenterColor.Apply3f();
                gl::Vertex3f((p.X + q.X) / 2, (p.Y + q.Y) / 2, cDepth);
            };
            const int32_t arrFan[5] = {arrIndex[0], arrIndex[3], arrIndex[2], arrIndex[1], arrIndex[0]};
            gl::Begin(GL_TRIANGLE_FAN);
            midpoint(arrIndex[0], arrIndex[2]);
            vertex(arrFan[0]);
            for (size_t j = 1; j < std::size(arrFan); ++j) {
                // The ring runs through the cell centre and the midpoints of the two cell edges
                // that meet at the grid centre; with those midpoints in the fan the ring is drawn
                // whole, not as a blob at the cell centre.
                if (bRing && (arrFan[j - 1] == cGridCenter || arrFan[j] == cGridCenter)) midpoint(arrFan[j - 1], arrFan[j]);
                vertex(arrFan[j]);
            }
            gl::End();
        }
    }
    EndOverlay();
}

}  // namespace Vevoror::Chart::ZARazi
