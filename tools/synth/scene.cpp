#include "scene.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "font.h"
#include "random.h"

namespace zefsynth {
namespace {

struct Style {
    uint8_t sky_cb, sky_cr;
    uint8_t ground_cb, ground_cr;
    uint8_t car_cb, car_cr;
    int building_at;   // left edge of the building, permille of the width
    int car_px_per_s;  // for a 352-pixel-wide picture
};

const Style STYLES[] = {
    {150, 118, 112, 132, 100, 200, 560, 70},  // blue sky, brown ground, red car
    {145, 122, 104, 120, 200, 110, 120, 55},  // green ground, blue car
    {155, 115, 118, 138, 90, 150, 680, 90},   // sandy ground, yellow car
    {135, 125, 110, 126, 128, 128, 300, 40},  // grey day, white car
};

// Sensor noise: a fixed table, read from a different place for every
// picture and row; a row's worth past the end lets a row be read whole.
constexpr size_t NOISE_PLACES = 65536;
constexpr size_t NOISE_ROW = 4096;  // wider than any picture
const std::array<int8_t, NOISE_PLACES + NOISE_ROW>& noise_table() {
    static const std::array<int8_t, NOISE_PLACES + NOISE_ROW> table = [] {
        std::array<int8_t, NOISE_PLACES + NOISE_ROW> t{};
        Random r(0x5EED5EEDull);
        for (int8_t& v : t) v = static_cast<int8_t>(r.range(-3, 3));
        return t;
    }();
    return table;
}

// A triangle wave 0..1..0 over `period` ms.
double triangle(int64_t t, int64_t period) {
    const double phase = static_cast<double>(t % period) / static_cast<double>(period);
    return phase < 0.5 ? phase * 2 : 2 - phase * 2;
}

struct Box {
    int x0, y0, x1, y1;
    bool has_row(int y) const { return y >= y0 && y < y1; }
};

// Where the things of the scene stand at this time, in luma pixels.
struct Layout {
    int horizon;
    Box building, car, person, lamp;
    int window_w, window_h;  // window pitch of the building
    int window_seed;         // which windows are lit changes every 3 s
    bool lamp_on;
};

Layout layout_for(const Picture& p, const Style& s, int64_t t) {
    const int w = p.width(), h = p.height();
    Layout l{};
    l.horizon = h * 2 / 5;
    const int bx = w * s.building_at / 1000;
    l.building = {bx, l.horizon - h / 4, bx + w / 4, l.horizon};
    const int car_w = w / 6, car_h = h / 9;
    const int64_t speed = static_cast<int64_t>(s.car_px_per_s) * w / 352;
    const int car_x = static_cast<int>((t * speed / 1000) % (w + car_w)) - car_w;
    const int car_y = l.horizon + (h - l.horizon) / 3;
    l.car = {car_x, car_y, car_x + car_w, car_y + car_h};
    const int pw = std::max(4, w / 40), ph = std::max(10, h / 12);
    const int px = w / 5 + static_cast<int>(triangle(t, 9000) * (w * 3 / 5));
    const int py = h - ph - h / 12 - static_cast<int>(triangle(t, 700) * 3);
    l.person = {px, py, px + pw, py + ph};
    const int lamp = std::max(4, w / 44);
    l.lamp = {w - lamp * 3, l.horizon - lamp * 2, w - lamp * 2, l.horizon - lamp};
    l.window_w = std::max(6, w / 22);
    l.window_h = std::max(6, h / 20);
    l.window_seed = static_cast<int>(t / 3000);
    l.lamp_on = (t / 500) % 2 != 0;
    return l;
}

bool window_lit(int col, int row, int seed) {
    const uint32_t h = static_cast<uint32_t>(col * 73856093 ^ row * 19349663 ^ seed * 83492791);
    return (h >> 7) % 3 == 0;
}

// Sets row[x0..x1) to v, clipped to [0, width).
void span(uint8_t* row, int width, int x0, int x1, uint8_t v) {
    x0 = std::max(0, x0);
    x1 = std::min(width, x1);
    if (x1 > x0) std::memset(row + x0, v, static_cast<size_t>(x1 - x0));
}

void paint_luma_row(uint8_t* row, int width, int y, int height, const Layout& l) {
    // Background: sky fading down to the horizon, then ground tiles that
    // brighten towards the camera.
    if (y < l.horizon) {
        std::memset(row, 200 - 70 * y / std::max(1, l.horizon), static_cast<size_t>(width));
    } else {
        const int base = 70 + (y - l.horizon) * 40 / std::max(1, height - l.horizon);
        const int odd = ((y - l.horizon) >> 4) & 1;
        for (int x = 0; x < width; x += 32) span(row, width, x, x + 32, static_cast<uint8_t>(base + (((x >> 5) + odd) & 1) * 14));
    }
    if (l.building.has_row(y)) {
        const int ry = y - l.building.y0;
        const bool window_row = ry % l.window_h >= l.window_h / 3;
        span(row, width, l.building.x0, l.building.x1, 135);
        if (window_row)
            for (int wx = l.building.x0; wx + l.window_w <= l.building.x1; wx += l.window_w) {
                const int col = (wx - l.building.x0) / l.window_w;
                if (window_lit(col, ry / l.window_h, l.window_seed))
                    span(row, width, wx + l.window_w / 3, wx + l.window_w, 215);
            }
    }
    if (l.lamp.has_row(y)) span(row, width, l.lamp.x0, l.lamp.x1, l.lamp_on ? 240 : 60);
    if (l.car.has_row(y)) {
        const int car_h = l.car.y1 - l.car.y0, car_w = std::max(1, l.car.x1 - l.car.x0);
        span(row, width, l.car.x0, l.car.x1, y < l.car.y0 + car_h / 3 ? 150 : 95);
        if (y >= l.car.y1 - car_h / 4) {  // two wheels, in the first and last third
            span(row, width, l.car.x0, l.car.x0 + (car_w + 3) / 4, 30);
            span(row, width, l.car.x0 + car_w / 2, l.car.x0 + (3 * car_w + 3) / 4, 30);
        }
    }
    if (l.person.has_row(y))
        span(row, width, l.person.x0, l.person.x1, y < l.person.y0 + (l.person.y1 - l.person.y0) / 4 ? 170 : 55);
}

// The scene's luma lies within 30..240, so noise of -3..3 needs no clamp.
void add_noise(uint8_t* row, int width, const int8_t* noise, uint32_t at) {
    const int8_t* n = noise + (at % NOISE_PLACES);
    for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(row[x] + n[x]);
}

// The colour planes, one chroma sample per 2 luma columns: spans of the
// same things, at half the width.
void paint_chroma_row(uint8_t* cb, uint8_t* cr, int width, int y, const Layout& l, const Style& s) {
    auto both = [&](const Box& b, uint8_t u, uint8_t v) {
        span(cb, width, (b.x0 + 1) >> 1, (b.x1 + 1) >> 1, u);
        span(cr, width, (b.x0 + 1) >> 1, (b.x1 + 1) >> 1, v);
    };
    const bool sky = y < l.horizon;
    std::memset(cb, sky ? s.sky_cb : s.ground_cb, static_cast<size_t>(width));
    std::memset(cr, sky ? s.sky_cr : s.ground_cr, static_cast<size_t>(width));
    if (l.building.has_row(y)) both(l.building, 124, 132);
    if (l.lamp.has_row(y)) both(l.lamp, 90, 170);
    if (l.car.has_row(y)) both(l.car, s.car_cb, s.car_cr);
    if (l.person.has_row(y)) both(l.person, 140, 100);
}

}  // namespace

void paint_scene(Picture& p, const SceneFrame& f) {
    const Style& s = STYLES[static_cast<size_t>(f.style) % (sizeof STYLES / sizeof STYLES[0])];
    const Layout l = layout_for(p, s, f.t_ms);
    const int8_t* noise = noise_table().data();
    const uint32_t shift = f.frame_no * 2654435761u;
    // Padding rows and columns are painted too: the encoders read them.
    for (int y = 0; y < p.rows(); ++y) {
        uint8_t* row = p.y_plane() + static_cast<size_t>(y) * p.stride();
        paint_luma_row(row, p.stride(), y, p.height(), l);
        add_noise(row, p.stride(), noise, static_cast<uint32_t>(y) * 977u + shift);
    }
    for (int cy = 0; cy < p.chroma_rows(); ++cy) {
        const size_t at = static_cast<size_t>(cy) * p.chroma_stride();
        paint_chroma_row(p.cb_plane() + at, p.cr_plane() + at, p.chroma_stride(), cy * p.sub_y(), l, s);
    }
    const int scale = std::max(1, (p.width() + 200) / 352);
    const int margin = 4 * scale;
    draw_text(p, margin, margin, scale, f.top_line);
    draw_text(p, margin, p.height() - margin - GLYPH_HEIGHT * scale, scale, f.bottom_line);
    if (!f.alarm_line.empty())
        draw_text(p, p.width() - margin - text_width(f.alarm_line, scale), margin, scale, f.alarm_line);
}

}  // namespace zefsynth
