// The N x N lit bar chart in raw OpenGL on Mesa's off-screen renderer (EGL, or OSMesa in that build), written as a PNG file
// with libpng: the baseline of the end-to-end comparison. Everything a program of its own
// would do: a context, a colour buffer, the bars in client arrays drawn with glDrawArrays,
// four jittered passes through the accumulation buffer, and the file.
#include "E2ERawGL.h"

#ifdef ZARAZI_OSMESA
#include <GL/osmesa.h>
#else
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif
#include <GL/glu.h>
#include <png.h>

#include <vector>

namespace {

bool WritePng(const E2E::Options& o, const std::vector<unsigned char>& bgra) {
    std::FILE* f = std::fopen(o.out.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(size_t(o.width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, o.pngLevel);
    png_set_IHDR(png, info, png_uint_32(o.width), png_uint_32(o.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < o.height; ++y) {
        // The colour buffer is bottom-up.
        const unsigned char* src = bgra.data() + size_t(o.height - 1 - y) * size_t(o.width) * 4;
        for (int x = 0; x < o.width; ++x) {
            row[size_t(x) * 3] = src[x * 4 + 2];
            row[size_t(x) * 3 + 1] = src[x * 4 + 1];
            row[size_t(x) * 3 + 2] = src[x * 4];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const E2E::Options o = E2E::Parse(argc, argv);
    std::vector<unsigned char> buffer(size_t(o.width) * size_t(o.height) * 4);
#ifdef ZARAZI_OSMESA
    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, o.jitter > 1 ? 16 : 0, nullptr);
    if (!ctx || !OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, o.width, o.height)) return 1;
    E2E::DrawFrame(o);
#else
    // Mesa's surfaceless EGL platform, a config that can be a pbuffer, a compatibility-profile
    // context and a pbuffer of the picture's size; the frame is read back when drawn.
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                    : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return 1;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, 24, EGL_SAMPLES, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) return 1;
    eglBindAPI(EGL_OPENGL_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext ctx = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, o.width, EGL_HEIGHT, o.height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (ctx == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE || !eglMakeCurrent(display, surface, surface, ctx)) return 1;
    if (!E2E::DrawFrame(o, &buffer)) glReadPixels(0, 0, o.width, o.height, GL_BGRA, GL_UNSIGNED_BYTE, buffer.data());
#endif
    // Bottom-up: the top row is the last.
    E2E::WriteRaw(o.raw, buffer.data() + size_t(o.height - 1) * size_t(o.width) * 4, o.width, o.height,
                  -long(o.width) * 4, 4);
    const bool ok = !E2E::WantsFile(o) || WritePng(o, buffer);
#ifdef ZARAZI_OSMESA
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(ctx);
#else
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display, surface);
    eglDestroyContext(display, ctx);
    // The display is left to the process's end, as the library leaves its own: terminating it
    // unloads Mesa's driver, whose few blocks kept for the process the leak checker then can
    // no longer name (and so no longer tell from a leak of ours).
#endif
    return ok ? 0 : 1;
}
