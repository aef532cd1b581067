// GLPlane construction from a normal and a point.
#include <ZARazi/GLPlane.h>

namespace Vevoror::Chart::ZARazi {

void GLPlane::DefinePlane(const GLVector& vecNormal, const GLVector& vecPoint) {
    a = vecNormal.x;
    b = vecNormal.y;
    c = vecNormal.z;
    d = -(vecPoint.z * c + vecPoint.y * b + vecPoint.x * a);
}

void GLPlane::FillVector(float* arrValues) const {
    arrValues[0] = a;
    arrValues[1] = b;
    arrValues[2] = c;
    arrValues[3] = d;
}

}  // namespace Vevoror::Chart::ZARazi
