// Texture coordinate generation: the s and t planes that lay a texture's picture on a face,
// per generation mode and map layout.
#include <ZARazi/GLTexture.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLTextureMapper.h>

#include "device/GLCalls.h"

#include <cmath>

namespace Vevoror::Chart::ZARazi {

static_assert(GLTextureMapper::cGLEyeLinear == GL_EYE_LINEAR);
static_assert(GLTextureMapper::cGLObjectLinear == GL_OBJECT_LINEAR);
static_assert(GLTextureMapper::cGLSphereMap == GL_SPHERE_MAP);

namespace {

// Stands in when a texture is made current without a mapper.
const GLTextureMapper g_DefaultMapper;

const GLTextureMapper& MapperOf(const GLDevice* pDevice) {
    return pDevice && pDevice->m_pTextureMapper ? *pDevice->m_pTextureMapper : g_DefaultMapper;
}

// The stored mode, with a value outside the three read as object linear.
GLint GenerationMode(const GLTextureMapper& mapper) {
    switch (mapper.GetTextureMode()) {
    case TextureMode::EyeLinear: return GL_EYE_LINEAR;
    case TextureMode::SphereMap: return GL_SPHERE_MAP;
    default: return GL_OBJECT_LINEAR;
    }
}

// 1 / f, or 0 for a zero scale, which would otherwise put infinities into the planes.
float Reciprocal(float f) { return f == 0.0f ? 0.0f : 1.0f / f; }

GLInternalVector Vector(float x, float y, float z) {
    GLInternalVector v;
    v.SetXYZ(x, y, z);
    return v;
}

GLVector Public(const GLInternalVector& v) { return GLVector(v.x, v.y, v.z); }

}  // namespace

void GLTexture::SetTextureGenerationPlanes(const GLVector& v1, const GLVector& v2, const GLVector& v3) {
    GLInternalVector i1, i2, i3;
    i1.InitFromVector(v1);
    i2.InitFromVector(v2);
    i3.InitFromVector(v3);
    SetTextureGenerationPlanes(i1, i2, i3);
}

void GLTexture::SetTextureGenerationPlanes(const GLInternalVector& v1, const GLInternalVector& v2,
                                           const GLInternalVector& v3) {
    const GLTextureMapper& mapper = MapperOf(m_pDevice);
    const GLint nMode = GenerationMode(mapper);
    GLInternalVector vecS = v3 - v1;
    GLInternalVector vecT = v1 - v2;
    GLInternalVector vecP = v2;
    GLint nWrap = GL_REPEAT;
    if (nMode == GL_OBJECT_LINEAR) {
        GLInternalVector vecCenter;
        GenerateSandTVectors(vecS, vecT, vecP, vecCenter);
        nWrap = mapper.TextureMapLayout == MapLayout::Tiled ? GL_REPEAT : GL_CLAMP;
    } else {
        // Eye-linear and sphere-map coordinates do not depend on the face.
        vecS = Vector(Reciprocal(mapper.XTextureScale), 0.0f, 0.0f);
        vecT = Vector(0.0f, Reciprocal(mapper.YTextureScale), 0.0f);
        vecP.SetZero();
    }
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, nWrap);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, nWrap);
    GLPlane plS, plT;
    plS.DefinePlane(Public(vecS), Public(vecP));
    plT.DefinePlane(Public(vecT), Public(vecP));
    SetSandTGenerationPlanes(plS, plT);
}

