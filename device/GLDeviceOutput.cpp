// Bitmap output: rendering into a caller's bitmap, in portions when the picture is larger than
// the allowed bitmap, in gray, or streamed band by band into a row sink.
#include <ZARazi/GLDevice.h>

#include <ZARazi/GLBitmap.h>
#include <ZARazi/GLBitmapRenderSurface.h>
#include <ZARazi/GLException.h>
#include <ZARazi/GLFontCollection.h>
#include <ZARazi/GLTextureCollection.h>
#include <ZARazi/Platform/Exceptions.h>

#include <algorithm>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

namespace {

// The surface a target bitmap asks for: off screen, no control, the bitmap's size and depth.
GLRenderSurfaceInfo WantedSurface(const Bitmap& bitmap) {
    GLRenderSurfaceInfo info;
    info.m_bRenderToBitmap = true;
    info.m_pOuterControl = nullptr;
    info.m_SurfaceDimensions = bitmap.GetSize();
    info.m_nBitsPerPixel = GetPixelFormatSize(bitmap.GetPixelFormat());
    return info;
}

Bitmap& CheckedTarget(Bitmap* pBitmap, const char* pszOperation) {
    if (!pBitmap) throw ArgumentException(std::string(pszOperation) + ": no bitmap");
    return *pBitmap;
}

// The portion size of a bitmap surface, within the picture.
Size PortionSize(const GLBitmapRenderSurface& s) {
    const Size S = s.GetSurfaceDimensions();
    // At least one pixel, so that the loops always advance.
    return Size(std::clamp(s.GetMaxBitmapWidth(), 1, S.Width), std::clamp(s.GetMaxBitmapHeight(), 1, S.Height));
}

// Puts the viewport offsets and the drawing object's transform of a surface back to the whole
// picture when the portion loop ends, also by an exception.
class PortionReset {
public:
    explicit PortionReset(GLBitmapRenderSurface& s) : m_rSurface(s) {}
    ~PortionReset() {
        m_rSurface.SetViewportOffsetX(0);
        m_rSurface.SetViewportOffsetY(0);
        if (Graphics* g = m_rSurface.GetCachedGraphicsObject()) g->ResetTransform();
    }
    PortionReset(const PortionReset&) = delete;
    PortionReset& operator=(const PortionReset&) = delete;

private:
    GLBitmapRenderSurface& m_rSurface;
};

}  // namespace

GLBitmapRenderSurface& GLDevice::CurrentBitmapSurface(const char* pszOperation) const {
    auto* s = dynamic_cast<GLBitmapRenderSurface*>(m_pRenderSurface.get());
    if (!s) throw GLException(pszOperation, "the device has no off-screen render surface");
    return *s;
}

std::unique_ptr<GLRenderSurface> GLDevice::DisconnectFromRenderSurface() {
    if (!m_pRenderSurface) return nullptr;
    ClearGLResources();
    return std::move(m_pRenderSurface);
}

void GLDevice::ConnectToRenderSurface(std::unique_ptr<GLRenderSurface> pRenderSurface) {
    if (m_pRenderSurface) {
        ClearGLResources();
        m_pRenderSurface->Dispose();
        m_pRenderSurface.reset();
    } else {
        InitPrimitives();
    }
    m_pRenderSurface = std::move(pRenderSurface);
    ContextSelection selection(*this);
    if (!selection.IsSelected()) return;
    InitDeviceParams();
    CreateGLResources();
    SetDefaultGLStates();
}

void GLDevice::RenderOnBitmapSurface(const GLRenderSurfaceInfo& wanted, bool bForcePortions,
                                     const std::function<void()>& render) {
    if (!m_pRenderSurface) throw GLException("GLDevice::RenderToBitmap", "the device is not initialised");
    GLRenderSurfaceInfo current;
    m_pRenderSurface->GetSurfaceInfo(current);
    if (current == wanted && !bForcePortions) {
        render();
        return;
    }
    std::unique_ptr<GLRenderSurface> pPrevious = DisconnectFromRenderSurface();
    // The previous surface comes back whatever happens on the temporary one, so that the device
    // is left as it was found also when the temporary surface or a frame fails.
    const bool bPortions = m_bRenderLargeBitmapsOnPortions;
    try {
        if (bForcePortions) m_bRenderLargeBitmapsOnPortions = true;
        Init(true, pPrevious->GetOuterControl(), wanted.m_SurfaceDimensions, 24);
        m_bRenderLargeBitmapsOnPortions = bPortions;
        render();
    } catch (...) {
        m_bRenderLargeBitmapsOnPortions = bPortions;
        ConnectToRenderSurface(std::move(pPrevious));
        throw;
    }
    ConnectToRenderSurface(std::move(pPrevious));
}

void GLDevice::RenderToBitmap(Bitmap* pBitmap) {
    Bitmap& target = CheckedTarget(pBitmap, "GLDevice::RenderToBitmap");
    RenderOnBitmapSurface(WantedSurface(target), false, [&] { RenderLargeBitmap(&target); });
}

