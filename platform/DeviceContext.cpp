// Memory device contexts, pixel formats and OpenGL contexts on the off-screen renderer (its back
// end, EGL or OSMesa, in OffscreenRenderer.h), and the device contexts of X11 windows with their
// GLX contexts.
//
// The off-screen renderer draws only 4-byte pixels (B, G, R, A in memory). A 32-bit bitmap is
// the frame's memory itself; a 24-bit or 8-bit bitmap gets a 32-bit working buffer, one per
// device context and size. The frame stays in it when the context is released:
// the bitmap is marked stale and converts it when it is read (the PNG writer and copies of a
// 24-bit bitmap read the 32-bit rows themselves), and the buffer is converted into its bitmap
// before it is taken for another bitmap or goes with its device context. Filling it from the
// bitmap when the context is bound is needed only for an activation that draws nothing (the
// renderer writes its whole frame into the buffer when it finishes one, and it never reads the
// buffer), and is skipped when the buffer holds the bitmap's pixels already: it was the last
// one written into the bitmap and the bitmap has not been written since, or both are still as
// allocated, all zero.
//
// A back end that draws into a drawable of its own (an EGL pbuffer, one per device context)
// keeps the last frame there between bindings; a binding takes the memory's pixels in only
// when the drawable does not hold them already: it last held this bitmap's frame and the bitmap
// has not been written since, or both are all zero.
//
// Both renderers reach OpenGL through the same entry points (glvnd's dispatch): whichever
// context was made current last on a thread receives the calls, so a binding always releases
// the previous one, of either kind, first.
#include <ZARazi/Platform/DeviceContext.h>

#include "platform/ContextDefaults.h"
#include "platform/OffscreenRenderer.h"
#include "platform/WorkingCopy.h"
#include "platform/X11Internal.h"

#include <tmmintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

namespace Vevoror::Chart::ZARazi::Platform {

class GLContext {
public:
    Internal::OffscreenContext* m_pOffscreen = nullptr;
    // A window context: the GLX context and its display.
    GLXContext m_hGLXContext = nullptr;
    Display* m_pDisplay = nullptr;
    int m_nPixelFormat = 0;
    // An off-screen context taken from the pool: set back to a new context's state when it is
    // first made current for its new device, on that device's drawable.
    bool m_bNeedsReset = false;
    Internal::ContextNames m_Names;
};

struct DeviceContext::Binding {
    // The 32-bit working buffer, bottom-up, as OpenGL reads it; all zero when allocated.
    std::unique_ptr<uint8_t, decltype(&std::free)> m_pWorking{nullptr, &std::free};
    size_t m_nBytes = 0;
    bool m_bZero = false;
    // The bitmap whose pixels the buffer was last written into.
    const Bitmap* m_pWrittenInto = nullptr;
    // The bitmap whose newest frame is in the buffer and not yet in its own pixels.
    const Bitmap* m_pPending = nullptr;
    // The back end's drawable, the bitmap whose frame it holds (while that bitmap's pixels are
    // held by this binding) and whether it holds only zeros.
    Internal::OffscreenDrawablePtr m_pDrawable;
    const Bitmap* m_pDrawableOf = nullptr;
    bool m_bDrawableZero = false;

    // The pending bitmap's pixels made from the buffer, before the buffer changes or goes.
    void Settle() {
        if (m_pPending) BitmapWorkingCopy::Update(*m_pPending);
    }

