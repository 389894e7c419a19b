/*
 * Paints text straight into a picture's planes from a built-in table of capitals, digits and
 * punctuation. draw_text first darkens a band and removes its colour, then asks rows_of for each
 * character's bit rows and paints their set bits as white squares of scale x scale pixels.
 * text_width sizes the band with the same advance per character that places the glyphs. The band
 * has to come first, since it would darken the glyphs too.
 */
#include "font.h"

#include <cctype>
#include <cstdint>

namespace zefsynth {
namespace {

// One character's bitmap, rows from top to bottom: in '7' the first row, 0b11111, is the bar
// across all five columns.
struct Glyph {
    char c;
    uint8_t rows[GLYPH_HEIGHT];  // bit 4 is the leftmost column
};

// clang-format off
const Glyph GLYPHS[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'D', {0b11100, 0b10010, 0b10001, 0b10001, 0b10001, 0b10010, 0b11100}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
    {'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    {'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}},
    {'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    {'Y', {0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100}},
    {'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {'/', {0b00000, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b00000}},
    {'%', {0b11000, 0b11001, 0b00010, 0b00100, 0b01000, 0b10011, 0b00011}},
    {'#', {0b01010, 0b01010, 0b11111, 0b01010, 0b11111, 0b01010, 0b01010}},
    {'(', {0b00010, 0b00100, 0b01000, 0b01000, 0b01000, 0b00100, 0b00010}},
    {')', {0b01000, 0b00100, 0b00010, 0b00010, 0b00010, 0b00100, 0b01000}},
    {',', {0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b00100, 0b01000}},
    {'_', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b11111}},
    {'+', {0b00000, 0b00100, 0b00100, 0b11111, 0b00100, 0b00100, 0b00000}},
};
// clang-format on

const uint8_t* rows_of(char c) {
    // toupper is undefined for negative values other than EOF, so a byte above 0x7F has to pass
    // through unsigned char first where char is signed.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : GLYPHS)
        if (g.c == c) return g.rows;
    return nullptr;  // a blank
}

}  // namespace

// Counts bytes, not letters, so a two-byte UTF-8 character takes two cells, just as it does in
// draw_text.
int text_width(const std::string& text, int scale) {
    // The formula below would give -scale for an empty string.
    if (text.empty()) return 0;
    // The last character needs no space after it, hence the -1: two characters at scale 2 are (2 *
    // 6 - 1) * 2 = 22 pixels wide.
    return (static_cast<int>(text.size()) * GLYPH_ADVANCE - 1) * scale;
}

void draw_text(Picture& picture, int x, int y, int scale, const std::string& text) {
    if (scale < 1) scale = 1;
    // The band: luma darkened to a third, colour made neutral.
    const int x0 = x - scale, y0 = y - scale;
    // x1 and y1 are exclusive. Two characters at x = 10 and scale 2 give x0 = 8 and x1 = 10 + 22 +
    // 2 = 34. An empty text still gets a band 2 * scale wide.
    const int x1 = x + text_width(text, scale) + scale, y1 = y + GLYPH_HEIGHT * scale + scale;
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px)
            if (picture.inside(px, py)) {
                uint8_t& l = picture.luma(px, py);
                // Only the part above video black (16) is divided: 235 becomes 16 + 219 / 3 = 89,
                // and values of 16 or less become 16.
                l = static_cast<uint8_t>(16 + (l - 16 > 0 ? (l - 16) / 3 : 0));
                // One chroma sample covers two columns and sub_y rows, so it is set several times
                // to the same value. Where the band's edge cuts through a sample, the pixel just
                // outside loses its colour too.
                picture.set_chroma(px, py, 128, 128);
            }
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = rows_of(text[i]);
        // The cell stays dark, and later characters keep their places because gx is computed from
        // i.
        if (!rows) continue;
        const int gx = x + static_cast<int>(i) * GLYPH_ADVANCE * scale;
        for (int r = 0; r < GLYPH_HEIGHT; ++r)
            for (int c = 0; c < GLYPH_WIDTH; ++c) {
                // c = 0 tests bit 4, the leftmost column, and c = 4 tests bit 0.
                if (!(rows[r] & (0x10 >> c))) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int px = gx + c * scale + dx, py = y + r * scale + dy;
                        // luma() does no range check of its own, so this test keeps text that
                        // hangs over an edge from writing outside the plane. 235 is white in video
                        // range.
                        if (picture.inside(px, py)) picture.luma(px, py) = 235;
                    }
            }
    }
}

}  // namespace zefsynth
