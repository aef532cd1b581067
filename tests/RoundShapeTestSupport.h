// Helpers for the tests of the round shapes (cones, cylinder, torus segment, pies): polygons
// rebuilt from recorded immediate-mode geometry, a check that a polygon soup is a closed
// surface wound consistently and lit by normals that agree with its winding, and a picture
// test that tells front faces from back faces by colour.
#pragma once

#include <ZARazi/GLTexture.h>
#include <ZARazi/GLTextureMapper.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/PrimitiveTestSupport.h"
#include "tests/SolidTestSupport.h"

namespace ZARaziTest {

// A polygon with the normal current at each of its vertices.
struct Poly {
    std::vector<Z::GLVector> v;
    std::vector<Z::GLVector> n;
};

// The polygons OpenGL assembles from a block of vertices (each with its normal) drawn in mode.
inline void AppendPolygons(GLenum mode, const std::vector<std::pair<Z::GLVector, Z::GLVector>>& block,
                           std::vector<Poly>& out) {
    const auto take = [&](std::initializer_list<std::size_t> idx) {
        Poly p;
        for (std::size_t i : idx) {
            p.v.push_back(block[i].first);
            p.n.push_back(block[i].second);
        }
        out.push_back(p);
    };
    const std::size_t n = block.size();
    switch (mode) {
        case GL_TRIANGLES:
            for (std::size_t i = 0; i + 2 < n; i += 3) take({i, i + 1, i + 2});
            break;
        case GL_TRIANGLE_FAN:
            for (std::size_t i = 1; i + 1 < n; ++i) take({0, i, i + 1});
            break;
        case GL_TRIANGLE_STRIP:
            for (std::size_t i = 0; i + 2 < n; ++i)
                if (i % 2 == 0)
                    take({i, i + 1, i + 2});
                else
                    take({i + 1, i, i + 2});
            break;
        case GL_QUADS:
            for (std::size_t i = 0; i + 3 < n; i += 4) take({i, i + 1, i + 2, i + 3});
            break;
        case GL_QUAD_STRIP:
            for (std::size_t i = 0; i + 3 < n; i += 2) take({i, i + 1, i + 3, i + 2});
            break;
        default:
            break;
    }
}

// The polygons of every glBegin/glEnd block of a recording, in the order OpenGL assembles them;
// with bArrays also those of every glDrawArrays, from the arrays the recording copied (a draw
// without the normal array takes the current normal).
inline std::vector<Poly> RecordedPolygons(const gl::CallLog& log, bool bArrays = false) {
    std::vector<Poly> out;
    Z::GLVector normal(0, 0, 1);
    GLenum mode = 0;
    std::vector<std::pair<Z::GLVector, Z::GLVector>> block;
    std::size_t nArrays = 0;
    const auto& calls = log.Calls();
    for (std::size_t k = 0; k < calls.size(); ++k) {
        const auto& c = calls[k];
        const std::string name = c.name;
        if (name == "glNormal3f") {
            normal = Z::GLVector(float(c.args[0]), float(c.args[1]), float(c.args[2]));
        } else if (name == "glBegin") {
            mode = GLenum(c.args[0]);
            block.clear();
        } else if (name == "glVertex3f") {
            block.emplace_back(Z::GLVector(float(c.args[0]), float(c.args[1]), float(c.args[2])), normal);
        } else if (name == "glEnd") {
            AppendPolygons(mode, block, out);
        } else if (name == "glDrawArrays" && bArrays) {
            while (nArrays < log.m_arrArrays.size() && log.m_arrArrays[nArrays].nCall < k) ++nArrays;
            if (nArrays == log.m_arrArrays.size() || log.m_arrArrays[nArrays].nCall != k) continue;
            const gl::RecordedArrays& a = log.m_arrArrays[nArrays];
            std::vector<std::pair<Z::GLVector, Z::GLVector>> drawn;
            for (std::size_t i = 0; i + 2 < a.vertices.size(); i += 3) {
                const Z::GLVector v(a.vertices[i], a.vertices[i + 1], a.vertices[i + 2]);
                const Z::GLVector nv = a.normals.size() == a.vertices.size()
                                           ? Z::GLVector(a.normals[i], a.normals[i + 1], a.normals[i + 2])
                                           : normal;
                drawn.emplace_back(v, nv);
            }
            AppendPolygons(GLenum(c.args[0]), drawn, out);
        }
    }
    return out;
}

// Everything a recording drew, from glBegin/glEnd and from arrays alike.
inline std::vector<Poly> DrawnPolygons(const gl::CallLog& log) { return RecordedPolygons(log, true); }

// The polygons form closed surfaces wound consistently: with points closer than fEps taken as
// one, every edge is run along as often in one direction as in the other.
inline void ExpectClosedSurface(const std::vector<Poly>& polys, float fEps = 1e-4f) {
    std::vector<Z::GLVector> points;
    const auto index = [&](const Z::GLVector& p) {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (Near(points[i], p, fEps)) return int(i);
        points.push_back(p);
        return int(points.size() - 1);
    };
    std::map<std::pair<int, int>, int> edges;
    for (const Poly& p : polys)
        for (std::size_t i = 0; i < p.v.size(); ++i) {
            const int a = index(p.v[i]), b = index(p.v[(i + 1) % p.v.size()]);
            if (a != b) ++edges[{a, b}];
        }
    int nOpen = 0;
    for (const auto& [e, n] : edges) {
        const auto back = edges.find({e.second, e.first});
        const int nBack = back == edges.end() ? 0 : back->second;
        if (n != nBack && nOpen++ < 5)
            ADD_FAILURE() << "edge " << Text(points[e.first]) << " -> " << Text(points[e.second]) << " runs " << n
                          << " times forward and " << nBack << " times back";
    }
    EXPECT_EQ(nOpen, 0);
    EXPECT_FALSE(polys.empty());
}

// The normal sent at every vertex of a polygon of some area lies on the side its winding faces.
inline void ExpectNormalsFollowWinding(const std::vector<Poly>& polys) {
    int nBad = 0;
    for (std::size_t f = 0; f < polys.size(); ++f) {
        const Poly& p = polys[f];
        Z::GLVector w = AreaVector(p.v);
        if (w.GetLength() < 1e-7f) continue;
        w.Normalize();
        for (std::size_t i = 0; i < p.n.size(); ++i)
            if (w.DotProduct(p.n[i]) <= 0.0f && nBad++ < 5)
                ADD_FAILURE() << "polygon " << f << " winds towards " << Text(w) << " but vertex " << Text(p.v[i])
                              << " has the normal " << Text(p.n[i]);
    }
    EXPECT_EQ(nBad, 0);
}

// The polygons close a convex solid around vInside: closed and wound consistently, every
// polygon of some area facing away from vInside and, with bNormals, lit from its outer side.
inline void ExpectClosedConvexSolid(const std::vector<Poly>& polys, const Z::GLVector& vInside, bool bNormals = true) {
    ExpectClosedSurface(polys);
    std::vector<Face> faces;
    for (const Poly& p : polys) faces.push_back({p.v, bNormals ? p.n[0] : AreaVector(p.v)});
    EXPECT_GE(ExpectConvexWoundOutward(faces, vInside), 4);
    if (bNormals) ExpectNormalsFollowWinding(polys);
}

// Largest count of any glDrawArrays in a recording.
inline double LargestDraw(const gl::CallLog& log) {
    double n = 0;
    for (const auto& c : log.Of("glDrawArrays")) n = std::max(n, c.args[2]);
    return n;
}

// The depth and colour write masks in the order a recording set them: "glDepthMask-",
// "glColorMask+", ...
inline std::vector<std::string> MaskCalls(const gl::CallLog& log) {
    std::vector<std::string> out;
    for (const auto& c : log.Calls()) {
        const std::string name = c.name;
        if (name == "glColorMask" || name == "glDepthMask") out.push_back(name + (c.args[0] != 0 ? "+" : "-"));
    }
    return out;
}

// Front and back pixels of one picture. A back pixel next to the background lies on the
// outline, where the rasteriser's snapped vertices may let the back face behind a silhouette
// cover a pixel centre just outside it (and beyond the silhouette the back face's plane is the
// nearer one); every other back pixel shows through a hole or a face wound the wrong way.
struct Sides {
    int nFront = 0;
    int nBack = 0;
    int nBackInside = 0;
};

// Renders a shape with culling off and two-sided lighting, front faces glowing red and back
// faces green, nothing else lit, after turning the scene by fTurnX degrees about x and then
// fTurnY about y; an orthographic view of ±fHalf units in every direction. pTexture (white) may be made current
// so that the textured paths are drawn. Counts the red and the green pixels.
inline Sides RenderSides(TestDevice& d, const std::function<void(TestDevice&)>& draw, float fTurnX, float fTurnY,
                         float fHalf, Z::GLTexture* pTexture = nullptr, Z::GLTextureMapper* pMapper = nullptr) {
    d.scene = [&](TestDevice& dev) {
        ClearTo(0, 0, 0);
        // The depth range only as deep as the view is wide: where a front face meets the back
        // face behind it on a silhouette, depth steps this fine keep them apart.
        const P::Size sz = dev.GetRenderSurface()->GetSurfaceDimensions();
        dev.GetRenderSurface()->SetViewport(0, 0, sz.Width, sz.Height);
        gl::MatrixMode(GL_PROJECTION);
        gl::LoadIdentity();
        gl::Ortho(-fHalf, fHalf, -fHalf, fHalf, -fHalf, fHalf);
        gl::MatrixMode(GL_MODELVIEW);
        gl::LoadIdentity();
        gl::Rotatef(fTurnX, 1, 0, 0);
        gl::Rotatef(fTurnY, 0, 1, 0);
        dev.m_bLightsEnabled = true;
        dev.ActivatePolygonRendering();
        const bool bCulling = dev.EnableTwoSidedRendering();
        const GLfloat black[4] = {0, 0, 0, 1}, red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
        gl::LightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)}) {
            gl::Materialfv(face, GL_AMBIENT, black);
            gl::Materialfv(face, GL_DIFFUSE, black);
            gl::Materialfv(face, GL_SPECULAR, black);
        }
        gl::Materialfv(GL_FRONT, GL_EMISSION, red);
        gl::Materialfv(GL_BACK, GL_EMISSION, green);
        if (pTexture) dev.SetTexture(pTexture, pMapper);
        draw(dev);
        if (pTexture) dev.SetTexture(nullptr, nullptr);
        dev.DeactivatePolygonRendering();
        dev.DisableTwoSidedRendering(bCulling);
    };
    d.Render();
    Sides s;
    const P::Bitmap& out = d.Output();
    const int w = out.GetWidth(), h = out.GetHeight();
    const auto background = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return true;
        const P::Color c = out.GetPixel(x, y);
        return c.R < 64 && c.G < 64;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const P::Color c = out.GetPixel(x, y);
            if (c.R > 128 && c.G < 64) ++s.nFront;
            if (c.G > 128 && c.R < 64) {
                ++s.nBack;
                bool bOutline = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) bOutline = bOutline || background(x + dx, y + dy);
                if (!bOutline) ++s.nBackInside;
            }
        }
    return s;
}