    // A zero-filled buffer of n bytes, unless it has that size already.
    bool Reserve(size_t n) {
        if (n == m_nBytes && m_pWorking) return true;
        Settle();
        m_pWorking.reset();
        m_nBytes = 0;
        m_pWrittenInto = nullptr;
        m_pWorking.reset(static_cast<uint8_t*>(std::calloc(n, 1)));
        if (!m_pWorking) return false;
        m_nBytes = n;
        m_bZero = true;
        return true;
    }
};

bool BitmapWorkingCopy::Holds(const DeviceContext::Binding& b, const Bitmap& bmp) {
    return (b.m_pWrittenInto == &bmp && bmp.m_pHeldBy == &b) || (b.m_bZero && bmp.m_bZero);
}

void BitmapWorkingCopy::Rendered(DeviceContext::Binding& b, Bitmap& bmp) {
    std::lock_guard<std::mutex> lock(bmp.m_StaleMutex);
    b.m_pWrittenInto = &bmp;
    b.m_pPending = &bmp;
    bmp.m_pHeldBy = &b;
    bmp.m_bZero = false;
    bmp.m_bStale.store(true, std::memory_order_release);
}

bool BitmapWorkingCopy::DrawableHolds(const DeviceContext::Binding& b, const Bitmap& bmp) {
    if (!Internal::OffscreenDrawableKeepsPixels() || !b.m_pDrawable) return false;
    return (b.m_pDrawableOf == &bmp && bmp.m_pHeldBy == &b) || (b.m_bDrawableZero && bmp.m_bZero);
}

void BitmapWorkingCopy::HeldBy(DeviceContext::Binding& b, Bitmap& bmp) {
    std::lock_guard<std::mutex> lock(bmp.m_StaleMutex);
    bmp.m_pHeldBy = &b;
}

void BitmapWorkingCopy::Rebound(DeviceContext::Binding& b, Bitmap& bmp) {
    std::lock_guard<std::mutex> lock(bmp.m_StaleMutex);
    if (b.m_pPending != &bmp) return;
    // The buffer keeps the frame for the renderer; the bitmap's own pixels are not read while
    // it is current, and the release marks it stale again.
    b.m_pPending = nullptr;
    bmp.m_bStale.store(false, std::memory_order_release);
}

void BitmapWorkingCopy::Forget(const Bitmap& bmp) {
    std::lock_guard<std::mutex> lock(bmp.m_StaleMutex);
    if (!bmp.m_bStale.load(std::memory_order_relaxed)) return;
    auto* b = static_cast<DeviceContext::Binding*>(const_cast<void*>(bmp.m_pHeldBy));
    b->m_pPending = nullptr;
    b->m_pWrittenInto = nullptr;
}

const uint8_t* BitmapWorkingCopy::StaleBuffer(const Bitmap& bmp) {
    return static_cast<const DeviceContext::Binding*>(bmp.m_pHeldBy)->m_pWorking.get();
}

namespace {

// What is current on one thread. OpenGL's own binding is per thread, and so is this record:
// devices on different threads never see each other's binding.
struct Current {
    GLContext* pContext = nullptr;
    DeviceContext* pDC = nullptr;
    Bitmap* pBitmap = nullptr;
    bool bWorkingBuffer = false;
    // The off-screen frame's memory, which receives the frame at the release.
    Internal::FrameMemory frame;
    Size szDrawable;
    // The display of a window context that is current.
    Display* pDisplay = nullptr;
};
thread_local Current t_Current;

// Bindings that an activation replaced, innermost last, each with the token of the activation
// that replaced it. An entry's binding is null when nothing was current, or when its device
// context or GL context went away while it was suspended.
struct Suspended {
    uint64_t nToken;
    DeviceContext* pDC;
    GLContext* pContext;
};
thread_local std::vector<Suspended> t_arrSuspended;

// Off-screen contexts that devices on this thread gave back, at most one per pixel format, for
// the next device of that format: a new context would compile the renderer's shaders again.
// The thread's exit destroys them.
struct ContextPool {
    std::vector<GLContext*> arrContexts;
    ContextPool() = default;
    ContextPool(const ContextPool&) = delete;
    ContextPool& operator=(const ContextPool&) = delete;
    ~ContextPool() {
        for (GLContext* c : arrContexts) {
            Internal::DestroyOffscreenContext(c->m_pOffscreen);
            delete c;
        }
    }
    GLContext* Take(int nPixelFormat) {
        for (size_t i = 0; i < arrContexts.size(); ++i) {
            if (arrContexts[i]->m_nPixelFormat != nPixelFormat) continue;
            GLContext* c = arrContexts[i];
            arrContexts.erase(arrContexts.begin() + ptrdiff_t(i));
            return c;
        }
        return nullptr;
    }
    bool Give(GLContext* c) {
        for (const GLContext* p : arrContexts)
            if (p->m_nPixelFormat == c->m_nPixelFormat) return false;
        c->m_bNeedsReset = true;
        arrContexts.push_back(c);
        return true;
    }
};
thread_local ContextPool t_Pool;
thread_local uint64_t t_nNextToken = 0;

// The screen is the process's display: one record for every thread, set by the host and read
// by the surfaces.
std::atomic<int> g_nScreenWidth{1920};
std::atomic<int> g_nScreenHeight{1080};
std::atomic<int> g_nScreenBits{32};

constexpr uint32_t cBitmapFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT;

// The formats a memory context offers: 32-, 24- and 8-bit RGBA with a 24-bit depth buffer and,
// where the back end has one, a 16-bit-per-channel accumulation buffer.
constexpr int cFormatCount = 3;
constexpr int cDepthBits = 24;
constexpr int cAccumChannelBits = 16;

int FormatColorBits(int index) { return index == 1 ? 32 : index == 2 ? 24 : 8; }

// The 8-bit pixel values: 3 bits of red (bits 0-2), 3 of green (3-5), 2 of blue (6-7).
constexpr uint8_t c_ThreeTo8[8] = {0, 36, 73, 109, 146, 182, 219, 255};
constexpr uint8_t c_TwoTo8[4] = {0, 85, 170, 255};
inline uint8_t PackRGB332(uint8_t r, uint8_t g, uint8_t b) {
    // Nearest level of each channel, as OpenGL converts colours to fixed point.
    return uint8_t(((r * 7 + 127) / 255) | (((g * 7 + 127) / 255) << 3) | (((b * 3 + 127) / 255) << 6));
}

X11Display::Impl* DisplayOf(const DeviceContext& dc) {
    return dc.GetWindow() ? dc.GetWindow()->GetDisplay().GetImpl() : nullptr;
}

void CopyBitmapToWorking(const Bitmap& bmp, uint8_t* working) {
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    const bool indexed = bmp.GetPixelFormat() == PixelFormat::Format8bppIndexed;
    // The working buffer is bottom-up, as OpenGL reads it.
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bmp.GetRow(h - 1 - y);
        uint8_t* dst = working + size_t(y) * size_t(w) * 4;
        if (indexed) {
            for (int x = 0; x < w; ++x, dst += 4) {
                const uint8_t v = src[x];
                dst[0] = c_TwoTo8[(v >> 6) & 3];
                dst[1] = c_ThreeTo8[(v >> 3) & 7];
                dst[2] = c_ThreeTo8[v & 7];
                dst[3] = 255;
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
            src += 3;
            dst += 4;
        }
    }
}

bool AllZero(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v) return false;
    }
    for (; i < n; ++i)
        if (p[i]) return false;
    return true;
}

