// Writing a whole test recording through the store's writer. Kept apart from
// the record builders so that a test program using only the builders does
// not need the writer.
#include <cstring>

#include "store/format.h"
#include "store/partition.h"
#include "support/frame_records.h"

namespace zef_test {

namespace {

struct RecordFacts {
    uint32_t time;
    int channel;
    int type;
};

// Time, channel and record type of a record, from its own header, the way
// the library's writing export derives them (audio type 4, video its
// vid_format). Layout records go in as type 0.
RecordFacts facts_of(const Bytes& record) {
    uint32_t word = 0;
    if (record.size() >= 4) std::memcpy(&word, record.data(), 4);
    if (word == ZEF_AUD_VERSION && record.size() >= sizeof(AudHeader)) {
        AudHeader a;
        std::memcpy(&a, record.data(), sizeof a);
        return {a.session_time, a.channel - 1, 4};
    }
    if (word == ZEF_LAYOUT_MAGIC && record.size() >= sizeof(LayoutHeader)) {
        LayoutHeader l;
        std::memcpy(&l, record.data(), sizeof l);
        return {l.session_time, l.cam - 1, 0};
    }
    if (record.size() >= sizeof(PicHeader)) {
        PicHeader p;
        std::memcpy(&p, record.data(), sizeof p);
        int type = p.vid_format >= 0 && p.vid_format < 16 ? p.vid_format : 0;
        return {p.session_time, p.cam - 1, type};
    }
    return {0, 0, 0};
}

}  // namespace

int write_recording(const std::string& base, const std::vector<Bytes>& records, int max_entries) {
    PartitionContext* ctx =
        partition_write_initialise(base.c_str(), PARTITION_WANT_DATA | PARTITION_WANT_INDEX, max_entries, IDX_64);
    if (!ctx) return 0;
    bool ok = true;
    for (const Bytes& r : records) {
        RecordFacts f = facts_of(r);
        if (partition_write_data(ctx, r.data(), static_cast<int>(r.size()), f.time, f.channel, f.type) !=
            static_cast<int>(r.size()))
            ok = false;
    }
    int files = ctx->file_no + 1;
    partition_close_write(ctx);
    return ok ? files : 0;
}

}  // namespace zef_test
