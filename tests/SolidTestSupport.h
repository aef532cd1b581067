// Helpers for the tests of curved solids: the polygons of recorded immediate-mode geometry with
// every strip, fan and quad strip unfolded, an outward-winding check for convex solids, a
// closedness check that tolerates rounding, and a picture count of front- and back-facing
// pixels under two-sided lighting.
#pragma once

#include "tests/PrimitiveTestSupport.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace ZARaziTest {

// Every polygon of the immediate-mode geometry in a recording, wound as OpenGL rasterises it,
// each with the normal current at its first vertex.
inline std::vector<Face> ImmediatePolygons(const gl::CallLog& log) {
    std::vector<Face> out;
    Z::GLVector normal;
    GLenum mode = 0;
    std::vector<std::pair<Z::GLVector, Z::GLVector>> pending;  // vertex, normal
    const auto add = [&](std::initializer_list<std::size_t> idx) {
        Face f;
        for (std::size_t i : idx) f.v.push_back(pending[i].first);
        f.n = pending[*idx.begin()].second;
        out.push_back(f);
    };
    for (const auto& c : log.Calls()) {
        const std::string name = c.name;
        if (name == "glNormal3f") {
            normal = Z::GLVector(float(c.args[0]), float(c.args[1]), float(c.args[2]));
        } else if (name == "glBegin") {
            mode = GLenum(c.args[0]);
            pending.clear();
        } else if (name == "glVertex3f") {
            pending.emplace_back(Z::GLVector(float(c.args[0]), float(c.args[1]), float(c.args[2])), normal);
        } else if (name == "glEnd") {
            const std::size_t n = pending.size();
            if (mode == GL_TRIANGLES) {
                for (std::size_t i = 0; i + 3 <= n; i += 3) add({i, i + 1, i + 2});
            } else if (mode == GL_QUADS) {
                for (std::size_t i = 0; i + 4 <= n; i += 4) add({i, i + 1, i + 2, i + 3});
            } else if (mode == GL_TRIANGLE_STRIP) {
                for (std::size_t i = 0; i + 3 <= n; ++i) {
                    if (i % 2 == 0)
                        add({i, i + 1, i + 2});
                    else
                        add({i + 1, i, i + 2});
                }
            } else if (mode == GL_TRIANGLE_FAN) {
                for (std::size_t i = 1; i + 2 <= n; ++i) add({0, i, i + 1});
            } else if (mode == GL_QUAD_STRIP) {
                for (std::size_t i = 0; i + 4 <= n; i += 2) add({i, i + 1, i + 3, i + 2});
            }
        }
    }
    return out;
}

// For a convex solid around vInside: every polygon that is not degenerate (area above fMinArea)
// is wound counter-clockwise seen from outside and was sent with a normal on its outer side.
// Returns the number of polygons checked.
inline int ExpectConvexWoundOutward(const std::vector<Face>& polys, const Z::GLVector& vInside,
                                    float fMinArea = 1e-6f) {
    int nChecked = 0;
    for (std::size_t i = 0; i < polys.size(); ++i) {
        const Face& p = polys[i];
        const Z::GLVector a = AreaVector(p.v);
        if (a.GetLength() * 0.5f <= fMinArea) continue;
        ++nChecked;
        Z::GLVector centre;
        for (const auto& v : p.v) centre.Add(centre, v);
        centre.Multiply(centre, 1.0f / float(p.v.size()));
        Z::GLVector out;
        out.Subtract(centre, vInside);
        EXPECT_GT(a.DotProduct(out), 0.0f) << "polygon " << i << " at " << Text(centre) << " is wound inwards";
        EXPECT_GT(a.DotProduct(p.n), 0.0f) << "polygon " << i << " at " << Text(centre) << " has the normal "
                                           << Text(p.n) << " on its inner side";
    }
    return nChecked;
}

