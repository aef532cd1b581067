// Writes the render command's image-map page for a picture of strips, one per URL on the
// command line: strip N is a sample chart's object with the tooltip "link N" linking to the URL
// (which gets "?element=0" appended, as the sample charts' links do). What the command would
// say about the links goes to standard error as the command says it.
//   linked-map OUT.html URL...   (the picture goes next to the page, as OUT.html.png)
#include "charts/frame/ChartScene.h"
#include "charts/picture/ImageMap.h"

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    namespace Z = Vevoror::Chart::ZARazi;
    namespace P = Vevoror::Chart::ZARazi::Platform;
    if (argc < 3) {
        std::cerr << "usage: linked-map OUT.html URL...\n";
        return 2;
    }
    try {
        constexpr int cStrip = 40, cHeight = 40;
        const int n = argc - 2;
        std::vector<std::unique_ptr<ZARaziRender::ChartObject>> links;
        Z::GLImageMapState state;
        state.Init(P::Size(cStrip * n, cHeight));
        for (int i = 0; i < n; ++i) {
            links.push_back(std::make_unique<ZARaziRender::ChartObject>(
                i, [i](int32_t) { return "link " + std::to_string(i); }, argv[i + 2]));
            const uint32_t index = state.AddEventSink(links.back().get(), 0);
            for (int y = 0; y < cHeight; ++y)
                for (int x = i * cStrip; x < (i + 1) * cStrip; ++x)
                    state.GetBitmap()->SetPixel(x, y, P::Color(255, uint8_t(index), uint8_t(index >> 8), uint8_t(index >> 16)));
        }
        const std::string html = argv[1];
        state.GetBitmap()->Save(html + ".png");
        const std::string name = html.substr(html.find_last_of('/') + 1) + ".png";
        const std::string warning = ZARaziRender::WriteImageMap(state, name, html).Warning();
        if (!warning.empty()) std::cerr << "zarazi-render: " << warning << "\n";
    } catch (const std::exception& e) {
        std::cerr << "linked-map: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
