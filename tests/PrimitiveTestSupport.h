// Helpers for the chart-shape tests: a centred orthographic view, the draws and immediate-mode
// geometry a recording saw, and a check that a set of faces encloses a solid with every face
// wound counter-clockwise from outside.
#pragma once

#include "tests/TestSupport.h"

#include <ZARazi/GLVector.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ZARaziTest {

namespace gl = Vevoror::Chart::ZARazi::gl;

// x and y from -fHalf to fHalf over the whole surface, the viewer on +z.
inline void CenteredOrtho(const Z::GLDevice& device, float fHalf) {
    const P::Size s = device.GetRenderSurface()->GetSurfaceDimensions();
    device.GetRenderSurface()->SetViewport(0, 0, s.Width, s.Height);
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    gl::Ortho(-fHalf, fHalf, -fHalf, fHalf, -100.0, 100.0);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
}

// (mode, count) of every glDrawArrays recorded.
inline std::vector<std::pair<double, double>> Draws(const gl::CallLog& log) {
    std::vector<std::pair<double, double>> out;
    for (const auto& c : log.Of("glDrawArrays")) out.emplace_back(c.args[0], c.args[2]);
    return out;
}

// The arguments of every call of a three-float function ("glVertex3f", "glNormal3f").
inline std::vector<Z::GLVector> Vectors(const gl::CallLog& log, const std::string& name) {
    std::vector<Z::GLVector> out;
    for (const auto& c : log.Of(name)) out.emplace_back(float(c.args[0]), float(c.args[1]), float(c.args[2]));
    return out;
}

// Number of glBegin calls of one mode.
inline int Begins(const gl::CallLog& log, GLenum mode) {
    int n = 0;
    for (const auto& c : log.Of("glBegin"))
        if (c.args[0] == mode) ++n;
    return n;
}

inline bool Near(const Z::GLVector& a, const Z::GLVector& b, float eps = 1e-5f) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

inline std::string Text(const Z::GLVector& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Twice the area vector of a polygon (Newell's method): its direction is the winding normal.
inline Z::GLVector AreaVector(const std::vector<Z::GLVector>& poly) {
    Z::GLVector n;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Z::GLVector& a = poly[i];
        const Z::GLVector& b = poly[(i + 1) % poly.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// The unit normal that a polygon's vertex order gives (counter-clockwise = towards the viewer).
inline Z::GLVector WindingNormal(const std::vector<Z::GLVector>& poly) {
    Z::GLVector n = AreaVector(poly);
    n.Normalize();
    return n;
}

struct Face {
    std::vector<Z::GLVector> v;
    Z::GLVector n;  // the normal sent with the face
};

// Every face is wound counter-clockwise seen from outside (its winding normal points away from
// vInside and agrees with the normal sent), and every edge is shared by exactly two faces that
// run along it in opposite directions, so the faces close the solid.
inline void ExpectClosedAndOutward(const std::vector<Face>& faces, const Z::GLVector& vInside) {
    std::map<std::pair<std::string, std::string>, int> edges;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        const Face& face = faces[f];
        const Z::GLVector w = WindingNormal(face.v);
        Z::GLVector centre;
        for (const auto& p : face.v) centre.Add(centre, p);
        centre.Multiply(centre, 1.0f / float(face.v.size()));
        Z::GLVector out;
        out.Subtract(centre, vInside);
        EXPECT_GT(w.DotProduct(out), 0.0f) << "winding normal " << Text(w) << " points inwards";
        EXPECT_TRUE(Near(w, face.n, 1e-4f)) << "winding " << Text(w) << " vs normal " << Text(face.n);
        for (std::size_t i = 0; i < face.v.size(); ++i)
            ++edges[{Text(face.v[i]), Text(face.v[(i + 1) % face.v.size()])}];
    }
    for (const auto& [edge, n] : edges) {
        EXPECT_EQ(n, 1) << "edge " << edge.first << " -> " << edge.second << " used " << n << " times";
        const auto back = edges.find({edge.second, edge.first});
        EXPECT_TRUE(back != edges.end() && back->second == 1)
            << "edge " << edge.first << " -> " << edge.second << " has no face running back along it";
    }
}

}  // namespace ZARaziTest
