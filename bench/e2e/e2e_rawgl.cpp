// The N x N lit bar chart in raw OpenGL on Mesa's off-screen renderer, written as a PNG file
// with libpng: the baseline of the end-to-end comparison. Everything a program of its own
// would do: a context, a colour buffer, the bars in client arrays drawn with glDrawArrays,
// four jittered passes through the accumulation buffer, and the file.
#include "E2EScene.h"

#include <GL/osmesa.h>
#include <GL/glu.h>
#include <png.h>

#include <vector>

namespace {

void BoxInto(const E2E::Bar& b, float* v, float* n) {
    static const int faces[24] = {0, 2, 3, 1, 2, 4, 5, 3, 4, 6, 7, 5, 6, 0, 1, 7, 1, 3, 5, 7, 2, 0, 6, 4};
    static const float normals[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const float x0 = b.cx - b.sx * 0.5f, x1 = b.cx + b.sx * 0.5f;
    const float y0 = b.cy - b.sy * 0.5f, y1 = b.cy + b.sy * 0.5f;
    const float z0 = b.cz - b.sz * 0.5f, z1 = b.cz + b.sz * 0.5f;
    const float c[8][3] = {{x0, y0, z1}, {x0, y1, z1}, {x1, y0, z1}, {x1, y1, z1},
                           {x1, y0, z0}, {x1, y1, z0}, {x0, y0, z0}, {x0, y1, z0}};
    for (int i = 0; i < 24; ++i)
        for (int k = 0; k < 3; ++k) {
            v[i * 3 + k] = c[faces[i]][k];
            n[i * 3 + k] = normals[i / 4][k];
        }
}

void DrawBars(const E2E::Options& o, float jx, float jy) {
    E2E::SetUpView(o, jx, jy);
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
    float v[1024 * 3], n[1024 * 3];  // the frame's own 1024-vertex array, on the stack
    int count = 0;
    auto flush = [&] {
        if (count == 0) return;
        glVertexPointer(3, GL_FLOAT, 0, v);
        glNormalPointer(GL_FLOAT, 0, n);
        glDrawArrays(GL_QUADS, 0, count);
        count = 0;
    };
    for (int j = 0; j < o.n; ++j) {
        flush();
        const E2E::Material m = E2E::RowMaterial(o.n, j);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.emission);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &m.shininess);
        for (int i = 0; i < o.n; ++i) {
            if (count + 24 > 1024) flush();
            BoxInto(E2E::BarAt(o.n, i, j), v + count * 3, n + count * 3);
            count += 24;
        }
    }
    flush();
}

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
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (o.jitter > 1) {
        glClear(GL_ACCUM_BUFFER_BIT);
        for (int i = 0; i < o.jitter; ++i) {
            DrawBars(o, E2E::cJitter4[i][0], E2E::cJitter4[i][1]);
            glAccum(GL_ACCUM, 1.0f / float(o.jitter));
        }
        glAccum(GL_RETURN, 1.0f);
    } else {
        DrawBars(o, 0, 0);
    }
    glFinish();
    // Bottom-up: the top row is the last.
    E2E::WriteRaw(o.raw, buffer.data() + size_t(o.height - 1) * size_t(o.width) * 4, o.width, o.height,
                  -long(o.width) * 4, 4);
    const bool ok = !E2E::WantsFile(o) || WritePng(o, buffer);
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(ctx);
    return ok ? 0 : 1;
}
