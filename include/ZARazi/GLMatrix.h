// GLMatrix, a float matrix sized at run time, stored column-major like OpenGL's matrices.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLMatrix {
public:
    GLMatrix();
    GLMatrix(int32_t nWidth, int32_t nHeight);
    GLMatrix(const GLMatrix& rFrom);
    GLMatrix(GLMatrix&& rFrom) noexcept;
    virtual ~GLMatrix();

    GLMatrix& operator=(const GLMatrix& rFrom);
    GLMatrix& operator=(GLMatrix&& rFrom) noexcept;

    // Resets the fields to the empty state without releasing anything: only for a matrix that
    // owns no storage.
    void Init();

    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }
    // Number of elements, width × height.
    int32_t GetSize() const { return m_nWidth * m_nHeight; }
    float* GetData() { return m_pData; }
    const float* GetData() const { return m_pData; }
    // Releases the current storage and adopts pNewData, which must come from new float[] and
    // hold width × height elements; the size is unchanged.
    void SetData(float* pNewData);
    void DeleteContents();

    void SetWidth(int32_t nWidth);
    void SetHeight(int32_t nHeight);
    // Reallocates only when the size changes; in every case all elements become 0.
    void SetDimensions(int32_t nNewWidth, int32_t nNewHeight);
    void SetValue(float Value);
    void SetZero();
    // Zero, with ones on the diagonal only if the matrix is square.
    void SetIdentity();

    // No bounds check: callers keep the indices inside the matrix.
    float GetElement(int32_t nRow, int32_t nCol) const { return m_pData[Index(nRow, nCol)]; }
    void SetElement(int32_t nRow, int32_t nCol, float Element) { m_pData[Index(nRow, nCol)] = Element; }

    // rResult = this × rWith. rResult is not resized: it must already be this height tall and
    // rWith's width wide. When the inner dimensions differ, or rResult is too small, rResult is
    // returned untouched.
    GLMatrix& Multiply(const GLMatrix& rWith, GLMatrix& rResult) const;
    // this × rWith; a zero matrix of the product's size when the inner dimensions differ.
    GLMatrix operator*(const GLMatrix& rWith) const;
    // Element-wise; an empty 0 × 0 matrix when the sizes differ.
    GLMatrix operator+(const GLMatrix& rWith) const;
    GLMatrix operator-(const GLMatrix& rFrom) const;

protected:
    int32_t Index(int32_t nRow, int32_t nCol) const {
        return m_bColumnMajor != 0 ? nCol * m_nHeight + nRow : nRow * m_nWidth + nCol;
    }

    int32_t m_nWidth;
    int32_t m_nHeight;
    float* m_pData;
    // Storage order: non-zero for column-major. Every constructor sets it and copies take it over.
    int32_t m_bColumnMajor;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
