// GLMatrix storage management, products and element-wise arithmetic.
#include <ZARazi/GLMatrix.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Vevoror::Chart::ZARazi {

// Holds a dense float matrix that owns its element array, and computes products, sums and
// differences. SetDimensions allocates the array and compares against the current members, so the
// constructors run Init before it. Operands of unsuitable size raise no error: Multiply returns
// its result argument untouched, while addition and subtraction return an empty matrix.
GLMatrix::GLMatrix() { Init(); }

GLMatrix::GLMatrix(int32_t nWidth, int32_t nHeight) {
    Init();
    SetDimensions(nWidth, nHeight);
}

GLMatrix::GLMatrix(const GLMatrix& rFrom) {
    Init();
    *this = rFrom;
}

GLMatrix::GLMatrix(GLMatrix&& rFrom) noexcept
    : m_nWidth(rFrom.m_nWidth),
      m_nHeight(rFrom.m_nHeight),
      m_pData(rFrom.m_pData),
      m_bColumnMajor(rFrom.m_bColumnMajor) {
    // The source must forget the array, or both destructors would delete it.
    rFrom.Init();
}

GLMatrix::~GLMatrix() { DeleteContents(); }

GLMatrix& GLMatrix::operator=(const GLMatrix& rFrom) {
    // Without this guard SetDimensions would zero the very elements about to be copied.
    if (this == &rFrom) return *this;
    // Copied along with the elements, since the raw copy below keeps their storage order.
    m_bColumnMajor = rFrom.m_bColumnMajor;
    SetDimensions(rFrom.m_nWidth, rFrom.m_nHeight);
    if (m_pData != nullptr) std::copy_n(rFrom.m_pData, GetSize(), m_pData);
    return *this;
}

GLMatrix& GLMatrix::operator=(GLMatrix&& rFrom) noexcept {
    if (this == &rFrom) return *this;
    DeleteContents();
    m_nWidth = rFrom.m_nWidth;
    m_nHeight = rFrom.m_nHeight;
    m_pData = rFrom.m_pData;
    m_bColumnMajor = rFrom.m_bColumnMajor;
    rFrom.Init();
    return *this;
}

// Overwrites the pointer without freeing it, so use it only on a matrix that owns nothing or has
// just handed its array over.
void GLMatrix::Init() {
    m_nWidth = 0;
    m_nHeight = 0;
    m_pData = nullptr;
    m_bColumnMajor = 1;
}

// Takes ownership: the array must come from new[] and fit the current dimensions, which stay as
// they are.
void GLMatrix::SetData(float* pNewData) {
    delete[] m_pData;
    m_pData = pNewData;
}

void GLMatrix::DeleteContents() {
    delete[] m_pData;
    m_pData = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
}

void GLMatrix::SetWidth(int32_t nWidth) { SetDimensions(nWidth, m_nHeight); }

void GLMatrix::SetHeight(int32_t nHeight) { SetDimensions(m_nWidth, nHeight); }

// Clears the elements even when the size is unchanged, so no call preserves contents. A size of
// zero or less is stored, but leaves the pointer null.
void GLMatrix::SetDimensions(int32_t nNewWidth, int32_t nNewHeight) {
    if (nNewWidth != m_nWidth || nNewHeight != m_nHeight) {
        delete[] m_pData;
        m_pData = nullptr;
        m_nWidth = nNewWidth;
        m_nHeight = nNewHeight;
        // Widening before the multiplication keeps the element count from overflowing int32_t.
        if (nNewWidth > 0 && nNewHeight > 0)
            m_pData = new float[static_cast<std::size_t>(nNewWidth) * static_cast<std::size_t>(nNewHeight)];
    }
    SetValue(0);
}

void GLMatrix::SetValue(float Value) {
    if (m_pData != nullptr) std::fill_n(m_pData, GetSize(), Value);
}

void GLMatrix::SetZero() { SetValue(0); }

void GLMatrix::SetIdentity() {
    SetValue(0);
    // A matrix that is not square stays all zero.
    if (m_nWidth != m_nHeight) return;
    for (int32_t i = 0; i < m_nWidth; ++i) SetElement(i, i, 1);
}

// The width of this matrix must equal the height of rWith. rResult may be larger than the product;
// elements outside the product's rows and columns keep their values.
GLMatrix& GLMatrix::Multiply(const GLMatrix& rWith, GLMatrix& rResult) const {
    if (m_nWidth != rWith.m_nHeight) return rResult;
    if (rResult.m_nHeight < m_nHeight || rResult.m_nWidth < rWith.m_nWidth) return rResult;
    // Writing the product into one of its own operands would overwrite elements still to be read.
    if (&rResult == this || &rResult == &rWith) {
        GLMatrix mThis(*this), mWith(rWith);
        // The operands are now separate copies, so the nested call cannot take this branch again.
        return mThis.Multiply(mWith, rResult);
    }
    for (int32_t c = 0; c < rWith.m_nWidth; ++c) {
        for (int32_t r = 0; r < m_nHeight; ++r) {
            float fSum = 0;
            for (int32_t k = 0; k < rWith.m_nHeight; ++k) fSum += GetElement(r, k) * rWith.GetElement(k, c);
            rResult.SetElement(r, c, fSum);
        }
    }
    return rResult;
}

// A 2-wide, 3-high matrix times a 4-wide, 2-high one gives 4 wide, 3 high. If the inner sizes
// differ, the result keeps the zeros it was constructed with.
GLMatrix GLMatrix::operator*(const GLMatrix& rWith) const {
    GLMatrix mResult(rWith.m_nWidth, m_nHeight);
    Multiply(rWith, mResult);
    return mResult;
}

GLMatrix GLMatrix::operator+(const GLMatrix& rWith) const {
    GLMatrix mResult;
    if (m_nWidth != rWith.m_nWidth || m_nHeight != rWith.m_nHeight) return mResult;
    mResult.SetDimensions(m_nWidth, m_nHeight);
    for (int32_t c = 0; c < m_nWidth; ++c)
        for (int32_t r = 0; r < m_nHeight; ++r) mResult.SetElement(r, c, GetElement(r, c) + rWith.GetElement(r, c));
    return mResult;
}

GLMatrix GLMatrix::operator-(const GLMatrix& rFrom) const {
    GLMatrix mResult;
    if (m_nWidth != rFrom.m_nWidth || m_nHeight != rFrom.m_nHeight) return mResult;
    mResult.SetDimensions(m_nWidth, m_nHeight);
    for (int32_t c = 0; c < m_nWidth; ++c)
        for (int32_t r = 0; r < m_nHeight; ++r) mResult.SetElement(r, c, GetElement(r, c) - rFrom.GetElement(r, c));
    return mResult;
}

}  // namespace Vevoror::Chart::ZARazi
