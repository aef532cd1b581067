// The N x N lit bar chart that both end-to-end programs draw: bar grid, heights, one material
// per row of bars, camera, light and the jitter offsets of four passes. Plain data and plain
// OpenGL only, so that the raw-OpenGL program needs nothing of the library.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace E2E {

struct Options {
    int n = 10;
    int width = 800;
    int height = 600;
    int jitter = 1;
    int pngLevel = 4;
    int pngThreads = 0;
    bool outlines = false;  // each bar's twelve edges as antialiased lines over the faces
    std::string out = "e2e.png";  // "none": no file, the frame only
    std::string raw;  // the final pixels, B, G, R, top row first, when given
};

inline Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const char* v = argv[i + 1];
        if (a == "--n") o.n = std::atoi(v);
        else if (a == "--size") std::sscanf(v, "%dx%d", &o.width, &o.height);
        else if (a == "--jitter") o.jitter = std::atoi(v);
        else if (a == "--png-level") o.pngLevel = std::atoi(v);
        else if (a == "--png-threads") o.pngThreads = std::atoi(v);
        else if (a == "--outlines") o.outlines = std::atoi(v) != 0;
        else if (a == "--out") o.out = v;
        else if (a == "--raw") o.raw = v;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            std::exit(2);
        }
    }
    if (o.n < 1 || (o.jitter != 1 && o.jitter != 4)) {
        std::fprintf(stderr, "--n must be at least 1 and --jitter 1 or 4\n");
        std::exit(2);
    }
    return o;
}

struct Bar {
    float cx, cy, cz, sx, sy, sz;
};

// Bar (i, j) of the grid: the grid is 100 units wide whatever N.
inline Bar BarAt(int n, int i, int j) {
    const float pitch = 100.0f / float(n);
    const float h = 5.0f + 40.0f * float(((i * 31 + j * 17) % 100)) / 100.0f;
    return Bar{-50.0f + pitch * (float(i) + 0.5f), h * 0.5f, -50.0f + pitch * (float(j) + 0.5f), pitch * 0.7f, h,
               pitch * 0.7f};
}

struct Material {
    float ambient[4], diffuse[4], specular[4], emission[4], shininess;
};

// The material of row j.
inline Material RowMaterial(int n, int j) {
    const float t = n > 1 ? float(j) / float(n - 1) : 0.0f;
    return Material{{0.2f + 0.7f * t, 0.4f, 0.9f - 0.6f * t, 1.0f},
                    {0.2f + 0.7f * t, 0.4f, 0.9f - 0.6f * t, 1.0f},
                    {0.3f, 0.3f, 0.3f, 1.0f},
                    {0.0f, 0.0f, 0.0f, 1.0f},
                    20.0f};
}

// The outlines' colour, blended over the faces.
constexpr float cOutline[4] = {0.15f, 0.15f, 0.18f, 0.8f};
constexpr float cLightPosition[4] = {0.3f, 1.0f, 0.6f, 0.0f};
constexpr float cWhite[4] = {1, 1, 1, 1};
constexpr double cFovY = 40.0, cNear = 10.0, cFar = 400.0;
constexpr double cEye[3] = {90, 110, 150}, cTarget[3] = {0, 10, 0};

// The pixel offsets of four jittered passes, each in [-0.5, 0.5).
constexpr float cJitter4[4][2] = {{3 / 8.f - 0.5f, 1 / 4.f - 0.5f},
                                  {1 / 8.f - 0.5f, 3 / 4.f - 0.5f},
                                  {7 / 8.f - 0.5f, 1 / 4.f - 0.5f},
                                  {5 / 8.f - 0.5f, 3 / 4.f - 0.5f}};

inline bool WantsFile(const Options& o) { return o.out != "none"; }

inline void WriteRaw(const std::string& path, const unsigned char* topRowBGR, int width, int height, long stride,
                     int pixelBytes) {
    if (path.empty()) return;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = topRowBGR + stride * y;
        for (int x = 0; x < width; ++x) std::fwrite(row + x * pixelBytes, 1, 3, f);
    }
    std::fclose(f);
}

// The frame's start for both programs: a white clear, the camera shifted by a pass's jitter
// offsets (in pixels) and the light.
inline void SetUpView(const Options& o, float jx, float jy) {
    glViewport(0, 0, o.width, o.height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(2.0f * jx / float(o.width), 2.0f * jy / float(o.height), 0.0f);
    gluPerspective(cFovY, double(o.width) / o.height, cNear, cFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(cEye[0], cEye[1], cEye[2], cTarget[0], cTarget[1], cTarget[2], 0, 1, 0);
    glLightfv(GL_LIGHT0, GL_POSITION, cLightPosition);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, cWhite);
    glEnable(GL_LIGHT0);
}

}  // namespace E2E
