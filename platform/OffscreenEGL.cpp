// The off-screen renderer on EGL: one display for the process (Mesa's surfaceless platform, or
// a device of EGL_EXT_platform_device), one config (8-bit B, G, R, A, 24-bit depth, drawable as
// a pbuffer), a compatibility-profile OpenGL context per device and a pbuffer per device
// context, of its bitmap's size. The pbuffer keeps the last frame between bindings; a binding
// that must start from the bitmap's pixels draws them in, and the release reads the frame back.
//
// EGL keeps the API bound per thread: every thread that makes a context or binds one calls
// eglBindAPI(EGL_OPENGL_API) first, or it would make OpenGL ES contexts.
#include "platform/OffscreenRenderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>
#include <thread>
#include <vector>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

struct OffscreenContext {
    EGLContext hContext = EGL_NO_CONTEXT;
};

struct OffscreenDrawable {
    EGLSurface hSurface = EGL_NO_SURFACE;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
};

namespace {

struct EglDisplay {
    EGLDisplay hDisplay = EGL_NO_DISPLAY;
    EGLConfig hConfig = nullptr;
};

bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// The device of EGL_EXT_platform_device to draw on: the one ZARAZI_EGL_DEVICE numbers (from 0,
// in EGL's order: a GPU's device for a machine that has one), else Mesa's software device.
EGLDisplay DeviceDisplay(PFNEGLGETPLATFORMDISPLAYEXTPROC getDisplay, const char* wanted) {
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryString =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (!queryDevices || !queryString) return EGL_NO_DISPLAY;
    EGLDeviceEXT devices[32];
    EGLint count = 0;
    if (!queryDevices(32, devices, &count) || count <= 0) return EGL_NO_DISPLAY;
    EGLint chosen = -1;
    if (wanted) {
        char* end = nullptr;
        const long i = std::strtol(wanted, &end, 10);
        if (end != wanted && *end == '\0' && i >= 0 && i < count) chosen = EGLint(i);
    } else {
        for (EGLint i = 0; i < count && chosen < 0; ++i)
            if (HasExtension(queryString(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software")) chosen = i;
    }
    if (chosen < 0) return EGL_NO_DISPLAY;
    return getDisplay(EGL_PLATFORM_DEVICE_EXT, devices[chosen], nullptr);
}

EglDisplay OpenDisplay() {
    EglDisplay d;
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay) return d;
    const char* wanted = std::getenv("ZARAZI_EGL_DEVICE");
    if (wanted && !*wanted) wanted = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    if (!wanted && HasExtension(client, "EGL_MESA_platform_surfaceless"))
        display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY && HasExtension(client, "EGL_EXT_platform_device"))
        display = DeviceDisplay(getDisplay, wanted);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return d;
    // The default EGL_SURFACE_TYPE (a window) matches nothing on these platforms.
    static const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                        EGL_DEPTH_SIZE, 24, EGL_SAMPLES, 0, EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, configs, 64, &count) || count <= 0) return d;
    // The first config with exactly 8 bits a channel and 24 of depth: what the pictures were
    // made with (EGL sorts deeper buffers first for some attributes).
    d.hConfig = configs[0];
    for (EGLint i = 0; i < count; ++i) {
        EGLint size = 0, depth = 0;
        eglGetConfigAttrib(display, configs[i], EGL_BUFFER_SIZE, &size);
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
        if (size == 32 && depth == 24) {
            d.hConfig = configs[i];
            break;
        }
    }
    d.hDisplay = display;
    return d;
}

// Opened on first use and kept for the life of the process: contexts of any thread use it,
// and the threads' exits destroy theirs at unknown times.
const EglDisplay& Egl() {
    static const EglDisplay d = OpenDisplay();
    return d;
}

bool BindApi() {
    thread_local bool t_bBound = false;
    if (!t_bBound) t_bBound = eglBindAPI(EGL_OPENGL_API) == EGL_TRUE;
    return t_bBound;
}

