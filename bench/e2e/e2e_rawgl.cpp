// The N x N lit bar chart in raw OpenGL on Mesa's off-screen renderer, written as a PNG file
// with libpng: the baseline of the end-to-end comparison. Everything a program of its own
// would do: a context, a colour buffer, the bars in client arrays drawn with glDrawArrays,
// four jittered passes through the accumulation buffer, and the file.
#include "E2ERawGL.h"

#include <GL/osmesa.h>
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
    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, o.jitter > 1 ? 16 : 0, nullptr);
    std::vector<unsigned char> buffer(size_t(o.width) * size_t(o.height) * 4);
    if (!ctx || !OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, o.width, o.height)) return 1;
    E2E::DrawFrame(o);
    // Bottom-up: the top row is the last.
    E2E::WriteRaw(o.raw, buffer.data() + size_t(o.height - 1) * size_t(o.width) * 4, o.width, o.height,
                  -long(o.width) * 4, 4);
    const bool ok = !E2E::WantsFile(o) || WritePng(o, buffer);
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(ctx);
    return ok ? 0 : 1;
}
