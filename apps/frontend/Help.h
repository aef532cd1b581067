// What the commands print for --help and --list, kept apart from the renderer so that the
// front ends print it with nothing else loaded; the full commands print the same text.
#pragma once

#include <span>

namespace ZARaziFrontEnd {

void PrintRenderHelp();
void PrintViewerHelp();
void PrintServeHelp();

struct SceneName {
    const char* name;
    const char* description;
};
// The sample scenes, in the order of ZARaziRender::Scenes().
std::span<const SceneName> SceneNames();

// What the mouse and the keys do in the viewer, as its on-screen help and --help list them.
struct KeyHelp {
    const char* keys;
    const char* action;
};
std::span<const KeyHelp> KeyHelpLines();

}  // namespace ZARaziFrontEnd
