// What the drawing code needs from a font beyond its public face: the Cairo face that draws its
// glyphs and the glyph index of a character.
#pragma once

#include <ZARazi/Platform/Font.h>

#include <cairo.h>

#include <cstdint>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

// The Cairo face of the font's face file, drawn with the same hinting its metrics are read
// with; null once the font is disposed. The font keeps the reference.
cairo_font_face_t* GetCairoFace(const Font& font);
// The face's glyph for a character; 0, the missing-glyph shape, when the face has none.
uint32_t GetGlyphIndex(const Font& font, char16_t code);

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