static_assert(std::endian::native == std::endian::little, "pixels are packed as little-endian words");

// One row of B, G, R, A pixels to B, G, R: four pixels (16 bytes) to 12 at a time, with one
// byte shuffle where the processor has it. Each 16-byte store runs 4 bytes into the next pixel,
// which the next store writes, so the shuffle stops a pixel before the row's end.
__attribute__((target("ssse3"))) int PackRowBGRShuffled(const uint8_t* src, uint8_t* dst, int32_t w) {
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t x = 0;
    for (; x + 5 <= w; x += 4, src += 16, dst += 12)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), order));
    return x;
}

}  // namespace

void Internal::PackRowBGR(const uint8_t* src, uint8_t* dst, int32_t w) {
    int32_t x = 0;
    if (__builtin_cpu_supports("ssse3")) {
        x = PackRowBGRShuffled(src, dst, w);
        src += size_t(x) * 4;
        dst += size_t(x) * 3;
    }
    for (; x + 4 <= w; x += 4, src += 16, dst += 12) {
        uint32_t p[4];
        std::memcpy(p, src, 16);
        const uint32_t out[3] = {(p[0] & 0xFFFFFFu) | (p[1] << 24), ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16),
                                 ((p[2] >> 16) & 0xFFu) | (p[3] << 8)};
        std::memcpy(dst, out, 12);
    }
    for (; x < w; ++x, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

namespace {

void CopyWorkingToBitmap(const uint8_t* working, const Bitmap& bmp) {
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    const bool indexed = bmp.GetPixelFormat() == PixelFormat::Format8bppIndexed;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = working + size_t(y) * size_t(w) * 4;
        uint8_t* dst = BitmapWorkingCopy::Row(bmp, h - 1 - y);
        if (indexed) {
            for (int x = 0; x < w; ++x, src += 4) dst[x] = PackRGB332(src[2], src[1], src[0]);
            continue;
        }
        Internal::PackRowBGR(src, dst, w);
    }
}

}  // namespace

