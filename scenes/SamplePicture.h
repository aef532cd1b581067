// The picture the textured sample scene shows when no --texture is given, and the code that
// made it (zarazi-render --write-sample-picture FILE writes it again).
#pragma once

#include <string>

namespace ZARaziRender {

// The shipped picture's path: the installed copy for an installed command, else the one beside
// the program's sources.
std::string SamplePicturePath();
// Draws the picture: an upward arrow on a gradient with a coloured square in each corner (red
// top left, green top right, blue bottom left, yellow bottom right), so that a wrong or mirrored
// mapping is easy to see.
void WriteSamplePicture(const std::string& path);

}  // namespace ZARaziRender