// Turns about x and y from which a closed shape is looked at.
inline const std::vector<std::pair<float, float>>& ViewingTurns() {
    static const std::vector<std::pair<float, float>> turns = {{0, 0},    {90, 0},    {-90, 0},  {180, 0},
                                                               {0, 90},   {0, -90},   {30, 45},  {-40, 160},
                                                               {70, 250}, {15, -100}, {-60, 30}, {120, 20}};
    return turns;
}

// Expects front faces from every viewing turn, and no back face but for a stray pixel or two
// on the outline.
inline void ExpectOnlyFrontFaces(TestDevice& d, const std::function<void(TestDevice&)>& draw, float fHalf,
                                 Z::GLTexture* pTexture = nullptr, Z::GLTextureMapper* pMapper = nullptr) {
    for (const auto& [x, y] : ViewingTurns()) {
        SCOPED_TRACE("turned " + std::to_string(x) + " about x, " + std::to_string(y) + " about y");
        const Sides s = RenderSides(d, draw, x, y, fHalf, pTexture, pMapper);
        EXPECT_GT(s.nFront, 20);
        EXPECT_EQ(s.nBackInside, 0);
        EXPECT_LE(s.nBack, 2);
    }
}

// A white picture, so that a textured shape keeps the colour it is lit with.
inline std::unique_ptr<P::Bitmap> WhitePicture() {
    auto bmp = std::make_unique<P::Bitmap>(2, 2, P::PixelFormat::Format24bppRgb);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) bmp->SetPixel(x, y, P::Color::FromArgb(255, 255, 255));
    return bmp;
}

// A picture of four colours, one per quadrant: red top left, green top right, blue bottom left,
// white bottom right.
inline std::unique_ptr<P::Bitmap> QuadrantsPicture() {
    auto bmp = std::make_unique<P::Bitmap>(2, 2, P::PixelFormat::Format24bppRgb);
    bmp->SetPixel(0, 0, P::Color::FromArgb(255, 0, 0));
    bmp->SetPixel(1, 0, P::Color::FromArgb(0, 255, 0));
    bmp->SetPixel(0, 1, P::Color::FromArgb(0, 0, 255));
    bmp->SetPixel(1, 1, P::Color::FromArgb(255, 255, 255));
    return bmp;
}

// A texture built from a picture in the device's context.
inline std::unique_ptr<Z::GLTexture> MakeTexture(TestDevice& d, const P::Bitmap& picture) {
    auto t = std::make_unique<Z::GLTexture>(&d);
    const bool bSelected = d.SelectContext(true);
    t->CreateFromBitmap(picture, false, P::Color(), P::InterpolationMode::NearestNeighbor);
    if (bSelected) d.SelectContext(false);
    return t;
}

}  // namespace ZARaziTest