void BitmapWorkingCopy::Convert(const Bitmap& bmp) {
    auto* b = static_cast<DeviceContext::Binding*>(const_cast<void*>(bmp.m_pHeldBy));
    CopyWorkingToBitmap(b->m_pWorking.get(), bmp);
    b->m_pPending = nullptr;
    bmp.m_bStale.store(false, std::memory_order_release);
}

void Bitmap::BringUpToDate() const {
    std::lock_guard<std::mutex> lock(m_StaleMutex);
    if (m_bStale.load(std::memory_order_relaxed)) BitmapWorkingCopy::Convert(*this);
}

namespace {

void ReleaseCurrent() {
    if (!t_Current.pContext) return;
    if (t_Current.pDisplay) {
        glXMakeCurrent(t_Current.pDisplay, None, nullptr);
        t_Current = Current();
        return;
    }
    DeviceContext::Binding& b = *t_Current.pDC->GetBinding();
    Bitmap* bmp = t_Current.pBitmap;
    // The frame must be complete before its memory is read.
    if (t_Current.bWorkingBuffer) glFinish();
    Internal::ReleaseOffscreen(t_Current.frame);
    b.m_bDrawableZero = false;
    b.m_pDrawableOf = bmp;
    if (t_Current.bWorkingBuffer) {
        if (BitmapWorkingCopy::IsZero(*bmp) && AllZero(b.m_pWorking.get(), b.m_nBytes)) {
            // Nothing was drawn into a new bitmap (or only black, transparent pixels): both
            // stay as allocated. A drawn frame ends the test at its first pixels.
            b.m_bZero = true;
            b.m_bDrawableZero = true;
        } else {
            // The frame stays in the buffer until the bitmap is read.
            BitmapWorkingCopy::Rendered(b, *bmp);
        }
    } else {
        BitmapWorkingCopy::HeldBy(b, *bmp);
    }
    t_Current = Current();
}

// A suspended binding must not outlive the objects it names.
template <class F>
void ForgetSuspended(F names) {
    for (Suspended& s : t_arrSuspended)
        if (names(s)) s.pDC = nullptr, s.pContext = nullptr;
}

}  // namespace

// ---- DeviceContext ----

DeviceContext::DeviceContext() : m_pBinding(std::make_unique<Binding>()) {}

DeviceContext::~DeviceContext() {
    if (t_Current.pDC == this) ReleaseCurrent();
    m_pBinding->Settle();
    ForgetSuspended([this](const Suspended& s) { return s.pDC == this; });
}

std::unique_ptr<DeviceContext> DeviceContext::CreateCompatibleDC() {
    return std::unique_ptr<DeviceContext>(new DeviceContext());
}

std::unique_ptr<DeviceContext> DeviceContext::CreateWindowDC(NativeWindow& window) {
    std::unique_ptr<DeviceContext> dc(new DeviceContext());
    dc->m_pWindow = &window;
    return dc;
}

Bitmap* DeviceContext::SelectBitmap(Bitmap* bitmap) {
    Bitmap* previous = m_pBitmap;
    if (bitmap == previous) return previous;
    GLContext* rebind = (t_Current.pDC == this) ? t_Current.pContext : nullptr;
    if (rebind) ReleaseCurrent();
    m_pBitmap = bitmap;
    // A context that was current here follows the newly selected bitmap.
    if (rebind && bitmap) MakeCurrent(this, rebind);
    return previous;
}

int DeviceContext::SaveDC() {
    m_arrSaved.push_back(SavedState{m_ptWindowOrg, m_ptViewportOrg});
    return int(m_arrSaved.size());
}

bool DeviceContext::RestoreDC(int level) {
    if (level < 1 || level > int(m_arrSaved.size())) return false;
    SavedState s = m_arrSaved[size_t(level - 1)];
    m_arrSaved.resize(size_t(level - 1));
    m_ptWindowOrg = s.ptWindowOrg;
    m_ptViewportOrg = s.ptViewportOrg;
    return true;
}

// ---- Screen ----

