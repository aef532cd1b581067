// Jittered passes summed on the processor, for surfaces without an accumulation buffer, against
// the accumulation buffer itself where the surface has one (the OSMesa build's bitmaps).
#include "tests/TestSupport.h"

#include "device/GLCalls.h"
#include "device/GLPassSum.h"
#include "platform/OffscreenRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace ZARaziTest;
namespace Z = Vevoror::Chart::ZARazi;
namespace gl = Vevoror::Chart::ZARazi::gl;

namespace {

constexpr int cWidth = 64, cHeight = 48;

// Passes of pixels of every value (a fixed sequence), so that every rounding case is met.
class PassSequence {
public:
    void Draw() {
        std::vector<uint8_t> pass(size_t(cWidth) * cHeight * 4);
        for (uint8_t& v : pass) v = uint8_t((m_nSeed = m_nSeed * 1664525u + 1013904223u) >> 24);
        gl::RasterPos2i(0, 0);
        gl::DrawPixels(cWidth, cHeight, GL_BGRA, GL_UNSIGNED_BYTE, pass.data());
        for (size_t k = 0; k < pass.size(); ++k) m_arrSum[k] += pass[k];
    }
    // The exact rounded mean of the passes drawn.
    uint8_t Mean(size_t k, int passes) const { return uint8_t((m_arrSum[k] + passes / 2) / passes); }

private:
    uint32_t m_nSeed = 12345;
    std::vector<int> m_arrSum = std::vector<int>(size_t(cWidth) * cHeight * 4, 0);
};

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> pixels(size_t(cWidth) * cHeight * 4);
    gl::ReadPixels(0, 0, cWidth, cHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void PlainPixels() {
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    gl::Ortho(0, cWidth, 0, cHeight, -1, 1);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    gl::Viewport(0, 0, cWidth, cHeight);
    for (GLenum cap : {GLenum(GL_DEPTH_TEST), GLenum(GL_BLEND), GLenum(GL_DITHER), GLenum(GL_SCISSOR_TEST)})
        gl::Disable(cap);
}

}  // namespace

TEST(PassSum, MeanOfThePassesRoundedToTheNearestStep) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(cWidth, cHeight), 32);
    Z::GLDevice::ContextSelection selection(d);
    ASSERT_TRUE(selection.IsSelected());
    PlainPixels();
    // 2 to 16 passes, a count that is not a power of two, and one past the 16-bit sums.
    for (int passes : {2, 4, 8, 16, 7, 300}) {
        SCOPED_TRACE(passes);
        Z::GLPassSum sum(passes, P::Internal::CurrentDrawableSize());
        PassSequence sequence;
        for (int i = 0; i < passes; ++i) {
            sequence.Draw();
            sum.Add();
        }
        sum.Return();
        const std::vector<uint8_t> frame = ReadFrame();
        size_t wrong = 0;
        for (size_t k = 0; k < frame.size(); ++k) wrong += frame[k] != sequence.Mean(k, passes);
        EXPECT_EQ(wrong, 0u);
    }
    EXPECT_EQ(gl::GetError(), GLenum(GL_NO_ERROR));
}

TEST(PassSum, WithinAStepOfTheAccumulationBuffer) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(cWidth, cHeight), 32);
    Z::GLDevice::ContextSelection selection(d);
    ASSERT_TRUE(selection.IsSelected());
    GLint accumBits = 0;
    gl::GetIntegerv(GL_ACCUM_RED_BITS, &accumBits);
    if (accumBits == 0) GTEST_SKIP() << "this build's bitmaps have no accumulation buffer";
    PlainPixels();
    glClearAccum(0, 0, 0, 0);
    for (int passes : {2, 4, 8, 16}) {
        SCOPED_TRACE(passes);
        Z::GLPassSum sum(passes, P::Internal::CurrentDrawableSize());
        PassSequence sequence;
        gl::Clear(GL_ACCUM_BUFFER_BIT);
        for (int i = 0; i < passes; ++i) {
            sequence.Draw();
            gl::Accum(GL_ACCUM, 1.0f / float(passes));
            sum.Add();
        }
        gl::Accum(GL_RETURN, 1.0f);
        const std::vector<uint8_t> accumulated = ReadFrame();
        sum.Return();
        const std::vector<uint8_t> summed = ReadFrame();
        int worst = 0;
        for (size_t k = 0; k < summed.size(); ++k) worst = std::max(worst, std::abs(int(accumulated[k]) - int(summed[k])));
        EXPECT_LE(worst, 1);
    }
}