void GLTexture::GenerateSandTVectors(GLInternalVector& vecNormal1, GLInternalVector& vecNormal2,
                                     GLInternalVector& vecCenterPoint, GLInternalVector& vecRotationPoint) {
    const GLTextureMapper& mapper = MapperOf(m_pDevice);
    const float fXScale = mapper.XTextureScale;
    const float fYScale = mapper.YTextureScale;
    const float fRatio = m_pDevice ? m_pDevice->GetCoordinatesRatio() : 1.0f;
    // A texture without a picture (never built, or disposed) counts as a square picture.
    const bool bHasPicture = m_nOriginalWidth > 0 && m_nOriginalHeight > 0;
    const float fWidth = bHasPicture ? float(m_nOriginalWidth) : 1.0f;
    const float fHeight = bHasPicture ? float(m_nOriginalHeight) : 1.0f;
    GLInternalVector& vecS = vecNormal1;
    GLInternalVector& vecT = vecNormal2;
    GLInternalVector& vecP = vecCenterPoint;

    // The picture area grows by one source pixel on every side, so that the one-texel frame of
    // a bordered texture lies just outside the face.
    if (m_bHasBorder && bHasPicture) {
        const GLInternalVector vecDS = vecS / fWidth;
        const GLInternalVector vecDT = vecT / fHeight;
        vecS = vecS + vecDS * 2.0f;
        vecP = vecP - vecDS;
        vecT = vecT + vecDT * 2.0f;
        vecP = vecP - vecDT;
    }
    vecRotationPoint = vecP + (vecS + vecT) * 0.5f;

    const float fLengthS = vecS.GetLength();
    const float fLengthT = vecT.GetLength();
    const float fAspect = fWidth / fHeight;

    MapLayout nLayout = mapper.TextureMapLayout;
    if (nLayout == MapLayout::Centered && fRatio == 0.0f) nLayout = MapLayout::Fitted;
    if (nLayout == MapLayout::Fitted) {
        nLayout = fAspect >= 1.0f ? MapLayout::StretchedToWidth : MapLayout::StretchedToHeight;
    } else if (nLayout == MapLayout::CropFitted) {
        nLayout = fLengthS > fLengthT ? MapLayout::StretchedToWidth : MapLayout::StretchedToHeight;
    }

    // Extent of one copy of the picture along S and along T, in scene units.
    float fExtentS = 0.0f, fExtentT = 0.0f;
    bool bCentre = true;
    switch (nLayout) {
    case MapLayout::StretchedToWidth:
        fExtentS = fXScale * fLengthS;
        fExtentT = fXScale * fLengthS * fHeight / fWidth;
        break;
    case MapLayout::StretchedToHeight:
        fExtentS = fYScale * fLengthT * fWidth / fHeight;
        fExtentT = fYScale * fLengthT;
        break;
    case MapLayout::Centered:
        fExtentS = fXScale * fRatio * fWidth;
        fExtentT = fYScale * fRatio * fHeight;
        break;
    case MapLayout::Tiled:
        bCentre = false;
        if (fRatio != 0.0f) {
            fExtentS = fXScale * fRatio * fWidth;
            fExtentT = fYScale * fRatio * fHeight;
        } else if (fHeight > fWidth) {
            fExtentS = 16.0f * fXScale * fWidth / fHeight;
            fExtentT = 16.0f * fYScale;
        } else {
            fExtentS = 16.0f * fXScale;
            fExtentT = 16.0f * fYScale * fHeight / fWidth;
        }
        break;
    default:
        fExtentS = fXScale * fLengthS;
        fExtentT = fYScale * fLengthT;
        break;
    }

    GLInternalVector vecUnitS = vecS, vecUnitT = vecT;
    vecUnitS.Normalize();
    vecUnitT.Normalize();
    if (bCentre) {
        vecP += (vecS - vecUnitS * fExtentS) * 0.5f;
        vecP += (vecT - vecUnitT * fExtentT) * 0.5f;
    }
    // A picture of no extent (a zero scale or ratio) gets a zero normal: a constant coordinate
    // instead of infinite ones. A zero-length edge stays the zero vector it is.
    const auto toNormal = [](GLInternalVector& vecEdge, const GLInternalVector& vecUnit, float fLength, float fExtent) {
        if (fLength == 0.0f) return;
        if (fExtent == 0.0f || !std::isfinite(fExtent)) {
            vecEdge.SetZero();
            return;
        }
        vecEdge = vecUnit / fExtent;
    };
    toNormal(vecS, vecUnitS, fLengthS, fExtentS);
    toNormal(vecT, vecUnitT, fLengthT, fExtentT);
}

void GLTexture::SetSandTGenerationPlanes(const GLPlane& plSPlane, const GLPlane& plTPlane) {
    const GLint nMode = GenerationMode(MapperOf(m_pDevice));
    // Eye planes are taken through the inverse of the modelview matrix current at the call;
    // with the identity they stay in eye coordinates.
    if (nMode == GL_EYE_LINEAR) {
        gl::PushMatrix();
        gl::LoadIdentity();
    }
    gl::TexGeni(GL_S, GL_TEXTURE_GEN_MODE, nMode);
    gl::TexGeni(GL_T, GL_TEXTURE_GEN_MODE, nMode);
    if (nMode != GL_SPHERE_MAP) {
        const GLenum nPlane = nMode == GL_EYE_LINEAR ? GL_EYE_PLANE : GL_OBJECT_PLANE;
        GLfloat arrS[4], arrT[4];
        plSPlane.FillVector(arrS);
        plTPlane.FillVector(arrT);
        gl::TexGenfv(GL_S, nPlane, arrS);
        gl::TexGenfv(GL_T, nPlane, arrT);
    }
    if (nMode == GL_EYE_LINEAR) gl::PopMatrix();
}

}  // namespace Vevoror::Chart::ZARazi
