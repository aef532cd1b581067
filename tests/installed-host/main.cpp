// A host outside the project (built by add_subdirectory, or against an installed copy): one red
// bar on white, written to the PNG file named first; exits 1 when the picture is wrong.
#include <ZARazi/ZARazi.h>

#include <GL/gl.h>

#include <iostream>

using namespace Vevoror::Chart::ZARazi;

class Host : public GLDevice {
public:
    void OnRender() override {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ActivatePolygonRendering();
        SetColor(1, 0, 0, 1);
        Bar->Center = GLVector(0, 0, 0);
        Bar->Dimensions = GLVector(1, 1, 1);
        Bar->Render();
        DeactivatePolygonRendering();
    }
};

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Host host;
    host.Init(true, nullptr, Platform::Size(40, 40), -1);
    host.Render();
    auto* bmp = static_cast<GLBitmapRenderSurface*>(host.GetRenderSurface())->GetOutputBitmap();
    const Platform::Color centre = bmp->GetPixel(20, 20), corner = bmp->GetPixel(1, 1);
    bmp->Save(argv[1]);
    host.Dispose();
    if (centre.R != 255 || centre.G != 0 || corner.G != 255) {
        std::cerr << "unexpected picture\n";
        return 1;
    }
    return 0;
}
