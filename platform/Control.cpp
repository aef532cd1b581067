// The in-process control and the standard cursors.
#include <ZARazi/Platform/Control.h>

namespace Vevoror::Chart::ZARazi::Platform {

// Stands in for a window by painting into an in-memory bitmap. Update raises Paint with graphics
// on that bitmap, and SetClientSize replaces the bitmap when the size changes. Each cursor is one
// shared object made on first use, so callers must not delete it.
const Cursor* Cursors::Default() { static const Cursor c("default"); return &c; }
const Cursor* Cursors::Arrow() { static const Cursor c("arrow"); return &c; }
const Cursor* Cursors::Hand() { static const Cursor c("hand"); return &c; }
const Cursor* Cursors::Cross() { static const Cursor c("crosshair"); return &c; }
const Cursor* Cursors::SizeAll() { static const Cursor c("size-all"); return &c; }
const Cursor* Cursors::WaitCursor() { static const Cursor c("wait"); return &c; }
const Cursor* Cursors::IBeam() { static const Cursor c("ibeam"); return &c; }

namespace {
// An empty side becomes one pixel: a 0 x 50 client area gets a 1 x 50 bitmap, while m_szClient
// keeps the 0.
std::unique_ptr<Bitmap> MakeScreen(Size s) {
    return std::make_unique<Bitmap>(s.Width > 0 ? s.Width : 1, s.Height > 0 ? s.Height : 1,
                                    PixelFormat::Format32bppRgb);
}
}  // namespace

InProcessControl::InProcessControl(Size clientSize) {
    m_szClient = Size(clientSize.Width > 0 ? clientSize.Width : 0,
                      clientSize.Height > 0 ? clientSize.Height : 0);
    m_pScreen = MakeScreen(m_szClient);
}

void InProcessControl::Update(bool bForce) {
    if (!m_bInvalidated && !bForce) return;
    // Cleared before Paint is raised, so that an invalidation made by a handler is not lost.
    m_bInvalidated = false;
    auto g = Graphics::FromImage(*m_pScreen);
    PaintEventArgs e(*g, GetClientRectangle());
    ++m_nPaintCount;
    Paint.Raise(*this, e);
}

void InProcessControl::SetClientSize(Size size) {
    size = Size(size.Width > 0 ? size.Width : 0, size.Height > 0 ? size.Height : 0);
    if (size != m_szClient) {
        m_szClient = size;
        m_pScreen = MakeScreen(size);
    }
    // Raised even for an unchanged size; handlers already find the new size and bitmap in place.
    Resize.Raise(*this, EventArgs());
    Invalidate();
}

void InProcessControl::DestroyHandle() { HandleDestroyed.Raise(*this, EventArgs()); }

}  // namespace Vevoror::Chart::ZARazi::Platform