void GLDevice::RenderToGrayBitmap(Bitmap* pBitmap) {
    RenderToBitmap(pBitmap);
    GLBitmap(pBitmap).ConvertToGrayScale();
}

void GLDevice::RenderToBitmapAndLeaveSurface(Bitmap* pBitmap) {
    Bitmap& target = CheckedTarget(pBitmap, "GLDevice::RenderToBitmapAndLeaveSurface");
    if (!m_pRenderSurface) throw GLException("GLDevice::RenderToBitmapAndLeaveSurface", "the device is not initialised");
    GLRenderSurfaceInfo current;
    m_pRenderSurface->GetSurfaceInfo(current);
    if (current != WantedSurface(target)) {
        std::unique_ptr<GLRenderSurface> pPrevious = DisconnectFromRenderSurface();
        Init(true, pPrevious->GetOuterControl(), target.GetSize(), 24);
        pPrevious->Dispose();
    }
    Refresh();
    RenderLargeBitmap(&target);
}

int32_t GLDevice::MaskCounter() const { return m_pImageMapState ? m_pImageMapState->GetObjectCounter() : 0; }

void GLDevice::RenderPortion(GLBitmapRenderSurface& s, int32_t x, int32_t y, int32_t nPortionHeight,
                             int32_t nMaskCounter) {
    // Each portion is the whole scene again: the first object it meets is the mask's black one.
    if (m_nRenderMode == rmMask && m_pImageMapState) m_pImageMapState->SetObjectCounter(nMaskCounter);
    s.SetViewportOffsetX(-x);
    s.SetViewportOffsetY(y + nPortionHeight - s.GetSurfaceDimensions().Height);
    // Text the platform draws onto the image goes through the surface's drawing object at the
    // coordinates of the whole picture; shifted by the portion's corner it lands in the portion.
    if (Graphics* g = s.GetCachedGraphicsObject()) {
        g->ResetTransform();
        g->TranslateTransform(float(-x), float(-y));
    }
    Render();
    s.FinishFrame();
}

void GLDevice::RenderLargeBitmap(Bitmap* pBitmap) {
    Bitmap& target = CheckedTarget(pBitmap, "GLDevice::RenderLargeBitmap");
    GLBitmapRenderSurface& s = CurrentBitmapSurface("GLDevice::RenderLargeBitmap");
    const std::unique_ptr<Graphics> pTarget = Graphics::FromImage(target);
    struct DisposeTarget {
        Graphics* g;
        ~DisposeTarget() { g->Dispose(); }
    } disposeTarget{pTarget.get()};
    PortionReset reset(s);
    const Size S = s.GetSurfaceDimensions();
    const Size P = PortionSize(s);
    const int32_t nMaskCounter = MaskCounter();
    for (int32_t x = 0; x < S.Width; x += P.Width) {
        for (int32_t y = 0; y < S.Height; y += P.Height) {
            RenderPortion(s, x, y, P.Height, nMaskCounter);
            const int32_t w = x + P.Width > S.Width ? S.Width - x : P.Width;
            const int32_t h = y + P.Height > S.Height ? S.Height - y : P.Height;
            if (const Bitmap* pOutput = s.GetOutputBitmap()) pTarget->CopyImage(*pOutput, x, y, 0, 0, w, h);
        }
    }
}

void GLDevice::RenderToRowSink(Size szImage, IBitmapRowSink& rSink) {
    if (szImage.Width < 1 || szImage.Height < 1) throw ArgumentException("GLDevice::RenderToRowSink: empty picture");
    GLRenderSurfaceInfo wanted;
    wanted.m_SurfaceDimensions = szImage;
    wanted.m_nBitsPerPixel = 24;
    RenderOnBitmapSurface(wanted, true, [&] {
        GLBitmapRenderSurface& s = CurrentBitmapSurface("GLDevice::RenderToRowSink");
        PortionReset reset(s);
        const Size S = s.GetSurfaceDimensions();
        const Size P = PortionSize(s);
        // One band of portions at a time: the band's rows go to the sink before the next band
        // is rendered, so only one band is ever held.
        Bitmap band(S.Width, P.Height, PixelFormat::Format24bppRgb);
        const std::unique_ptr<Graphics> pBand = Graphics::FromImage(band);
        rSink.Begin(S);
        const int32_t nMaskCounter = MaskCounter();
        for (int32_t y = 0; y < S.Height; y += P.Height) {
            const int32_t h = y + P.Height > S.Height ? S.Height - y : P.Height;
            for (int32_t x = 0; x < S.Width; x += P.Width) {
                RenderPortion(s, x, y, P.Height, nMaskCounter);
                const int32_t w = x + P.Width > S.Width ? S.Width - x : P.Width;
                if (const Bitmap* pOutput = s.GetOutputBitmap()) pBand->CopyImage(*pOutput, x, 0, 0, 0, w, h);
            }
            rSink.WriteRows(band, h);
        }
        rSink.End();
    });
}

}  // namespace Vevoror::Chart::ZARazi
