// Render state switching: rendering phases, colours, materials, textures, line styles,
// fixed-function switches, clip planes and transforms. Every change that alters how pending
// batched vertices would be drawn flushes the batch first, except in the NF variants.
#include <ZARazi/GLDevice.h>

#include <ZARazi/GLMaterial.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLUtils.h>
#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"

#include <cmath>

namespace Vevoror::Chart::ZARazi {

// ---- phases ----

void GLDevice::ApplyLighting() {
    // m_bRenderNormals mirrors the normal array switch. SetMaterial, SetMaterialNF and
    // SetColorMaterialNF read it to tell lit drawing from unlit, so it must change together with
    // GL_LIGHTING.
    if (m_bLightsEnabled) {
        gl::EnableClientState(GL_NORMAL_ARRAY);
        gl::Enable(GL_LIGHTING);
        m_bRenderNormals = true;
    } else {
        gl::DisableClientState(GL_NORMAL_ARRAY);
        gl::Disable(GL_LIGHTING);
        m_bRenderNormals = false;
    }
}

// Forgetting the texture and mapper matters as much as the switch: SetTextureNF returns early on
// an unchanged pair, so with stale pointers the next request for the same texture would leave
// texturing off.
void GLDevice::TexturingOff() {
    gl::Disable(GL_TEXTURE_2D);
    m_pCurrentTexture = nullptr;
    m_pTextureMapper = nullptr;
}

// Culling is set in every mode, while blending and lighting belong to normal drawing only.
void GLDevice::ActivatePolygonRendering() {
    gl::Enable(GL_CULL_FACE);
    if (!IsNormalMode()) return;
    gl::Disable(GL_BLEND);
    ApplyLighting();
}

void GLDevice::DeactivatePolygonRendering() { m_pVertexArray->FlushArrays(); }

void GLDevice::ActivateAlphaRendering() {
    if (!IsNormalMode()) {
        gl::Enable(GL_CULL_FACE);
        return;
    }
    gl::Enable(GL_BLEND);
    gl::Enable(GL_CULL_FACE);
    // Translucent faces are still tested against the depth buffer but do not write to it, so they
    // cannot hide what is drawn behind them later.
    gl::DepthMask(GL_FALSE);
    ApplyLighting();
}

void GLDevice::DeactivateAlphaRendering() {
    // The pending faces must go out while depth writes are still off, hence the flush before the
    // mask is restored.
    m_pVertexArray->FlushArrays();
    gl::DepthMask(GL_TRUE);
}

void GLDevice::ActivateLineRendering() {
    if (!IsNormalMode()) {
        if (m_bEnableAntialiasing)
            gl::Enable(GL_LINE_SMOOTH);
        else
            gl::Disable(GL_LINE_SMOOTH);
        return;
    }
    TexturingOff();
    gl::Disable(GL_LIGHTING);
    gl::DisableClientState(GL_NORMAL_ARRAY);
    m_bRenderNormals = false;
    if (m_bEnableAntialiasing) {
        gl::Enable(GL_LINE_SMOOTH);
        gl::Enable(GL_POINT_SMOOTH);
        gl::Enable(GL_BLEND);
        m_bRenderLinesOnTwoStages = true;
    } else {
        gl::Disable(GL_LINE_SMOOTH);
        gl::Disable(GL_POINT_SMOOTH);
        gl::Disable(GL_BLEND);
        m_bRenderLinesOnTwoStages = false;
    }
}

// Both line phases switch line smoothing off when they end: Mesa rasterises the edges of
// polygons drawn with it on (quads, fans, strips) a little differently, and a frame that left
// it on would draw its successor's background and first polygons unlike a fresh device's.
void GLDevice::DeactivateLineRendering() {
    m_pVertexArray->FlushArrays();
    gl::Disable(GL_LINE_SMOOTH);
    gl::Disable(GL_POINT_SMOOTH);
    // ActivateLineRendering touches neither mask. Both are put back to writing here so that line
    // drawing which changed one does not affect the next phase.
    gl::DepthMask(GL_TRUE);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// With depth test and depth writes off, 2D content covers what is already there purely by drawing
// order. Culling is not restored by Deactivate2DRendering; the polygon and alpha phases enable it
// themselves.
void GLDevice::Activate2DRendering() {
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    if (!IsNormalMode()) return;
    gl::DisableClientState(GL_NORMAL_ARRAY);
    gl::Disable(GL_LIGHTING);
    m_bRenderNormals = false;
    m_bRenderLinesOnTwoStages = false;
}

void GLDevice::Deactivate2DRendering() {
    m_pVertexArray->FlushArrays();
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_DEPTH_TEST);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    gl::Disable(GL_BLEND);
}

void GLDevice::Activate2DTexts() {
    if (!IsNormalMode()) return;
    gl::Enable(GL_BLEND);
    gl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void GLDevice::Deactivate2DTexts() {
    // Blending stays on after the texts. The polygon and line phases choose their own setting, and
    // Deactivate2DRendering finally turns it off.
    m_pVertexArray->FlushArrays();
    gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void GLDevice::Activate2DPolygons(bool bEnableBlending) {
    if (!IsNormalMode()) return;
    if (bEnableBlending)
        gl::Enable(GL_BLEND);
    else
        gl::Disable(GL_BLEND);
}

void GLDevice::Deactivate2DPolygons() { m_pVertexArray->FlushArrays(); }

void GLDevice::Activate2DLines(bool bEnableBlending) {
    if (!IsNormalMode()) return;
    TexturingOff();
    // Smoothing puts the edge coverage into alpha, which shows only through blending, so the two
    // go on or off together. A request for blending with antialiasing disabled gets neither.
    if (bEnableBlending && m_bEnableAntialiasing) {
        gl::Enable(GL_BLEND);
        gl::Enable(GL_LINE_SMOOTH);
    } else {
        gl::Disable(GL_BLEND);
        gl::Disable(GL_LINE_SMOOTH);
    }
}

void GLDevice::Activate2DLinesNoAA() {
    if (!IsNormalMode()) return;
    TexturingOff();
    gl::Disable(GL_LINE_SMOOTH);
    gl::Disable(GL_BLEND);
}

void GLDevice::Deactivate2DLines() {
    m_pVertexArray->FlushArrays();
    gl::Disable(GL_LINE_SMOOTH);
}

// ---- colours and materials ----

void GLDevice::SetColor(float r, float g, float b, float a) {
    // Outside normal mode the call is dropped, so a colour SetEventSink chose for selection or
    // mask drawing is not overwritten.
    if (!IsNormalMode()) return;
    m_pVertexArray->FlushArrays();
    gl::Color4f(r, g, b, a);
}

void GLDevice::SetColorNF(float r, float g, float b, float a) {
    if (!IsNormalMode()) return;
    gl::Color4f(r, g, b, a);
}

void GLDevice::SetColorNF(Platform::Color rgbColor) {
    if (!IsNormalMode()) return;
    // Maps the byte channels to 0..1: 255 becomes 1.0 and 51 becomes 0.2.
    const float k = 1.0f / 255.0f;
    gl::Color4f(rgbColor.R * k, rgbColor.G * k, rgbColor.B * k, rgbColor.A * k);
}

namespace {
void LoadMaterial(const GLMaterial& m) {
    gl::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.m_ambient);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.m_diffuse);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.m_specular);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.m_emissive);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_SHININESS, &m.m_shininess);
}
}  // namespace

