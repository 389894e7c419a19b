// Telling a reused file's earlier records from its own.
#include "store/stale_records.h"

#include <cstdint>
#include <cstring>

#include "zefreader.h"

using record_scan::FileBytes;
using record_scan::Found;

namespace {

// A record's own time in milliseconds since 1970, as its header holds it.
int64_t time_ms(FileBytes& b, const Found& f) {
    uint32_t seconds = 0, ms = 0;
    if (f.kind == record_scan::KIND_AUDIO) {
        AudHeader a;
        const uint8_t* p = b.get(f.pos, sizeof a);
        if (!p) return -1;
        std::memcpy(&a, p, sizeof a);
        seconds = a.session_time, ms = a.milliseconds;
    } else if (f.kind == record_scan::KIND_LAYOUT) {
        LayoutHeader l;
        const uint8_t* p = b.get(f.pos, sizeof l);
        if (!p) return -1;
        std::memcpy(&l, p, sizeof l);
        seconds = l.session_time, ms = l.milliseconds;
    } else {
        PicHeader h;
        const uint8_t* p = b.get(f.pos, sizeof h);
        if (!p) return -1;
        std::memcpy(&h, p, sizeof h);
        seconds = h.session_time, ms = h.milliseconds;
    }
    return int64_t{seconds} * 1000 + ms % 1000;
}

bool follows_directly(const Found& before, const Found& after) { return before.pos + before.length == after.pos; }

}  // namespace

size_t records_of_this_recording(FileBytes& b, const std::vector<Found>& found) {
    // The last record that is surely this recording's.
    size_t last = 0;
    while (last + 1 < found.size() && follows_directly(found[last], found[last + 1])) ++last;
    if (last + 1 >= found.size()) return found.size();  // no damage between records
    const int64_t first = time_ms(b, found[0]);
    if (first < 0) return found.size();
    for (size_t i = last + 1; i < found.size(); ++i) {
        const int64_t t = time_ms(b, found[i]);
        if (t < 0) return found.size();
        if (t >= first) last = i;
    }
    // Records written right after it, without a gap, are its writer's too.
    while (last + 1 < found.size() && follows_directly(found[last], found[last + 1])) ++last;
    return last + 1;
}