int Screen::GetBitsPerPixel() { return g_nScreenBits.load(std::memory_order_relaxed); }
Size Screen::GetSize() {
    return Size(g_nScreenWidth.load(std::memory_order_relaxed), g_nScreenHeight.load(std::memory_order_relaxed));
}
void Screen::Set(Size size, int bitsPerPixel) {
    g_nScreenWidth.store(size.Width, std::memory_order_relaxed);
    g_nScreenHeight.store(size.Height, std::memory_order_relaxed);
    g_nScreenBits.store(bitsPerPixel, std::memory_order_relaxed);
}

// ---- Pixel formats ----

int ChoosePixelFormat(DeviceContext& dc, const PixelFormatDescriptor& request) {
    if (X11Display::Impl* d = DisplayOf(dc)) return d->ChooseWindowFormat(request);
    if (request.iPixelType != PFD_TYPE_RGBA) return 0;
    if (!(request.dwFlags & PFD_SUPPORT_OPENGL)) return 0;
    // A memory context has no window formats.
    if (request.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER | PFD_STEREO)) return 0;
    switch (request.cColorBits) {
        case 32: return 1;
        case 24: return 2;
        case 8: return 3;
        default: return 0;
    }
}

namespace {
int DescribeWindowFormat(X11Display::Impl& d, int index, unsigned bytes, PixelFormatDescriptor* description) {
    const auto& formats = d.Formats();
    if (index < 1 || index > int(formats.size())) return 0;
    if (description && bytes >= sizeof(PixelFormatDescriptor)) {
        const GLXFormat& f = formats[size_t(index - 1)];
        auto shiftOf = [](unsigned long mask) {
            uint8_t n = 0;
            while (mask && !(mask & 1)) mask >>= 1, ++n;
            return n;
        };
        PixelFormatDescriptor p;
        std::memset(&p, 0, sizeof p);
        p.nSize = sizeof(PixelFormatDescriptor);
        p.nVersion = 1;
        p.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (f.bDoubleBuffer ? PFD_DOUBLEBUFFER : 0);
        p.iPixelType = PFD_TYPE_RGBA;
        p.cColorBits = uint8_t(f.vi.depth);
        p.cRedBits = uint8_t(f.nRedBits);
        p.cGreenBits = uint8_t(f.nGreenBits);
        p.cBlueBits = uint8_t(f.nBlueBits);
        p.cAlphaBits = uint8_t(f.nAlphaBits);
        p.cRedShift = shiftOf(f.vi.red_mask);
        p.cGreenShift = shiftOf(f.vi.green_mask);
        p.cBlueShift = shiftOf(f.vi.blue_mask);
        p.cAccumRedBits = uint8_t(f.nAccumRed);
        p.cAccumGreenBits = uint8_t(f.nAccumGreen);
        p.cAccumBlueBits = uint8_t(f.nAccumBlue);
        p.cAccumAlphaBits = uint8_t(f.nAccumAlpha);
        p.cAccumBits = uint8_t(f.nAccumRed + f.nAccumGreen + f.nAccumBlue + f.nAccumAlpha);
        p.cDepthBits = uint8_t(f.nDepthBits);
        p.cStencilBits = uint8_t(f.nStencilBits);
        p.cAuxBuffers = uint8_t(f.nAuxBuffers);
        p.iLayerType = PFD_MAIN_PLANE;
        *description = p;
    }
    return int(formats.size());
}
}  // namespace

int DescribePixelFormat(DeviceContext& dc, int index, unsigned bytes, PixelFormatDescriptor* description) {
    if (X11Display::Impl* d = DisplayOf(dc)) return DescribeWindowFormat(*d, index, bytes, description);
    if (index < 1 || index > cFormatCount) return 0;
    if (description && bytes >= sizeof(PixelFormatDescriptor)) {
        PixelFormatDescriptor d;
        std::memset(&d, 0, sizeof d);
        d.nSize = sizeof(PixelFormatDescriptor);
        d.nVersion = 1;
        d.dwFlags = cBitmapFlags;
        d.iPixelType = PFD_TYPE_RGBA;
        d.cColorBits = uint8_t(FormatColorBits(index));
        if (index == 3) {
            d.cRedBits = 3, d.cRedShift = 0;
            d.cGreenBits = 3, d.cGreenShift = 3;
            d.cBlueBits = 2, d.cBlueShift = 6;
        } else {
            d.cRedBits = d.cGreenBits = d.cBlueBits = 8;
            d.cRedShift = 16;
            d.cGreenShift = 8;
            d.cBlueShift = 0;
        }
        d.cAlphaBits = index == 1 ? 8 : 0;
        d.cAlphaShift = index == 1 ? 24 : 0;
        const int accum = Internal::OffscreenHasAccumulation() ? cAccumChannelBits : 0;
        d.cAccumRedBits = d.cAccumGreenBits = d.cAccumBlueBits = d.cAccumAlphaBits = uint8_t(accum);
        d.cAccumBits = uint8_t(4 * accum);
        d.cDepthBits = cDepthBits;
        d.iLayerType = PFD_MAIN_PLANE;
        *description = d;
    }
    return cFormatCount;
}