void GLDevice::SetMaterial(const GLMaterial& material) {
    // Materials count only under lighting. In an unlit phase the call does nothing and the current
    // colour stays.
    if (!IsNormalMode() || !m_bRenderNormals) return;
    m_pVertexArray->FlushArrays();
    LoadMaterial(material);
}

void GLDevice::SetMaterialNF(const GLMaterial& material) {
    if (!IsNormalMode() || !m_bRenderNormals) return;
    LoadMaterial(material);
}

// Unlike SetMaterialNF, this still has an effect in unlit phases: the diffuse part becomes the
// plain colour.
void GLDevice::SetColorMaterialNF(const GLMaterial& material) {
    if (!IsNormalMode()) return;
    if (m_bRenderNormals)
        LoadMaterial(material);
    else
        gl::Color4fv(material.m_diffuse);
}

// ---- textures ----

void GLDevice::SetTexture(GLTexture* pTexture, GLTextureMapper* pTextureMapper) {
    if (!IsNormalMode()) {
        m_pCurrentTexture = nullptr;
        m_pTextureMapper = nullptr;
        return;
    }
    // An unchanged pair returns before the flush, so repeated calls do not split the batch. The
    // comparison is by address: a texture altered in place is not activated again until the pair
    // changes or is cleared.
    if (pTexture == m_pCurrentTexture && pTextureMapper == m_pTextureMapper) return;
    m_pVertexArray->FlushArrays();
    SetTextureNF(pTexture, pTextureMapper);
}

