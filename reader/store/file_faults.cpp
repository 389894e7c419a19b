// The file layer's faults on demand (see store/file_faults.h). Part of the
// static archive the tests link only.
#include "store/file_faults.h"

#include <errno.h>

#include <vector>

namespace {

struct ShortWrite {
    int call;
    uint32_t bytes;
};

struct Faults {
    int calls[ZF_OP_COUNT] = {};
    std::vector<int> failing[ZF_OP_COUNT];  // call numbers that fail
    std::vector<ShortWrite> short_writes;
    bool end_armed = false;
    uint64_t end_offset = 0;
};

Faults& faults() {
    static Faults f;
    return f;
}

int index_of(ZfOp op) {
    return static_cast<int>(op);
}

// Takes `call` out of `list`; true when it was there.
template <typename T, typename Match>
bool take(std::vector<T>& list, Match match) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (match(*it)) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace

void zf_faults_fail_call(ZfOp op, int n) {
    Faults& f = faults();
    if (n >= 1) f.failing[index_of(op)].push_back(f.calls[index_of(op)] + n);
}

void zf_faults_short_write(int n, uint32_t bytes) {
    Faults& f = faults();
    if (n >= 1) f.short_writes.push_back({f.calls[index_of(ZfOp::write)] + n, bytes});
}

void zf_faults_writes_end_at(uint64_t offset) {
    faults().end_armed = true;
    faults().end_offset = offset;
}

int zf_faults_calls(ZfOp op) {
    return faults().calls[index_of(op)];
}

void zf_faults_reset() {
    faults() = Faults();
}

bool zf_fault_due(ZfOp op) {
    Faults& f = faults();
    const int call = ++f.calls[index_of(op)];
    if (!take(f.failing[index_of(op)], [call](int c) { return c == call; })) return false;
    errno = EIO;
    return true;
}

uint32_t zf_fault_write_allowance(uint64_t position, uint32_t count) {
    if (zf_fault_due(ZfOp::write)) return 0;
    Faults& f = faults();
    const int call = f.calls[index_of(ZfOp::write)];
    uint32_t allowed = count;
    for (auto it = f.short_writes.begin(); it != f.short_writes.end(); ++it) {
        if (it->call != call) continue;
        if (it->bytes < allowed) allowed = it->bytes;
        f.short_writes.erase(it);
        break;
    }
    bool at_end = false;
    if (f.end_armed) {
        const uint64_t room = position < f.end_offset ? f.end_offset - position : 0;
        if (room < allowed) {
            allowed = static_cast<uint32_t>(room);
            at_end = true;
        }
    }
    if (allowed == 0 && count > 0) errno = at_end ? ENOSPC : EIO;
    return allowed;
}