bool SetPixelFormat(DeviceContext& dc, int index, const PixelFormatDescriptor&) {
    if (NativeWindow* w = dc.GetWindow()) {
        // A window can only take the visual it was created on.
        if (!w->IsWindow() || index != w->GetImpl()->nFormat) return false;
        if (dc.m_nPixelFormat != 0) return dc.m_nPixelFormat == index;
        dc.m_nPixelFormat = index;
        return true;
    }
    if (index < 1 || index > cFormatCount) return false;
    if (dc.m_nPixelFormat != 0) return dc.m_nPixelFormat == index;
    const Bitmap* bmp = dc.GetSelectedBitmap();
    if (!bmp || GetPixelFormatSize(bmp->GetPixelFormat()) != FormatColorBits(index)) return false;
    dc.m_nPixelFormat = index;
    return true;
}

// ---- Contexts ----

GLContext* CreateContext(DeviceContext& dc) {
    if (dc.GetPixelFormat() == 0) return nullptr;
    if (X11Display::Impl* d = DisplayOf(dc)) {
        if (!dc.GetWindow()->IsWindow()) return nullptr;
        XVisualInfo vi = d->Formats()[size_t(dc.GetPixelFormat() - 1)].vi;
        GLXContext h = glXCreateContext(d->pDisplay, &vi, nullptr, True);
        if (!h) return nullptr;
        auto* ctx = new GLContext();
        ctx->m_hGLXContext = h;
        ctx->m_pDisplay = d->pDisplay;
        ctx->m_nPixelFormat = dc.GetPixelFormat();
        return ctx;
    }
    if (GLContext* pooled = t_Pool.Take(dc.GetPixelFormat())) return pooled;
    Internal::OffscreenContext* h = Internal::CreateOffscreenContext();
    if (!h) return nullptr;
    auto* ctx = new GLContext();
    ctx->m_pOffscreen = h;
    ctx->m_nPixelFormat = dc.GetPixelFormat();
    return ctx;
}

