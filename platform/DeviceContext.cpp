// Memory device contexts, pixel formats and OpenGL contexts on Mesa's off-screen renderer.
//
// The renderer draws only 4-byte pixels (B, G, R, A in memory). A 32-bit bitmap is handed to
// it as the colour buffer itself; a 24-bit bitmap gets a 32-bit working buffer that is filled
// from the bitmap when the context is bound and written back when it is released.
#include <ZARazi/Platform/DeviceContext.h>

#include <GL/osmesa.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Vevoror::Chart::ZARazi::Platform {

class GLContext {
public:
    OSMesaContext m_hContext = nullptr;
    int m_nPixelFormat = 0;
};

struct DeviceContext::Binding {
    std::vector<uint8_t> m_arrWorking;
};

namespace {

// What is current on one thread. OpenGL's own binding is per thread, and so is this record:
// devices on different threads never see each other's binding.
struct Current {
    GLContext* pContext = nullptr;
    DeviceContext* pDC = nullptr;
    Bitmap* pBitmap = nullptr;
    bool bWorkingBuffer = false;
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
thread_local uint64_t t_nNextToken = 0;

// The screen is the process's display: one record for every thread, set by the host and read
// by the surfaces.
std::atomic<int> g_nScreenWidth{1920};
std::atomic<int> g_nScreenHeight{1080};
std::atomic<int> g_nScreenBits{32};

constexpr uint32_t cBitmapFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT;

// The formats a memory context offers: 32-bit and 24-bit RGBA with a 24-bit depth buffer and
// a 16-bit-per-channel accumulation buffer.
constexpr int cFormatCount = 2;
constexpr int cDepthBits = 24;
constexpr int cAccumChannelBits = 16;

int FormatColorBits(int index) { return index == 1 ? 32 : 24; }

void CopyBitmapToWorking(const Bitmap& bmp, uint8_t* working) {
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    // The working buffer is bottom-up, as OpenGL reads it.
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bmp.GetRow(h - 1 - y);
        uint8_t* dst = working + size_t(y) * size_t(w) * 4;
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

void CopyWorkingToBitmap(const uint8_t* working, Bitmap& bmp) {
    const int w = bmp.GetWidth(), h = bmp.GetHeight();
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = working + size_t(y) * size_t(w) * 4;
        uint8_t* dst = bmp.GetRow(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            src += 4;
            dst += 3;
        }
    }
}

void ReleaseCurrent() {
    if (!t_Current.pContext) return;
    if (t_Current.bWorkingBuffer && t_Current.pBitmap) {
        // The frame must be complete before the working buffer is read.
        glFinish();
        CopyWorkingToBitmap(t_Current.pDC->GetBinding()->m_arrWorking.data(), *t_Current.pBitmap);
    }
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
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
    ForgetSuspended([this](const Suspended& s) { return s.pDC == this; });
}

std::unique_ptr<DeviceContext> DeviceContext::CreateCompatibleDC() {
    return std::unique_ptr<DeviceContext>(new DeviceContext());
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

int ChoosePixelFormat(DeviceContext&, const PixelFormatDescriptor& request) {
    if (request.iPixelType != PFD_TYPE_RGBA) return 0;
    if (!(request.dwFlags & PFD_SUPPORT_OPENGL)) return 0;
    // A memory context has no window formats.
    if (request.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER | PFD_STEREO)) return 0;
    switch (request.cColorBits) {
        case 32: return 1;
        case 24: return 2;
        default: return 0;
    }
}

int DescribePixelFormat(DeviceContext&, int index, unsigned bytes, PixelFormatDescriptor* description) {
    if (index < 1 || index > cFormatCount) return 0;
    if (description && bytes >= sizeof(PixelFormatDescriptor)) {
        PixelFormatDescriptor d;
        std::memset(&d, 0, sizeof d);
        d.nSize = sizeof(PixelFormatDescriptor);
        d.nVersion = 1;
        d.dwFlags = cBitmapFlags;
        d.iPixelType = PFD_TYPE_RGBA;
        d.cColorBits = uint8_t(FormatColorBits(index));
        d.cRedBits = d.cGreenBits = d.cBlueBits = 8;
        d.cRedShift = 16;
        d.cGreenShift = 8;
        d.cBlueShift = 0;
        d.cAlphaBits = index == 1 ? 8 : 0;
        d.cAlphaShift = index == 1 ? 24 : 0;
        d.cAccumRedBits = d.cAccumGreenBits = d.cAccumBlueBits = d.cAccumAlphaBits = cAccumChannelBits;
        d.cAccumBits = 4 * cAccumChannelBits;
        d.cDepthBits = cDepthBits;
        d.iLayerType = PFD_MAIN_PLANE;
        *description = d;
    }
    return cFormatCount;
}

bool SetPixelFormat(DeviceContext& dc, int index, const PixelFormatDescriptor&) {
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
    OSMesaContext h = OSMesaCreateContextExt(OSMESA_BGRA, cDepthBits, 0, cAccumChannelBits, nullptr);
    if (!h) return nullptr;
    auto* ctx = new GLContext();
    ctx->m_hContext = h;
    ctx->m_nPixelFormat = dc.GetPixelFormat();
    return ctx;
}

bool MakeCurrent(DeviceContext* dc, GLContext* context) {
    if (!dc || !context) {
        ReleaseCurrent();
        return true;
    }
    if (t_Current.pContext) ReleaseCurrent();
    Bitmap* bmp = dc->GetSelectedBitmap();
    if (!bmp || dc->GetPixelFormat() != context->m_nPixelFormat) return false;

    const int w = bmp->GetWidth(), h = bmp->GetHeight();
    void* buffer = nullptr;
    bool working = false;
    bool yUp = true;
    if (bmp->GetPixelFormat() == PixelFormat::Format32bppRgb || bmp->GetPixelFormat() == PixelFormat::Format32bppArgb) {
        buffer = bmp->GetBits();
        yUp = bmp->GetRowOrder() == RowOrder::BottomUp;
    } else if (bmp->GetPixelFormat() == PixelFormat::Format24bppRgb) {
        auto& arr = dc->GetBinding()->m_arrWorking;
        arr.resize(size_t(w) * size_t(h) * 4);
        CopyBitmapToWorking(*bmp, arr.data());
        buffer = arr.data();
        working = true;
    } else {
        return false;
    }
    if (!OSMesaMakeCurrent(context->m_hContext, buffer, GL_UNSIGNED_BYTE, w, h)) return false;
    OSMesaPixelStore(OSMESA_Y_UP, yUp ? 1 : 0);
    t_Current.pContext = context;
    t_Current.pDC = dc;
    t_Current.pBitmap = bmp;
    t_Current.bWorkingBuffer = working;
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
    OSMesaDestroyContext(context->m_hContext);
    delete context;
    return true;
}

GLContext* GetCurrentContext() { return t_Current.pContext; }

namespace {
Size QueryMaxDrawableSize() {
    GLint w = 0, h = 0;
    if (t_Current.pContext) {
        OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &w);
        OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &h);
    } else if (OSMesaContext probe = OSMesaCreateContextExt(OSMESA_BGRA, 0, 0, 0, nullptr)) {
        // The limits can only be read with a context current: bind a throw-away one to a pixel.
        uint32_t pixel = 0;
        if (OSMesaMakeCurrent(probe, &pixel, GL_UNSIGNED_BYTE, 1, 1)) {
            OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &w);
            OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &h);
            OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        }
        OSMesaDestroyContext(probe);
    }
    return w > 0 && h > 0 ? Size(w, h) : Size(4096, 4096);
}
}  // namespace

Size GetMaxDrawableSize() {
    // The renderer's limits do not change while the process runs; the first caller reads them.
    static const Size s_szMax = QueryMaxDrawableSize();
    return s_szMax;
}

}  // namespace Vevoror::Chart::ZARazi::Platform
