#include "scene.h"

#include <algorithm>
#include <array>

#include "font.h"
#include "random.h"

namespace zefsynth {
namespace {

struct Style {
    uint8_t sky_cb, sky_cr;
    uint8_t ground_cb, ground_cr;
    uint8_t car_cb, car_cr;
    int building_at;     // left edge of the building, permille of the width
    int car_px_per_s;    // for a 352-pixel-wide picture
};

const Style STYLES[] = {
    {150, 118, 112, 132, 100, 200, 560, 70},  // blue sky, brown ground, red car
    {145, 122, 104, 120, 200, 110, 120, 55},  // green ground, blue car
    {155, 115, 118, 138, 90, 150, 680, 90},   // sandy ground, yellow car
    {135, 125, 110, 126, 128, 128, 300, 40},  // grey day, white car
};

// Sensor noise: a fixed table, indexed differently for every picture.
const std::array<int8_t, 65536>& noise_table() {
    static const std::array<int8_t, 65536> table = [] {
        std::array<int8_t, 65536> t{};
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

uint8_t clamp8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

struct Box {
    int x0, y0, x1, y1;
    bool has(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Where the moving things stand at this time, in luma pixels.
struct Layout {
    int horizon;
    Box building, car, person, lamp;
    int window_w, window_h;  // window pitch of the building
    int window_seed;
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
    return l;
}

bool window_lit(const Layout& l, int x, int y) {
    const int col = (x - l.building.x0) / l.window_w, row = (y - l.building.y0) / l.window_h;
    // the wall between the windows
    if ((x - l.building.x0) % l.window_w < l.window_w / 3 || (y - l.building.y0) % l.window_h < l.window_h / 3)
        return false;
    const uint32_t h = static_cast<uint32_t>(col * 73856093 ^ row * 19349663 ^ l.window_seed * 83492791);
    return (h >> 7) % 3 == 0;
}

int luma_at(const Layout& l, const Style&, int x, int y, int h, int64_t t) {
    if (l.person.has(x, y)) return y < l.person.y0 + (l.person.y1 - l.person.y0) / 4 ? 170 : 55;
    if (l.car.has(x, y)) {
        const int wheel = l.car.y1 - (l.car.y1 - l.car.y0) / 4;
        if (y >= wheel && ((x - l.car.x0) * 4 / std::max(1, l.car.x1 - l.car.x0)) % 3 != 1) return 30;
        return y < l.car.y0 + (l.car.y1 - l.car.y0) / 3 ? 150 : 95;
    }
    if (l.lamp.has(x, y)) return (t / 500) % 2 ? 240 : 60;
    if (l.building.has(x, y)) return window_lit(l, x, y) ? 215 : 135;
    if (y < l.horizon) return 200 - 70 * y / std::max(1, l.horizon);
    const int depth = (y - l.horizon) * 40 / std::max(1, h - l.horizon);
    const int tile = ((x >> 5) + ((y - l.horizon) >> 4)) & 1;
    return 70 + depth + tile * 14;
}

void chroma_at(const Layout& l, const Style& s, int x, int y, uint8_t& cb, uint8_t& cr) {
    if (l.car.has(x, y)) {
        cb = s.car_cb;
        cr = s.car_cr;
    } else if (l.person.has(x, y)) {
        cb = 140;
        cr = 100;
    } else if (l.lamp.has(x, y)) {
        cb = 90;
        cr = 170;
    } else if (l.building.has(x, y)) {
        cb = 124;
        cr = 132;
    } else if (y < l.horizon) {
        cb = s.sky_cb;
        cr = s.sky_cr;
    } else {
        cb = s.ground_cb;
        cr = s.ground_cr;
    }
}

}  // namespace

void paint_scene(Picture& p, const SceneFrame& f) {
    const Style& s = STYLES[static_cast<size_t>(f.style) % (sizeof STYLES / sizeof STYLES[0])];
    const Layout l = layout_for(p, s, f.t_ms);
    const auto& noise = noise_table();
    const uint32_t shift = f.frame_no * 2654435761u;
    // Padding rows and columns are painted too: the encoders read them.
    uint8_t* y_plane = p.y_plane();
    for (int y = 0; y < p.rows(); ++y) {
        uint8_t* row = y_plane + static_cast<size_t>(y) * p.stride();
        const uint32_t base = static_cast<uint32_t>(y) * 977u + shift;
        for (int x = 0; x < p.stride(); ++x)
            row[x] = clamp8(luma_at(l, s, x, y, p.height(), f.t_ms) + noise[(base + static_cast<uint32_t>(x)) & 0xFFFF]);
    }
    for (int cy = 0; cy < p.chroma_rows(); ++cy) {
        uint8_t* cb_row = p.cb_plane() + static_cast<size_t>(cy) * p.chroma_stride();
        uint8_t* cr_row = p.cr_plane() + static_cast<size_t>(cy) * p.chroma_stride();
        for (int cx = 0; cx < p.chroma_stride(); ++cx) chroma_at(l, s, cx * 2, cy * p.sub_y(), cb_row[cx], cr_row[cx]);
    }
    const int scale = std::max(1, (p.width() + 200) / 352);
    const int margin = 4 * scale;
    draw_text(p, margin, margin, scale, f.top_line);
    draw_text(p, margin, p.height() - margin - GLYPH_HEIGHT * scale, scale, f.bottom_line);
    if (!f.alarm_line.empty())
        draw_text(p, p.width() - margin - text_width(f.alarm_line, scale), margin, scale, f.alarm_line);
}

}  // namespace zefsynth