void GLDevice::SetTextureNF(GLTexture* pTexture, GLTextureMapper* pTextureMapper) {
    if (!IsNormalMode()) {
        m_pCurrentTexture = nullptr;
        m_pTextureMapper = nullptr;
        return;
    }
    if (pTexture == m_pCurrentTexture && pTextureMapper == m_pTextureMapper) return;
    m_pCurrentTexture = pTexture;
    m_pTextureMapper = pTextureMapper;
    if (pTexture) {
        pTexture->Activate();
        // Texture coordinates are generated only with a mapper. Both branches are needed because
        // the switches keep the setting of the previous texture.
        if (pTextureMapper) {
            gl::Enable(GL_TEXTURE_GEN_S);
            gl::Enable(GL_TEXTURE_GEN_T);
        } else {
            gl::Disable(GL_TEXTURE_GEN_S);
            gl::Disable(GL_TEXTURE_GEN_T);
        }
    } else {
        gl::Disable(GL_TEXTURE_2D);
    }
}

// ---- lines ----

void GLDevice::SetLineProperties(float fWidth, int32_t nPattern, int32_t nFactor) {
    m_pVertexArray->FlushArrays();
    SetLinePropertiesNF(fWidth, nPattern, nFactor);
}

void GLDevice::SetLinePropertiesNF(float fWidth, int32_t nPattern, int32_t nFactor) {
    gl::LineWidth(fWidth);
    const auto pattern = static_cast<GLushort>(nPattern & 0xFFFF);
    m_bLineStippled = pattern != 0xFFFF;
    if (pattern == 0xFFFF) {
        gl::Disable(GL_LINE_STIPPLE);
    } else {
        gl::Enable(GL_LINE_STIPPLE);
        gl::LineStipple(nFactor, pattern);
    }
}

// ---- switches ----

void GLDevice::EnablePolygonOffset() { gl::Enable(GL_POLYGON_OFFSET_FILL); }
// These switches act at once and do not flush, so vertices still in the batch are drawn with the
// new setting.
void GLDevice::DisablePolygonOffset() { gl::Disable(GL_POLYGON_OFFSET_FILL); }
void GLDevice::PolygonOffset(float fFactor, float fUnits) { gl::PolygonOffset(fFactor, fUnits); }
void GLDevice::EnableCulling() { gl::Enable(GL_CULL_FACE); }
void GLDevice::DisableCulling() { gl::Disable(GL_CULL_FACE); }
void GLDevice::EnableDepthTest() { gl::Enable(GL_DEPTH_TEST); }
void GLDevice::DisableDepthTest() { gl::Disable(GL_DEPTH_TEST); }

// Returns whether culling was on; the caller hands that value to DisableTwoSidedRendering, which
// otherwise leaves culling off.
bool GLDevice::EnableTwoSidedRendering() {
    const bool bCulling = gl::IsEnabled(GL_CULL_FACE) == GL_TRUE;
    gl::Disable(GL_CULL_FACE);
    gl::LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    return bCulling;
}

void GLDevice::DisableTwoSidedRendering(bool bEnableCulling) {
    gl::LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    if (bEnableCulling) gl::Enable(GL_CULL_FACE);
}

