// Internal helpers of the round shapes: how an arc is cut into angles, sine and cosine as the
// shapes take them, and the rectangle that carries a texture over a disc slice.
#pragma once

#include <ZARazi/GLVector.h>

#include <cmath>
#include <cstdint>

namespace Vevoror::Chart::ZARazi::Arc {

// Sine and cosine in double precision, rounded to float.
inline float Cos(float fAngle) { return static_cast<float>(std::cos(static_cast<double>(fAngle))); }
inline float Sin(float fAngle) { return static_cast<float>(std::sin(static_cast<double>(fAngle))); }

// The most steps an arc is cut into: a full turn and a little more. An arc that goes round
// more than once is drawn over its first turn and then straight on to its end angle, which
// looks the same; without the bound, an infinite or enormous angle would keep the loop going
// forever, or for as long as adding the step still changes the angle.
inline int32_t MaxSteps(float fStep) {
    // A step that is not positive (or NaN) never advances: one last sample ends the arc. A step
    // so small that a turn takes more steps than an int holds is bounded as well.
    if (!(fStep > 0.0f)) return 0;
    const double dSteps = std::ceil(6.2831855 / double(fStep));
    return dSteps > 1e6 ? 1000002 : static_cast<int32_t>(dSteps) + 2;
}

// Calls f(angle) for every sample of the arc from fFrom to fTo: fFrom, then fFrom advanced by
// fStep (accumulated in single precision) while the value stays below fTo, then fTo exactly.
// An arc whose start is not below its end has the one sample fTo. Returns the first
// accumulated value not below fTo (fFrom when there was none).
template <class F>
inline float ForEachAngle(float fFrom, float fTo, float fStep, F&& f) {
    float a = fFrom;
    if (fFrom < fTo) {
        f(a);
        for (int32_t n = MaxSteps(fStep); n > 0; --n) {
            a += fStep;
            if (!(a < fTo)) break;
            f(a);
        }
    }
    f(fTo);
    return a;
}

// Calls f(a0, a1) for every piece of the arc from fFrom to fTo cut as ForEachAngle cuts it.
// When fFrom + fStep is not below fTo there is exactly one piece, (fFrom, fTo), even for an
// empty or reversed arc.
template <class F>
inline void ForEachPiece(float fFrom, float fTo, float fStep, F&& f) {
    float a0 = fFrom;
    float a = fFrom + fStep;
    for (int32_t n = MaxSteps(fStep); n > 0 && a < fTo; --n) {
        f(a0, a);
        a0 = a;
        a += fStep;
    }
    f(a0, fTo);
}

// The three corners (lower left, upper left, lower right) of the rectangle onto which a texture
// is projected over the slice of radius fRadius around vCenter from fBegin to fEnd: the arc
// side is the lower edge, the centre side the upper one, and the rectangle runs along the
// slice's bisector. A slice narrower than a half disc gets a rectangle from the centre to the
// arc as wide as the chord; a wider one a rectangle 2 × fRadius wide whose upper edge is the
// chord behind the centre. All three points lie at the centre's z.
inline void SliceTextureRectangle(const GLVector& vCenter, float fRadius, float fBegin, float fEnd, GLInternalVector& a,
                                  GLInternalVector& b, GLInternalVector& c) {
    const float fSweep = fEnd - fBegin;
    const float fMiddle = fBegin + fSweep * 0.5f;
    // u along the bisector, w a right angle clockwise from it.
    const float ux = Cos(fMiddle), uy = Sin(fMiddle);
    const float wx = uy, wy = -ux;
    float fHalfWidth, fNear;
    if (static_cast<double>(fSweep) < 3.141592653589793) {
        fHalfWidth = fRadius * Sin(fSweep * 0.5f);
        fNear = 0.0f;
    } else {
        fHalfWidth = fRadius;
        fNear = fRadius * Cos(fSweep * 0.5f);
    }
    const float cx = vCenter.x, cy = vCenter.y, cz = vCenter.z;
    a.SetXYZ(cx + fRadius * ux + fHalfWidth * wx, cy + fRadius * uy + fHalfWidth * wy, cz);
    b.SetXYZ(cx + fNear * ux + fHalfWidth * wx, cy + fNear * uy + fHalfWidth * wy, cz);
    c.SetXYZ(cx + fRadius * ux - fHalfWidth * wx, cy + fRadius * uy - fHalfWidth * wy, cz);
}

}  // namespace Vevoror::Chart::ZARazi::Arc