// The polygons close a solid consistently: with vertices closer than fWeld taken as one, and
// polygons that collapse to fewer than three vertices left out, every edge is run along as
// often in one direction as in the other. A seam whose two sides are sampled at different
// points (a T-junction, a gap) leaves edges without partners.
inline void ExpectClosedWithin(const std::vector<Face>& polys, float fWeld) {
    struct Key {
        long x, y, z;
        bool operator<(const Key& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
    };
    std::map<Key, std::vector<int>> grid;
    std::vector<Z::GLVector> welded;
    const auto cell = [&](float f) { return long(std::floor(f / fWeld)); };
    const auto id = [&](const Z::GLVector& v) {
        const long cx = cell(v.x), cy = cell(v.y), cz = cell(v.z);
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz) {
                    const auto it = grid.find({cx + dx, cy + dy, cz + dz});
                    if (it == grid.end()) continue;
                    for (int i : it->second)
                        if (Near(welded[std::size_t(i)], v, fWeld)) return i;
                }
        welded.push_back(v);
        grid[{cx, cy, cz}].push_back(int(welded.size()) - 1);
        return int(welded.size()) - 1;
    };
    std::map<std::pair<int, int>, int> edges;
    for (const Face& p : polys) {
        std::vector<int> ids;
        for (const auto& v : p.v) {
            const int i = id(v);
            if (ids.empty() || ids.back() != i) ids.push_back(i);
        }
        while (ids.size() > 1 && ids.front() == ids.back()) ids.pop_back();
        if (ids.size() < 3) continue;
        for (std::size_t k = 0; k < ids.size(); ++k) ++edges[{ids[k], ids[(k + 1) % ids.size()]}];
    }
    int nOpen = 0;
    for (const auto& [e, n] : edges) {
        const auto back = edges.find({e.second, e.first});
        if (back != edges.end() && back->second == n) continue;
        if (++nOpen <= 5)
            ADD_FAILURE() << "edge " << Text(welded[std::size_t(e.first)]) << " -> "
                          << Text(welded[std::size_t(e.second)]) << " runs " << n << " times, back "
                          << (back == edges.end() ? 0 : back->second) << " times";
    }
    EXPECT_EQ(nOpen, 0) << "open edges";
}

struct SideCounts {
    int nFront = 0;
    int nBack = 0;
    // Back-facing pixels inside the outline (all four neighbours covered). Where a silhouette
    // edge falls exactly on pixel centres the rasteriser may give the pixel to the back face
    // beyond it, even on a closed solid; a hole or an inward face shows inside the outline.
    int nBackInside = 0;
};

// Renders draw alone, turned by fTurnX then fTurnY degrees in a centred orthographic view of
// ±fHalf, with culling off and two-sided lighting: front faces glow red, back faces green.
// Counts the pixels of each colour.
inline SideCounts CountSides(TestDevice& d, float fHalf, float fTurnX, float fTurnY,
                             const std::function<void(TestDevice&)>& draw) {
    d.scene = [&](TestDevice& dev) {
        ClearTo(0, 0, 0);
        CenteredOrtho(dev, fHalf);
        gl::Rotatef(fTurnX, 1, 0, 0);
        gl::Rotatef(fTurnY, 0, 1, 0);
        dev.ActivatePolygonRendering();
        const bool bCulling = dev.EnableTwoSidedRendering();
        gl::Enable(GL_LIGHTING);
        const GLfloat black[4] = {0, 0, 0, 1}, red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
        gl::LightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)}) {
            gl::Materialfv(face, GL_AMBIENT, black);
            gl::Materialfv(face, GL_DIFFUSE, black);
            gl::Materialfv(face, GL_SPECULAR, black);
            gl::Materialfv(face, GL_EMISSION, face == GL_FRONT ? red : green);
        }
        draw(dev);
        dev.DeactivatePolygonRendering();
        gl::Disable(GL_LIGHTING);
        dev.DisableTwoSidedRendering(bCulling);
    };
    d.Render();
    d.scene = nullptr;
    SideCounts counts;
    const P::Size s = d.GetRenderSurface()->GetSurfaceDimensions();
    const auto covered = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= s.Width || y >= s.Height) return false;
        const P::Color c = d.Output().GetPixel(x, y);
        return c.R > 64 || c.G > 64;
    };
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            const P::Color c = d.Output().GetPixel(x, y);
            if (c.R > 128 && c.G < 64) ++counts.nFront;
            if (c.G > 128 && c.R < 64) {
                ++counts.nBack;
                if (covered(x - 1, y) && covered(x + 1, y) && covered(x, y - 1) && covered(x, y + 1))
                    ++counts.nBackInside;
            }
        }
    return counts;
}

// A handful of directions from outside: straight on, from above and below, and obliquely.
inline constexpr float c_arrViewTurns[][2] = {{0, 0},   {90, 0},   {-90, 0},   {35, 25},  {-40, 140},
                                              {180, 0}, {20, -100}, {60, 210}, {-70, 315}, {10, 45}};

}  // namespace ZARaziTest