EGLSurface MakePbuffer(int32_t w, int32_t h) {
    const EGLint attributes[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    return eglCreatePbufferSurface(Egl().hDisplay, Egl().hConfig, attributes);
}

template <class F>
F Proc(const char* name) {
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// Pixel store and transfer as OpenGL starts them, for the frame's own reads and writes: the
// scene may have changed either.
void NeutralPixelTransfer() {
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    for (GLenum scale : {GLenum(GL_RED_SCALE), GLenum(GL_GREEN_SCALE), GLenum(GL_BLUE_SCALE), GLenum(GL_ALPHA_SCALE)})
        glPixelTransferf(scale, 1.0f);
    for (GLenum bias : {GLenum(GL_RED_BIAS), GLenum(GL_GREEN_BIAS), GLenum(GL_BLUE_BIAS), GLenum(GL_ALPHA_BIAS)})
        glPixelTransferf(bias, 0.0f);
}

void NeutralPixelStore(bool pack) {
    glPixelStorei(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(pack ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(pack ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(pack ? GL_PACK_SWAP_BYTES : GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(pack ? GL_PACK_LSB_FIRST : GL_UNPACK_LSB_FIRST, GL_FALSE);
}

// A buffer object bound for pixel transfers would take the pixels instead of the memory.
class NoPixelBuffer {
public:
    explicit NoPixelBuffer(bool pack) : m_nTarget(pack ? GL_PIXEL_PACK_BUFFER : GL_PIXEL_UNPACK_BUFFER) {
        glGetIntegerv(pack ? GL_PIXEL_PACK_BUFFER_BINDING : GL_PIXEL_UNPACK_BUFFER_BINDING, &m_nBound);
        if (m_nBound) Bind(0);
    }
    ~NoPixelBuffer() {
        if (m_nBound) Bind(GLuint(m_nBound));
    }
    NoPixelBuffer(const NoPixelBuffer&) = delete;
    NoPixelBuffer& operator=(const NoPixelBuffer&) = delete;

private:
    void Bind(GLuint name) {
        static const auto bind = Proc<PFNGLBINDBUFFERPROC>("glBindBuffer");
        bind(m_nTarget, name);
    }
    GLenum m_nTarget;
    GLint m_nBound = 0;
};

// The colour buffer all zero, whatever the context's state, which is left as it was.
void ClearToZero() {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawBuffer(GL_BACK);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

// The memory's pixels into the colour buffer, whatever the context's state, which is left as
// it was.
void DrawIn(const FrameMemory& f) {
    static const auto windowPos = Proc<PFNGLWINDOWPOS2IPROC>("glWindowPos2i");
    static const auto useProgram = Proc<PFNGLUSEPROGRAMPROC>("glUseProgram");
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program) useProgram(0);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    {
        NoPixelBuffer noBuffer(false);
        for (GLenum cap : {GLenum(GL_DEPTH_TEST), GLenum(GL_BLEND), GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D),
                           GLenum(GL_TEXTURE_3D), GLenum(GL_TEXTURE_CUBE_MAP), GLenum(GL_ALPHA_TEST), GLenum(GL_FOG),
                           GLenum(GL_STENCIL_TEST), GLenum(GL_SCISSOR_TEST), GLenum(GL_COLOR_LOGIC_OP),
                           GLenum(GL_DITHER), GLenum(GL_MULTISAMPLE), GLenum(GL_COLOR_SUM)})
            glDisable(cap);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDrawBuffer(GL_BACK);
        NeutralPixelTransfer();
        NeutralPixelStore(false);
        if (f.bBottomUp) {
            glPixelZoom(1.0f, 1.0f);
            windowPos(0, 0);
        } else {
            // Top row first: drawn downwards from the top edge.
            glPixelZoom(1.0f, -1.0f);
            windowPos(0, f.nHeight);
        }
        glDrawPixels(f.nWidth, f.nHeight, GL_BGRA, GL_UNSIGNED_BYTE, f.pPixels);
    }
    glPopClientAttrib();
    glPopAttrib();
    if (program) useProgram(GLuint(program));
}

void ReadBack(const FrameMemory& f) {
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    {
        NoPixelBuffer noBuffer(true);
        glReadBuffer(GL_BACK);
        NeutralPixelTransfer();
        NeutralPixelStore(true);
        if (f.bBottomUp) {
            glReadPixels(0, 0, f.nWidth, f.nHeight, GL_BGRA, GL_UNSIGNED_BYTE, f.pPixels);
        } else {
            const size_t stride = size_t(f.nWidth) * 4;
            std::vector<uint8_t> rows(stride * size_t(f.nHeight));
            glReadPixels(0, 0, f.nWidth, f.nHeight, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
            for (int32_t y = 0; y < f.nHeight; ++y)
                std::memcpy(f.pPixels + size_t(y) * stride, rows.data() + size_t(f.nHeight - 1 - y) * stride, stride);
        }
    }
    glPopClientAttrib();
    glPopAttrib();
}

}  // namespace

void OffscreenDrawableDeleter::operator()(OffscreenDrawable* p) const {
    if (p->hSurface != EGL_NO_SURFACE) eglDestroySurface(Egl().hDisplay, p->hSurface);
    delete p;
}

OffscreenContext* CreateOffscreenContext() {
    const EglDisplay& d = Egl();
    if (d.hDisplay == EGL_NO_DISPLAY || !BindApi()) return nullptr;
    // Fixed-function OpenGL 1.1 needs the compatibility profile.
    static const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext h = eglCreateContext(d.hDisplay, d.hConfig, EGL_NO_CONTEXT, attributes);
    if (h == EGL_NO_CONTEXT) return nullptr;
    return new OffscreenContext{h};
}

void DestroyOffscreenContext(OffscreenContext* context) {
    if (!context) return;
    eglDestroyContext(Egl().hDisplay, context->hContext);
    delete context;
}

bool BindOffscreen(OffscreenContext* context, OffscreenDrawablePtr& drawable, const FrameMemory& frame, TakeIn takeIn) {
    if (!context || !BindApi()) return false;
    if (!drawable || drawable->nWidth != frame.nWidth || drawable->nHeight != frame.nHeight) {
        drawable.reset();
        EGLSurface s = MakePbuffer(frame.nWidth, frame.nHeight);
        if (s == EGL_NO_SURFACE) return false;
        drawable.reset(new OffscreenDrawable{s, frame.nWidth, frame.nHeight});
        // A new pbuffer's pixels are undefined.
        if (takeIn == TakeIn::Nothing) takeIn = TakeIn::Zeros;
    }
    if (!eglMakeCurrent(Egl().hDisplay, drawable->hSurface, drawable->hSurface, context->hContext)) return false;
    if (takeIn == TakeIn::Zeros) ClearToZero();
    if (takeIn == TakeIn::Pixels) DrawIn(frame);
    return true;
}

void ReleaseOffscreen(const FrameMemory& frame) {
    if (frame.pPixels) ReadBack(frame);
    eglMakeCurrent(Egl().hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool OffscreenDrawableKeepsPixels() { return true; }

unsigned OffscreenColorBuffer() { return GL_BACK; }

bool OffscreenHasAccumulation() { return false; }

void (*OffscreenProcAddress(const char* name))() { return eglGetProcAddress(name); }

void OnProbeContext(const std::function<void()>& f) {
    std::thread([&f] {
        OffscreenContext* c = CreateOffscreenContext();
        if (!c) return;
        EGLSurface s = MakePbuffer(1, 1);
        if (s != EGL_NO_SURFACE && eglMakeCurrent(Egl().hDisplay, s, s, c->hContext)) {
            f();
            eglMakeCurrent(Egl().hDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (s != EGL_NO_SURFACE) eglDestroySurface(Egl().hDisplay, s);
        DestroyOffscreenContext(c);
        eglReleaseThread();
    }).join();
}

Size QueryOffscreenMaxSize() {
    GLint viewport[2] = {0, 0};
    OnProbeContext([&] { glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport); });
    const EglDisplay& d = Egl();
    if (d.hDisplay == EGL_NO_DISPLAY || viewport[0] <= 0 || viewport[1] <= 0) return Size(0, 0);
    EGLint pw = 0, ph = 0;
    eglGetConfigAttrib(d.hDisplay, d.hConfig, EGL_MAX_PBUFFER_WIDTH, &pw);
    eglGetConfigAttrib(d.hDisplay, d.hConfig, EGL_MAX_PBUFFER_HEIGHT, &ph);
    // Mesa names a fixed 4096 as its pbuffers' largest side but makes and draws any pbuffer up
    // to the viewport's limit. A pbuffer a pixel thick at that limit tells which holds, without
    // spending the memory of a large one.
    const auto side = [&](GLint limit, EGLint named, bool wide) {
        if (named >= limit) return int32_t(limit);
        EGLSurface s = wide ? MakePbuffer(limit, 1) : MakePbuffer(1, limit);
        if (s == EGL_NO_SURFACE) return int32_t(named);
        eglDestroySurface(d.hDisplay, s);
        return int32_t(limit);
    };
    return Size(side(viewport[0], pw, true), side(viewport[1], ph, false));
}

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
