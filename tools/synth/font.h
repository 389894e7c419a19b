// A tiny 5 x 7 bitmap font of our own, for the camera name and the time
// that recorders draw into their pictures.
#pragma once

#include <string>

#include "picture.h"

namespace zefsynth {

constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 7;
constexpr int GLYPH_ADVANCE = 6;  // one column of space between characters

// Width in pixels of `text` drawn at `scale`.
int text_width(const std::string& text, int scale);

// Draws `text` with its top left corner at (x, y) on a darkened band one
// pixel wider than the text all round: white glyphs, neutral colour, so it
// reads on any scene. Lower-case letters are drawn as capitals; characters
// the font lacks as blanks. Pixels outside the picture are left out.
void draw_text(Picture& picture, int x, int y, int scale, const std::string& text);

}  // namespace zefsynth
