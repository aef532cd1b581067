// The off-screen bitmap surface: renders into a bitmap held by a memory device context, paints
// the cached frame into the host control, and keeps a 2D drawing object on the same image.
#pragma once

#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/Platform/Bitmap.h>

#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLBitmapRenderSurface : public GLRenderSurface {
public:
    explicit GLBitmapRenderSurface(GLDevice* pDevice);
    ~GLBitmapRenderSurface() override;

    // pOuterControl may be null (pure off-screen use); a colour depth of -1 means 24.
    void Init(Platform::Control* pOuterControl, Platform::Size rcSurfaceDimensions, int32_t nColorDepth) override;
    void Refresh() override;
    void Dispose() override;
    void Activate() override;
    void Deactivate() override;
    void SetCursor(const Platform::Cursor* pCursor) override;
    void GetSurfaceInfo(GLRenderSurfaceInfo& info) override;
    Platform::Graphics* GetCachedGraphicsObject() override { return m_pCachedGraphicsObject.get(); }
    // The output bitmap's size: a portion's when the picture is rendered in portions.
    Platform::Size GetDrawableSize() const override {
        return m_hbmOutput ? m_hbmOutput->GetSize() : GetSurfaceDimensions();
    }

    // Handlers of the control's events.
    void Paint(Platform::Control& sender, Platform::PaintEventArgs& e);
    virtual void OnResize(Platform::Control& sender, const Platform::EventArgs& e);
    virtual void OnDestroy(Platform::Control& sender, const Platform::EventArgs& e);
    void OnMouseDown(Platform::Control& sender, const Platform::MouseEventArgs& e);
    void OnMouseUp(Platform::Control& sender, const Platform::MouseEventArgs& e);
    void OnMouseMove(Platform::Control& sender, const Platform::MouseEventArgs& e);
    void OnMouseLeave(Platform::Control& sender, const Platform::EventArgs& e);
    void OnMouseEnter(Platform::Control& sender, const Platform::EventArgs& e);
    void OnMouseHover(Platform::Control& sender, const Platform::EventArgs& e);
    void OnMouseWheel(Platform::Control& sender, const Platform::MouseEventArgs& e);

    // The rendered image: rows bottom-up, as OpenGL writes them. Null when creation failed.
    Platform::Bitmap* GetOutputBitmap() const { return m_hbmOutput.get(); }
    // Brings the frame drawn so far into the output bitmap while an activation still holds the
    // context (a host's ContextSelection around a hit test or a bitmap rendering); the last
    // deactivation does it otherwise. The context stays current.
    void FinishFrame();
    Platform::DeviceContext* GetOutputMemDC() const { return m_hMemDC.get(); }
    int32_t GetMaxBitmapWidth() const { return m_nMaxBitmapWidth; }
    int32_t GetMaxBitmapHeight() const { return m_nMaxBitmapHeight; }
    // True while the bitmap must be rendered again before the next paint.
    bool GetUpdateBitmap() const { return m_bUpdateBitmap; }

    // Largest bitmap side when portions are off: no practical limit.
    static constexpr int32_t cUnlimitedBitmapSize = 1000000;

protected:
    void Clear() override;
    void AttachToControlEvents();
    void DetachFromControlEvents();
    void InitMaxBitmapDimensions();
    bool CreateOutputBitmap(Platform::Size size, int32_t nColorDepth);

    int32_t m_nMaxBitmapWidth = 0;
    int32_t m_nMaxBitmapHeight = 0;
    std::unique_ptr<Platform::Bitmap> m_hbmOutput;
    Platform::Bitmap* m_hbmOldBitmap = nullptr;
    std::unique_ptr<Platform::DeviceContext> m_hMemDC;
    std::unique_ptr<Platform::Graphics> m_pCachedGraphicsObject;
    int32_t m_nSaveDCCookie = 0;
    // The outermost activation's binding, which restores what was current before it.
    uint64_t m_nActivationToken = 0;
    bool m_bUpdateBitmap = true;

private:
    Platform::Control* m_pSubscribedControl = nullptr;
    std::vector<int> m_arrEventTokens;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