bool MakeCurrent(DeviceContext* dc, GLContext* context) {
    if (!dc || !context) {
        ReleaseCurrent();
        return true;
    }
    if (t_Current.pContext) ReleaseCurrent();
    if (NativeWindow* w = dc->GetWindow()) {
        if (!context->m_hGLXContext || !w->IsWindow() || dc->GetPixelFormat() != context->m_nPixelFormat) return false;
        if (!glXMakeCurrent(context->m_pDisplay, ::Window(w->GetHandle()), context->m_hGLXContext)) return false;
        t_Current.pContext = context;
        t_Current.pDC = dc;
        t_Current.pDisplay = context->m_pDisplay;
        t_Current.szDrawable = Size(w->GetClientRect().Width, w->GetClientRect().Height);
        return true;
    }
    if (!context->m_pOffscreen) return false;
    Bitmap* bmp = dc->GetSelectedBitmap();
    if (!bmp || dc->GetPixelFormat() != context->m_nPixelFormat) return false;

    const int w = bmp->GetWidth(), h = bmp->GetHeight();
    DeviceContext::Binding& b = *dc->GetBinding();
    Internal::FrameMemory frame;
    frame.nWidth = w;
    frame.nHeight = h;
    // Asked before the buffer or the bitmap is touched for this binding.
    const Internal::TakeIn takeIn = BitmapWorkingCopy::DrawableHolds(b, *bmp) ? Internal::TakeIn::Nothing
                                    : BitmapWorkingCopy::IsZero(*bmp)        ? Internal::TakeIn::Zeros
                                                                             : Internal::TakeIn::Pixels;
    bool working = false;
    if (bmp->GetPixelFormat() == PixelFormat::Format32bppRgb || bmp->GetPixelFormat() == PixelFormat::Format32bppArgb) {
        frame.pPixels = bmp->GetBits();
        frame.bBottomUp = bmp->GetRowOrder() == RowOrder::BottomUp;
    } else if (bmp->GetPixelFormat() == PixelFormat::Format24bppRgb ||
               bmp->GetPixelFormat() == PixelFormat::Format8bppIndexed) {
        // Another bitmap's frame still in the buffer goes into that bitmap first.
        if (b.m_pPending != bmp) b.Settle();
        if (!b.Reserve(size_t(w) * size_t(h) * 4)) return false;
        if (!BitmapWorkingCopy::Holds(b, *bmp)) {
            if (BitmapWorkingCopy::IsZero(*bmp))
                std::memset(b.m_pWorking.get(), 0, b.m_nBytes);
            else
                CopyBitmapToWorking(*bmp, b.m_pWorking.get());
        }
        // From here on the renderer may write the buffer.
        b.m_bZero = false;
        b.m_pWrittenInto = nullptr;
        frame.pPixels = b.m_pWorking.get();
        working = true;
    } else {
        return false;
    }
    // The drawable's frame is the renderer's until the release.
    b.m_pDrawableOf = nullptr;
    b.m_bDrawableZero = false;
    if (!Internal::BindOffscreen(context->m_pOffscreen, b.m_pDrawable, frame, takeIn)) return false;
    if (context->m_Names.nDrawBuffer == 0) {
        GLint draw = 0, read = 0;
        glGetIntegerv(GL_DRAW_BUFFER, &draw);
        glGetIntegerv(GL_READ_BUFFER, &read);
        context->m_Names.nDrawBuffer = unsigned(draw);
        context->m_Names.nReadBuffer = unsigned(read);
    }
    if (context->m_bNeedsReset) {
        Internal::ResetToNewContextState(w, h, context->m_Names);
        context->m_bNeedsReset = false;
    }
    if (working) BitmapWorkingCopy::Rebound(*dc->GetBinding(), *bmp);
    t_Current.pContext = context;
    t_Current.pDC = dc;
    t_Current.pBitmap = bmp;
    t_Current.bWorkingBuffer = working;
    t_Current.frame = frame;
    t_Current.szDrawable = Size(w, h);
    return true;
}

uint64_t PushCurrent(DeviceContext* dc, GLContext* context) {
    const uint64_t token = ++t_nNextToken;
    t_arrSuspended.push_back(Suspended{token, t_Current.pDC, t_Current.pContext});
    if (!MakeCurrent(dc, context)) {
        // Nothing was bound: what was current before comes back.
        Suspended s = t_arrSuspended.back();
        t_arrSuspended.pop_back();
        if (s.pContext && s.pDC) MakeCurrent(s.pDC, s.pContext);
        return 0;
    }
    return token;
}

void PopCurrent(uint64_t token) {
    if (token == 0) return;
    auto it = std::find_if(t_arrSuspended.begin(), t_arrSuspended.end(),
                           [token](const Suspended& s) { return s.nToken == token; });
    if (it == t_arrSuspended.end()) return;
    const Suspended s = *it;
    if (std::next(it) == t_arrSuspended.end()) {
        // The innermost activation ends: its binding goes and the one it replaced comes back.
        t_arrSuspended.pop_back();
        ReleaseCurrent();
        if (s.pContext && s.pDC) MakeCurrent(s.pDC, s.pContext);
        return;
    }
    // An outer activation ends before an inner one: its own binding is already suspended, and
    // the inner activation now restores what the outer one had replaced.
    std::next(it)->pDC = s.pDC;
    std::next(it)->pContext = s.pContext;
    t_arrSuspended.erase(it);
}

bool DeleteContext(GLContext* context) {
    if (!context) return false;
    if (t_Current.pContext == context) ReleaseCurrent();
    ForgetSuspended([context](const Suspended& s) { return s.pContext == context; });
    if (context->m_hGLXContext) {
        glXDestroyContext(context->m_pDisplay, context->m_hGLXContext);
    } else {
        if (t_Pool.Give(context)) return true;
        Internal::DestroyOffscreenContext(context->m_pOffscreen);
    }
    delete context;
    return true;
}

