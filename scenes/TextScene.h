// The text sample: kerning, the nine alignments, turned labels, accented Latin, Greek and
// Cyrillic, and multi-line text, all from textured glyph sheets.
#pragma once

#include "scenes/Scenes.h"

namespace ZARaziRender {

std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> MakeTextScene(const CameraOptions& options);

}  // namespace ZARaziRender
