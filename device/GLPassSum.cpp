#include "device/GLPassSum.h"

#include "device/GLCalls.h"

#include <algorithm>

namespace Vevoror::Chart::ZARazi {

namespace {

constexpr size_t cBandBytes = size_t(1) << 20;

// Pixel store and transfer as OpenGL starts them, for the frame's own reads and writes, with
// the scene's settings kept for after.
class NeutralPixels {
public:
    NeutralPixels() {
        gl::PushAttrib(GL_PIXEL_MODE_BIT);
        gl::PushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        gl::PixelTransferi(GL_MAP_COLOR, GL_FALSE);
        for (GLenum scale : {GLenum(GL_RED_SCALE), GLenum(GL_GREEN_SCALE), GLenum(GL_BLUE_SCALE), GLenum(GL_ALPHA_SCALE)})
            gl::PixelTransferf(scale, 1.0f);
        for (GLenum bias : {GLenum(GL_RED_BIAS), GLenum(GL_GREEN_BIAS), GLenum(GL_BLUE_BIAS), GLenum(GL_ALPHA_BIAS)})
            gl::PixelTransferf(bias, 0.0f);
        for (GLenum pack : {GLenum(GL_PACK_ALIGNMENT), GLenum(GL_UNPACK_ALIGNMENT)}) gl::PixelStorei(pack, 4);
        for (GLenum name : {GLenum(GL_PACK_ROW_LENGTH), GLenum(GL_PACK_SKIP_ROWS), GLenum(GL_PACK_SKIP_PIXELS),
                            GLenum(GL_PACK_SWAP_BYTES), GLenum(GL_PACK_LSB_FIRST), GLenum(GL_UNPACK_ROW_LENGTH),
                            GLenum(GL_UNPACK_SKIP_ROWS), GLenum(GL_UNPACK_SKIP_PIXELS), GLenum(GL_UNPACK_SWAP_BYTES),
                            GLenum(GL_UNPACK_LSB_FIRST)})
            gl::PixelStorei(name, 0);
        GLint drawBuffer = GL_BACK;
        gl::GetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        gl::ReadBuffer(GLenum(drawBuffer));
    }
    ~NeutralPixels() {
        gl::PopClientAttrib();
        gl::PopAttrib();
    }
    NeutralPixels(const NeutralPixels&) = delete;
    NeutralPixels& operator=(const NeutralPixels&) = delete;
};

template <class Sum>
void AddBand(Sum* sums, const uint8_t* band, size_t n) {
    for (size_t i = 0; i < n; ++i) sums[i] = Sum(sums[i] + band[i]);
}

}  // namespace

GLPassSum::GLPassSum(int32_t nPasses, Platform::Size szDrawable)
    : m_nPasses(std::max(nPasses, 1)), m_nWidth(std::max(szDrawable.Width, 0)), m_nHeight(std::max(szDrawable.Height, 0)) {
    const size_t n = size_t(m_nWidth) * size_t(m_nHeight) * 4;
    if (int64_t(m_nPasses) * 255 <= 0xFFFF)
        m_arrSums16.assign(n, 0);
    else
        m_arrSums32.assign(n, 0);
    m_arrBand.resize(size_t(m_nWidth) * 4 * size_t(BandRows()));
}

int32_t GLPassSum::BandRows() const {
    const size_t row = std::max<size_t>(size_t(m_nWidth) * 4, 1);
    return std::clamp(int32_t(cBandBytes / row), 1, std::max(m_nHeight, 1));
}

void GLPassSum::Add() {
    if (m_nWidth == 0 || m_nHeight == 0) return;
    NeutralPixels neutral;
    const size_t row = size_t(m_nWidth) * 4;
    for (int32_t y = 0; y < m_nHeight; y += BandRows()) {
        const int32_t rows = std::min(BandRows(), m_nHeight - y);
        gl::ReadPixels(0, y, m_nWidth, rows, GL_BGRA, GL_UNSIGNED_BYTE, m_arrBand.data());
        const size_t at = size_t(y) * row, n = size_t(rows) * row;
        if (!m_arrSums16.empty())
            AddBand(m_arrSums16.data() + at, m_arrBand.data(), n);
        else
            AddBand(m_arrSums32.data() + at, m_arrBand.data(), n);
    }
}

void GLPassSum::Return() {
    if (m_nWidth == 0 || m_nHeight == 0) return;
    // round(s / passes) = floor((s + passes / 2) / passes), as a multiplication: with
    // x = s + passes / 2 below 2^N, m = ceil(2^(N + l) / passes) and 2^l >= passes,
    // floor(x m / 2^(N + l)) is floor(x / passes) for every such x.
    const uint64_t d = uint64_t(m_nPasses), half = d / 2;
    int l = 0;
    while ((uint64_t(1) << l) < d) ++l;
    int N = 0;
    while ((uint64_t(1) << N) <= 255 * d + half) ++N;
    const int shift = N + l;
    const uint64_t m = ((uint64_t(1) << shift) + d - 1) / d;

    NeutralPixels neutral;
    gl::PushAttrib(GL_ALL_ATTRIB_BITS);
    gl::MatrixMode(GL_PROJECTION);
    gl::PushMatrix();
    gl::LoadIdentity();
    gl::Ortho(0, m_nWidth, 0, m_nHeight, -1, 1);
    gl::MatrixMode(GL_MODELVIEW);
    gl::PushMatrix();
    gl::LoadIdentity();
    gl::Viewport(0, 0, m_nWidth, m_nHeight);
    for (GLenum cap : {GLenum(GL_DEPTH_TEST), GLenum(GL_BLEND), GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D),
                       GLenum(GL_LIGHTING), GLenum(GL_ALPHA_TEST), GLenum(GL_FOG), GLenum(GL_STENCIL_TEST),
                       GLenum(GL_SCISSOR_TEST), GLenum(GL_COLOR_LOGIC_OP), GLenum(GL_DITHER)})
        gl::Disable(cap);
    for (int i = 0; i < 6; ++i) gl::Disable(GLenum(GL_CLIP_PLANE0 + i));
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::PixelZoom(1.0f, 1.0f);
    const size_t row = size_t(m_nWidth) * 4;
    for (int32_t y = 0; y < m_nHeight; y += BandRows()) {
        const int32_t rows = std::min(BandRows(), m_nHeight - y);
        const size_t at = size_t(y) * row, n = size_t(rows) * row;
        uint8_t* out = m_arrBand.data();
        if (!m_arrSums16.empty()) {
            const uint16_t* s = m_arrSums16.data() + at;
            for (size_t i = 0; i < n; ++i) out[i] = uint8_t(((uint64_t(s[i]) + half) * m) >> shift);
        } else {
            const uint32_t* s = m_arrSums32.data() + at;
            for (size_t i = 0; i < n; ++i) out[i] = uint8_t((uint64_t(s[i]) + half) / d);
        }
        gl::RasterPos2i(0, y);
        gl::DrawPixels(m_nWidth, rows, GL_BGRA, GL_UNSIGNED_BYTE, out);
    }
    gl::MatrixMode(GL_PROJECTION);
    gl::PopMatrix();
    gl::MatrixMode(GL_MODELVIEW);
    gl::PopMatrix();
    gl::PopAttrib();
}

}  // namespace Vevoror::Chart::ZARazi