bool SwapBuffers(DeviceContext& dc) {
    NativeWindow* w = dc.GetWindow();
    if (!w || !w->IsWindow()) return false;
    glXSwapBuffers(w->GetImpl()->Dpy(), ::Window(w->GetHandle()));
    ++w->GetImpl()->nSwapCount;
    return true;
}

GLContext* GetCurrentContext() { return t_Current.pContext; }

int GetPooledContextCount() { return int(t_Pool.arrContexts.size()); }

Size GetMaxDrawableSize() {
    // The renderer's limits do not change while the process runs; the first caller reads them.
    static const Size s_szMax = [] {
        const Size s = Internal::QueryOffscreenMaxSize();
        return s.Width > 0 && s.Height > 0 ? s : Size(4096, 4096);
    }();
    return s_szMax;
}

const RendererInfo& GetRendererInfo() {
    static const RendererInfo s_Info = [] {
        RendererInfo info;
        Internal::OnProbeContext([&info] {
            const auto text = [](GLenum name) {
                const auto* s = reinterpret_cast<const char*>(glGetString(name));
                return std::string(s ? s : "");
            };
            info.renderer = text(GL_RENDERER);
            info.version = text(GL_VERSION);
        });
        return info;
    }();
    return s_Info;
}

bool ParseMesaVersion(const std::string& glVersion, int& major, int& minor, int& patch) {
    const size_t at = glVersion.rfind("Mesa ");
    if (at == std::string::npos) return false;
    major = minor = patch = 0;
    return std::sscanf(glVersion.c_str() + at + 5, "%d.%d.%d", &major, &minor, &patch) >= 2;
}

bool ConcurrentDrawingIsSafe(const std::string& glRenderer, const std::string& glVersion) {
    int major = 0, minor = 0, patch = 0;
    if (glRenderer.rfind("llvmpipe", 0) != 0 || !ParseMesaVersion(glVersion, major, minor, patch)) return true;
    const auto v = std::make_tuple(major, minor, patch);
    return !(v < std::make_tuple(23, 1, 6) || v == std::make_tuple(23, 2, 0));
}

bool ConcurrentDrawingIsSafe() {
    const RendererInfo& info = GetRendererInfo();
    return ConcurrentDrawingIsSafe(info.renderer, info.version);
}

Size Internal::CurrentDrawableSize() { return t_Current.pContext ? t_Current.szDrawable : Size(0, 0); }

}  // namespace Vevoror::Chart::ZARazi::Platform

namespace Vevoror::Chart::ZARazi::Platform {

std::unique_ptr<Palette> CreatePalette(const LogPalette& logPalette) {
    std::vector<PaletteEntry> entries(logPalette.palPalEntry.begin(),
                                      logPalette.palPalEntry.begin() +
                                          std::min<size_t>(logPalette.palNumEntries, logPalette.palPalEntry.size()));
    return std::make_unique<Palette>(std::move(entries));
}

Palette* SelectPalette(DeviceContext& dc, Palette* palette, bool) {
    Palette* previous = dc.m_pPalette;
    dc.m_pPalette = palette;
    return previous;
}

int RealizePalette(DeviceContext& dc) { return dc.GetSelectedPalette() ? int(dc.GetSelectedPalette()->GetEntries().size()) : 0; }

int GetPaletteEntries(const Palette& palette, int start, int count, PaletteEntry* entries) {
    const auto& e = palette.GetEntries();
    int n = 0;
    for (int i = start; i < start + count && i >= 0 && i < int(e.size()); ++i) entries[n++] = e[size_t(i)];
    return n;
}

int SetDIBColorTable(DeviceContext& dc, int start, int count, const RGBQuad* colors) {
    Bitmap* bmp = dc.GetSelectedBitmap();
    if (!bmp || bmp->GetPixelFormat() != PixelFormat::Format8bppIndexed || start < 0) return 0;
    std::vector<Color> table = bmp->GetPalette();
    table.resize(256);
    int n = 0;
    for (int i = start; i < start + count && i < 256; ++i, ++n)
        table[size_t(i)] = Color::FromArgb(colors[n].rgbRed, colors[n].rgbGreen, colors[n].rgbBlue);
    bmp->SetPalette(table);
    return n;
}

}  // namespace Vevoror::Chart::ZARazi::Platform
