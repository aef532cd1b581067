// The jitter tables c_j2..c_j16: per pass count, the sample positions within a pixel.
#include <ZARazi/GLJitterOffsetManager.h>

#include <array>
#include <cstddef>
#include <span>

namespace Vevoror::Chart::ZARazi {

namespace {

// Supplies the sub-pixel offsets for rendering an image in several passes. GetJitterXY takes the
// pass count and a zero-based pass, picks the table for that count from c_arrTables and returns
// one pair, as fractions of a pixel. The tables are compile-time constants, and a static_assert
// ties each table's length to its slot, so no state is kept between calls.
struct GLJitterPair {
    float x;
    float y;
};

using GLJitterTable = std::span<const GLJitterPair>;

// Fractions are written as float divisions of exact integers, which round to the nearest float.
constexpr GLJitterPair c_j2[] = {{1 / 4.f, 3 / 4.f}, {3 / 4.f, 1 / 4.f}};

constexpr GLJitterPair c_j3[] = {
    {0.50339228f, 0.83179671f}, {0.78060162f, 0.25043809f}, {0.22618289f, 0.041315537f}};

// Four distinct columns, in eighths, spread over two rows at 1/4 and 3/4.
constexpr GLJitterPair c_j4[] = {{3 / 8.f, 1 / 4.f}, {1 / 8.f, 3 / 4.f}, {7 / 8.f, 1 / 4.f}, {5 / 8.f, 3 / 4.f}};

// The first sample is the pixel centre and the other four are a tilted square around it. Each of
// the five x values, and each of the five y values, occurs once.
constexpr GLJitterPair c_j5[] = {
    {1 / 2.f, 1 / 2.f}, {3 / 10.f, 1 / 10.f}, {7 / 10.f, 9 / 10.f}, {9 / 10.f, 3 / 10.f}, {1 / 10.f, 7 / 10.f}};

// The pairs mirror each other across the diagonal, as (13, 79) and (79, 13) do, and average to the
// pixel centre.
constexpr GLJitterPair c_j6[] = {{46 / 99.f, 46 / 99.f}, {13 / 99.f, 79 / 99.f}, {53 / 99.f, 86 / 99.f},
                                 {86 / 99.f, 53 / 99.f}, {79 / 99.f, 13 / 99.f}, {20 / 99.f, 20 / 99.f}};

// Each odd sixteenth from 1 to 15 occurs once as x and once as y, so no two samples share a row or
// column.
constexpr GLJitterPair c_j8[] = {{9 / 16.f, 7 / 16.f},  {1 / 16.f, 15 / 16.f}, {5 / 16.f, 11 / 16.f},
                                 {11 / 16.f, 13 / 16.f}, {13 / 16.f, 3 / 16.f}, {15 / 16.f, 9 / 16.f},
                                 {7 / 16.f, 1 / 16.f},   {3 / 16.f, 5 / 16.f}};

constexpr GLJitterPair c_j9[] = {{1 / 2.f, 1 / 2.f},  {1 / 6.f, 17 / 18.f}, {1 / 2.f, 1 / 6.f},
                                 {3 / 10.f, 5 / 6.f}, {1 / 6.f, 5 / 18.f},  {5 / 6.f, 7 / 18.f},
                                 {1 / 6.f, 11 / 18.f}, {5 / 6.f, 13 / 18.f}, {5 / 6.f, 1 / 18.f}};

constexpr GLJitterPair c_j12[] = {{5 / 12.f, 5 / 8.f}, {11 / 12.f, 7 / 8.f}, {1 / 4.f, 3 / 8.f},
                                  {5 / 12.f, 1 / 8.f}, {3 / 4.f, 1 / 8.f},   {1 / 12.f, 1 / 8.f},
                                  {3 / 4.f, 5 / 8.f},  {1 / 4.f, 7 / 8.f},   {7 / 12.f, 3 / 8.f},
                                  {11 / 12.f, 3 / 8.f}, {1 / 12.f, 5 / 8.f}, {7 / 12.f, 7 / 8.f}};

// Columns 1/8 and 5/8 use rows 1, 5, 9 and 13 sixteenths; columns 3/8 and 7/8 use rows 3, 7, 11
// and 15.
constexpr GLJitterPair c_j16[] = {{3 / 8.f, 7 / 16.f},  {5 / 8.f, 1 / 16.f},  {7 / 8.f, 3 / 16.f},
                                  {1 / 8.f, 1 / 16.f},  {3 / 8.f, 11 / 16.f}, {7 / 8.f, 7 / 16.f},
                                  {5 / 8.f, 9 / 16.f},  {3 / 8.f, 15 / 16.f}, {5 / 8.f, 5 / 16.f},
                                  {1 / 8.f, 9 / 16.f},  {1 / 8.f, 13 / 16.f}, {3 / 8.f, 3 / 16.f},
                                  {7 / 8.f, 15 / 16.f}, {7 / 8.f, 11 / 16.f}, {1 / 8.f, 5 / 16.f},
                                  {5 / 8.f, 13 / 16.f}};

// The remaining pass counts reuse the leading pairs of the next larger table.
constexpr GLJitterTable c_j7 = GLJitterTable(c_j8).first(7);
// Pair order matters: reordering c_j12 would also change the samples for 10 and 11 passes.
constexpr GLJitterTable c_j10 = GLJitterTable(c_j12).first(10);
constexpr GLJitterTable c_j11 = GLJitterTable(c_j12).first(11);
// In the same way, the order of c_j16 decides which samples 13, 14 and 15 passes get.
constexpr GLJitterTable c_j13 = GLJitterTable(c_j16).first(13);
constexpr GLJitterTable c_j14 = GLJitterTable(c_j16).first(14);
constexpr GLJitterTable c_j15 = GLJitterTable(c_j16).first(15);

// Indexed by the pass count; entries 0 and 1 are empty.
constexpr std::array<GLJitterTable, GLJitterOffsetManager::cMaxJitterSteps + 1> c_arrTables = {
    GLJitterTable(), GLJitterTable(), c_j2,  c_j3,  c_j4,  c_j5,  c_j6,  c_j7, c_j8,
    c_j9,            c_j10,           c_j11, c_j12, c_j13, c_j14, c_j15, c_j16};

// Entry n must hold n pairs, because the pass count is used directly as the index. A table in the
// wrong slot stops the build.
constexpr bool TablesMatchPassCounts() {
    for (std::size_t n = GLJitterOffsetManager::cMinJitterSteps; n < c_arrTables.size(); ++n)
        if (c_arrTables[n].size() != n) return false;
    return true;
}
static_assert(TablesMatchPassCounts());

}  // namespace

// For example, 5 passes and pass 1 give (0.3, 0.1), the second pair of c_j5.
void GLJitterOffsetManager::GetJitterXY(int32_t nTotalJitterSteps, int32_t nCurrentJitterStep, float& fJitterX,
                                        float& fJitterY) {
    // Set before the range checks, so that both early returns leave defined outputs.
    fJitterX = 0;
    fJitterY = 0;
    if (nTotalJitterSteps < cMinJitterSteps || nTotalJitterSteps > cMaxJitterSteps) return;
    GLJitterTable arrTable = c_arrTables[static_cast<std::size_t>(nTotalJitterSteps)];
    // The frame loop only asks for passes inside the table; anything else gets the pixel origin
    // rather than a read past the table.
    if (nCurrentJitterStep < 0 || static_cast<std::size_t>(nCurrentJitterStep) >= arrTable.size()) return;
    fJitterX = arrTable[static_cast<std::size_t>(nCurrentJitterStep)].x;
    fJitterY = arrTable[static_cast<std::size_t>(nCurrentJitterStep)].y;
}

}  // namespace Vevoror::Chart::ZARazi
