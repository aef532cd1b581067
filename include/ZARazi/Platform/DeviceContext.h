// The OpenGL binding of the platform layer: memory device contexts that hold a selected bitmap
// (Mesa's off-screen renderer draws into it), the own device contexts of windows on an X11
// display (GLX draws into them), pixel-format negotiation on both, OpenGL contexts, and
// palettes for 8-bit surfaces.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

class NativeWindow;
class Palette;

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
    // The own device context of a window; windows of a CS_OWNDC class make theirs with this
    // and keep it for their lifetime (NativeWindow::GetDC).
    static std::unique_ptr<DeviceContext> CreateWindowDC(NativeWindow& window);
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
    // The window of a window's device context; null for a memory context.
    NativeWindow* GetWindow() const { return m_pWindow; }
    // The palette selected into the context (SelectPalette), or null.
    Palette* GetSelectedPalette() const { return m_pPalette; }

    // Binding internals: the context and the 32-bit working buffer that a 24-bit or 8-bit
    // bitmap needs, since the renderer writes only 4-byte pixels.
    struct Binding;
    Binding* GetBinding() { return m_pBinding.get(); }

private:
    DeviceContext();
    friend bool SetPixelFormat(DeviceContext&, int, const PixelFormatDescriptor&);
    friend Palette* SelectPalette(DeviceContext&, Palette*, bool);

    struct SavedState {
        Point ptWindowOrg;
        Point ptViewportOrg;
    };
    Bitmap* m_pBitmap = nullptr;
    Point m_ptWindowOrg;
    Point m_ptViewportOrg;
    std::vector<SavedState> m_arrSaved;
    int m_nPixelFormat = 0;
    NativeWindow* m_pWindow = nullptr;
    Palette* m_pPalette = nullptr;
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

// Pixel formats. On a memory context the formats are 32-, 24- and 8-bit RGBA (the 8-bit one
// stores 3 bits of red in bits 0-2, 3 of green in bits 3-5 and 2 of blue in bits 6-7); on a
// window's context they are the OpenGL visuals of the window's screen, and the one a window
// can take is the visual it was created on. Formats are numbered from 1. ChoosePixelFormat returns the
// best format for the request, or 0 when none fits; DescribePixelFormat fills the description
// of a format and returns the number of formats (0 for an unknown index); SetPixelFormat binds
// a format to the context once (setting another format later fails, as does a format whose
// colour depth differs from the selected bitmap's).
int ChoosePixelFormat(DeviceContext& dc, const PixelFormatDescriptor& request);
int DescribePixelFormat(DeviceContext& dc, int index, unsigned bytes, PixelFormatDescriptor* description);
bool SetPixelFormat(DeviceContext& dc, int index, const PixelFormatDescriptor& description);

// An OpenGL context; opaque to the library.
class GLContext;

// Creates a context for the device context's pixel format; null when none is set or the
// renderer refuses.
GLContext* CreateContext(DeviceContext& dc);
// Presents the back buffer of a window's device context; false for a memory context or a
// destroyed window. NativeWindow::GetSwapCount counts the presentations.
bool SwapBuffers(DeviceContext& dc);
// Makes the context current on this thread on the memory context's selected bitmap or on the
// window, or with (null, null) releases the one current on this thread. Off-screen and window
// contexts may take turns on one thread. Releasing an off-screen context finishes the frame;
// for a 24-bit or 8-bit bitmap the frame stays in the 32-bit working buffer, and the bitmap's
// pixels are made from it when the bitmap is first read, when the buffer is taken for another
// bitmap or when the device context goes (an 8-bit bitmap receives the 3-3-2 pixel values).
// Returns false on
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
// Deletes a context (releasing it first when it is current). An off-screen context is kept
// for the next CreateContext of the same pixel format on this thread instead (one per format),
// so that the renderer's compiled shaders serve the next device; that device finds the state of
// a new context (every setting as OpenGL starts it, the viewport and scissor box on its bitmap,
// no textures, display lists or buffer objects; the names of new objects continue after the
// old ones). The thread's exit destroys the kept contexts.
bool DeleteContext(GLContext* context);
// Off-screen contexts this thread keeps for its next devices.
int GetPooledContextCount();
// The context that is current on this thread, or null.
GLContext* GetCurrentContext();
// The largest bitmap the renderer can draw into, per side.
Size GetMaxDrawableSize();
// What the renderer says it is: GL_RENDERER ("llvmpipe (LLVM 15.0.6, 256 bits)") and
// GL_VERSION ("4.5 (Compatibility Profile) Mesa 22.3.6"), read once from a context of the
// platform's own on a thread of its own; empty when no context can be made.
struct RendererInfo {
    std::string renderer;
    std::string version;
};
const RendererInfo& GetRendererInfo();
// Mesa's version from a GL_VERSION string ending in "Mesa X.Y.Z" (anything after the numbers,
// such as "-devel", is dropped); false when the string names no Mesa version.
bool ParseMesaVersion(const std::string& glVersion, int& major, int& minor, int& patch);
// Whether devices on several threads of one process may draw at the same time: not on Mesa's
// llvmpipe before 23.1.6, nor 23.2.0, which crash now and then when contexts of one process
// draw at once; any other renderer is taken as safe. Without arguments, for the renderer this
// process draws with.
bool ConcurrentDrawingIsSafe(const std::string& glRenderer, const std::string& glVersion);
bool ConcurrentDrawingIsSafe();

// ---- palettes ----
struct PaletteEntry {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
};

// A logical palette: version 0x300 and its entries.
struct LogPalette {
    uint16_t palVersion = 0x300;
    uint16_t palNumEntries = 0;
    std::vector<PaletteEntry> palPalEntry;
};

// A colour-table entry of an 8-bit bitmap, in the table's own order.
struct RGBQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

class Palette {
public:
    explicit Palette(std::vector<PaletteEntry> entries) : m_arrEntries(std::move(entries)) {}
    const std::vector<PaletteEntry>& GetEntries() const { return m_arrEntries; }

private:
    std::vector<PaletteEntry> m_arrEntries;
};

std::unique_ptr<Palette> CreatePalette(const LogPalette& logPalette);
// Selects a palette (not owned) into the context and returns the one selected before. There is
// no hardware palette here: realising maps nothing and reports the number of entries.
Palette* SelectPalette(DeviceContext& dc, Palette* palette, bool bForceBackground);
int RealizePalette(DeviceContext& dc);
// Copies entries [start, start + count) into entries; returns how many were copied.
int GetPaletteEntries(const Palette& palette, int start, int count, PaletteEntry* entries);
// Sets entries of the colour table of the 8-bit bitmap selected in the context; returns how many
// were set (0 without such a bitmap).
int SetDIBColorTable(DeviceContext& dc, int start, int count, const RGBQuad* colors);

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