void GLDevice::EnableColorMaterial() { gl::Enable(GL_COLOR_MATERIAL); }
void GLDevice::DisableColorMaterial() { gl::Disable(GL_COLOR_MATERIAL); }
void GLDevice::EnableNormalizing() { gl::Enable(GL_NORMALIZE); }
void GLDevice::DisableNormalizing() { gl::Disable(GL_NORMALIZE); }

void GLDevice::UsePixelRowsDown() {
    // The surface shifts the viewport to the portion (and corrects it where OpenGL's viewport
    // limits need it).
    GLRenderSurface* surface = GetRenderSurface();
    const Platform::Size s = surface->GetSurfaceDimensions();
    surface->SetViewport(0, 0, s.Width, s.Height);
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    surface->ApplyViewportCorrection();
    gl::Ortho(0, s.Width, s.Height, 0, -1, 1);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
}

void GLDevice::EnableClipPlane(int32_t nClipPlane, const GLVector& vecPoint, const GLVector& vecNormal) {
    const GLenum plane = GLenum(GL_CLIP_PLANE0 + nClipPlane);
    // Keeps the side the normal points to. Point (0,2,0) with normal (0,1,0) gives (0,1,0,-2): y =
    // 3 yields 1 and stays, y = 1 yields -1 and is cut. OpenGL applies the modelview matrix
    // current at this call, so later transforms do not move the plane.
    const GLdouble equation[4] = {vecNormal.x, vecNormal.y, vecNormal.z, -double(vecNormal.DotProduct(vecPoint))};
    gl::Enable(plane);
    gl::ClipPlane(plane, equation);
}

void GLDevice::DisableClipPlane(int32_t nClipPlane) { gl::Disable(GLenum(GL_CLIP_PLANE0 + nClipPlane)); }

// ---- transforms ----

void GLDevice::BeginTransform() {
    // Batched vertices take the matrix in force when they are drawn, so earlier ones must leave
    // before it changes.
    m_pVertexArray->FlushArrays();
    gl::PushMatrix();
}
void GLDevice::BeginTransformNF() { gl::PushMatrix(); }
void GLDevice::EndTransform() {
    // Vertices added since BeginTransform still need its matrix, so they are drawn before the pop.
    // Each push needs its matching pop.
    m_pVertexArray->FlushArrays();
    gl::PopMatrix();
}
void GLDevice::EndTransformNF() { gl::PopMatrix(); }
void GLDevice::SetRotation(float fAngle, float x, float y, float z) { gl::Rotatef(fAngle, x, y, z); }
void GLDevice::SetTranslation(float x, float y, float z) { gl::Translatef(x, y, z); }
void GLDevice::SetScale(float x, float y, float z) { gl::Scalef(x, y, z); }

// Moves the origin to the midpoint of v1 and v2 and turns the y axis to point from v1 to v2,
// without scaling to their distance. It multiplies the current matrix, so the caller brackets it
// with BeginTransform and EndTransform to undo it.
void GLDevice::TwoPointTransform(const GLVector& v1, const GLVector& v2) {
    const float dx = v2.x - v1.x, dy = v2.y - v1.y, dz = v2.z - v1.z;
    const float mx = v1.x + dx * 0.5f, my = v1.y + dy * 0.5f, mz = v1.z + dz * 0.5f;
    const float yaw = GLUtils::Rad2Degree(float(std::atan2(double(dx), double(dz))));
    const float h = float(std::sqrt(double(dz * dz + dx * dx)));
    // The tilt away from +y, from 0 (straight up) to 180 degrees (straight down). For (0,0,0) to
    // (4,0,0), yaw and pitch are both 90 and the midpoint is (2,0,0). Coincident points give 0 for
    // both angles, leaving just the translation.
    const float pitch = GLUtils::Rad2Degree(float(std::atan2(double(h), double(dy))));
    // The call order is the reverse of the effect on a vertex: it is tilted about x, then turned
    // about y, then moved to the midpoint.
    gl::Translatef(mx, my, mz);
    gl::Rotatef(yaw, 0.0f, 1.0f, 0.0f);
    gl::Rotatef(pitch, 1.0f, 0.0f, 0.0f);
}

}  // namespace Vevoror::Chart::ZARazi
