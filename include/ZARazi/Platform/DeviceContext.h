// The off-screen OpenGL binding of the platform layer: memory device contexts that hold a
// selected bitmap, pixel-format negotiation, and OpenGL contexts that render into the selected
// bitmap (Mesa's off-screen renderer underneath).
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

// Pixel-format flags.
constexpr uint32_t PFD_DOUBLEBUFFER = 0x01;
constexpr uint32_t PFD_STEREO = 0x02;
constexpr uint32_t PFD_DRAW_TO_WINDOW = 0x04;
constexpr uint32_t PFD_DRAW_TO_BITMAP = 0x08;
constexpr uint32_t PFD_SUPPORT_GDI = 0x10;
constexpr uint32_t PFD_SUPPORT_OPENGL = 0x20;
constexpr uint32_t PFD_GENERIC_FORMAT = 0x40;
constexpr uint8_t PFD_TYPE_RGBA = 0;
constexpr uint8_t PFD_TYPE_COLORINDEX = 1;
constexpr uint8_t PFD_MAIN_PLANE = 0;

// A pixel-format request or description: 40 bytes, every field as the window-system record has it.
struct PixelFormatDescriptor {
    uint16_t nSize;
    uint16_t nVersion;
    uint32_t dwFlags;
    uint8_t iPixelType;
    uint8_t cColorBits;
    uint8_t cRedBits;
    uint8_t cRedShift;
    uint8_t cGreenBits;
    uint8_t cGreenShift;
    uint8_t cBlueBits;
    uint8_t cBlueShift;
    uint8_t cAlphaBits;
    uint8_t cAlphaShift;
    uint8_t cAccumBits;
    uint8_t cAccumRedBits;
    uint8_t cAccumGreenBits;
    uint8_t cAccumBlueBits;
    uint8_t cAccumAlphaBits;
    uint8_t cDepthBits;
    uint8_t cStencilBits;
    uint8_t cAuxBuffers;
    uint8_t iLayerType;
    uint8_t bReserved;
    uint32_t dwLayerMask;
    uint32_t dwVisibleMask;
    uint32_t dwDamageMask;
};
static_assert(sizeof(PixelFormatDescriptor) == 40, "the pixel-format record is 40 bytes");

// A memory device context: holds one selected bitmap, window and viewport origins, and a stack
// of saved states. OpenGL renders into the selected bitmap once a pixel format is set and a
// context is made current on it.
class DeviceContext {
public:
    // A memory context compatible with the screen; it starts with no bitmap selected.
    static std::unique_ptr<DeviceContext> CreateCompatibleDC();
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Selects a bitmap (not owned) and returns the one selected before (null at first).
    Bitmap* SelectBitmap(Bitmap* bitmap);
    Bitmap* GetSelectedBitmap() const { return m_pBitmap; }

    // Saves the origins; returns the new save level (1 for the first). The selected bitmap is
    // not part of the saved state: a bitmap may be deleted while a state is saved.
    int SaveDC();
    // Restores the state saved at the given level and drops it and every later one. Returns
    // false for an unknown level.
    bool RestoreDC(int level);
    void SetWindowOrg(Point origin) { m_ptWindowOrg = origin; }
    void SetViewportOrg(Point origin) { m_ptViewportOrg = origin; }
    Point GetWindowOrg() const { return m_ptWindowOrg; }
    Point GetViewportOrg() const { return m_ptViewportOrg; }

    // Index of the pixel format set on this context, 0 when none.
    int GetPixelFormat() const { return m_nPixelFormat; }

    // Binding internals: the context and the 32-bit working buffer that a 24-bit or 8-bit
    // bitmap needs, since the renderer writes only 4-byte pixels.
    struct Binding;
    Binding* GetBinding() { return m_pBinding.get(); }

private:
    DeviceContext();
    friend bool SetPixelFormat(DeviceContext&, int, const PixelFormatDescriptor&);

    struct SavedState {
        Point ptWindowOrg;
        Point ptViewportOrg;
    };
    Bitmap* m_pBitmap = nullptr;
    Point m_ptWindowOrg;
    Point m_ptViewportOrg;
    std::vector<SavedState> m_arrSaved;
    int m_nPixelFormat = 0;
    std::unique_ptr<Binding> m_pBinding;
};

// The screen's properties. Without a display the screen is 1920 × 1080 at 32 bits per pixel;
// a host may set other values (a server that renders for a known display). One record for the
// process, safe to read and set from any thread.
struct Screen {
    static int GetBitsPerPixel();
    static Size GetSize();
    static void Set(Size size, int bitsPerPixel);
};

// Pixel formats on a memory context. Formats are numbered from 1. ChoosePixelFormat returns the
// best format for the request, or 0 when none fits; DescribePixelFormat fills the description
// of a format and returns the number of formats (0 for an unknown index); SetPixelFormat binds
// a format to the context once (setting another format later fails, as does a format whose
// colour depth differs from the selected bitmap's).
int ChoosePixelFormat(DeviceContext& dc, const PixelFormatDescriptor& request);
int DescribePixelFormat(DeviceContext& dc, int index, unsigned bytes, PixelFormatDescriptor* description);
bool SetPixelFormat(DeviceContext& dc, int index, const PixelFormatDescriptor& description);

// An OpenGL context; opaque to the library.
class GLContext;

// Creates a context for the memory context's pixel format; null when none is set or the
// renderer refuses.
GLContext* CreateContext(DeviceContext& dc);
// Makes the context current on this thread on the memory context's selected bitmap, or with
// (null, null) releases the one current on this thread. Releasing finishes the frame and, for
// a 24-bit or 8-bit bitmap, converts the working buffer into the bitmap. Returns false on
// failure. Bindings are per thread, as OpenGL's are: contexts current on other threads are
// never touched.
bool MakeCurrent(DeviceContext* dc, GLContext* context);
// An activation that restores what it replaced: makes the context current on this thread and
// remembers the binding it replaced; PopCurrent with the returned token releases it and makes
// the replaced binding current again. Activations may end in any order: when an outer one ends
// first, the inner one restores what the outer one had replaced. Returns 0 (and changes
// nothing) when the context cannot be made current. A device or GL context destroyed while
// its binding is suspended is not restored.
uint64_t PushCurrent(DeviceContext* dc, GLContext* context);
void PopCurrent(uint64_t token);
// Deletes a context (releasing it first when it is current).
bool DeleteContext(GLContext* context);
// The context that is current on this thread, or null.
GLContext* GetCurrentContext();
// The largest bitmap the renderer can draw into, per side.
Size GetMaxDrawableSize();

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
