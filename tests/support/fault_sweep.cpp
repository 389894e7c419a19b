/*
 * Turns one clean run into a list of faults to try. faults_met_by counts the file layer's calls
 * per operation; a caller then arms one fault, repeats the work, and asks fault_struck and
 * logged_more what happened. The call counters belong to the file layer, so fault_struck has to be
 * asked before they are reset.
 */
#include "support/fault_sweep.h"

#include <algorithm>

namespace zef_test {

std::string fault_name(const Fault& f) {
    // Indexed by the value of ZfOp, so the order must follow that enum.
    static const char* const NAMES[] = {"open", "read", "seek", "write", "resize", "create"};
    return std::string(f.short_write ? "short write" : NAMES[static_cast<int>(f.op)]) + " " + std::to_string(f.n);
}

void arm_fault(const Fault& f) {
    if (f.short_write)
        zf_faults_short_write(f.n, 1);
    else
        zf_faults_fail_call(f.op, f.n);
}

bool fault_struck(const Fault& f) { return zf_faults_calls(f.short_write ? ZfOp::write : f.op) >= f.n; }

std::vector<Fault> faults_met_by(const std::function<void()>& work, const std::vector<ZfOp>& ops, bool short_writes,
                                 std::vector<std::string>* clean_log) {
    std::vector<int> calls(ZF_OP_COUNT);
    {
        ZfFaultScope counting;
        LogCapture log;
        work();
        for (int op = 0; op < ZF_OP_COUNT; ++op) calls[op] = zf_faults_calls(static_cast<ZfOp>(op));
        clean_log->clear();
        for (const LogLine& l : log.lines()) clean_log->push_back(l.text);
    }
    std::vector<Fault> faults;
    for (ZfOp op : ops)
        for (int n = 1; n <= calls[static_cast<int>(op)] + 1; ++n) faults.push_back({op, false, n});
    if (short_writes)
        for (int n = 1; n <= calls[static_cast<int>(ZfOp::write)]; ++n) faults.push_back({ZfOp::write, true, n});
    return faults;
}

bool logged_more(const LogCapture& log, const std::vector<std::string>& clean_log) {
    // Compares texts, not counts: a clean message logged twice is nothing new.
    for (const LogLine& l : log.lines())
        if (std::find(clean_log.begin(), clean_log.end(), l.text) == clean_log.end()) return true;
    return false;
}

}  // namespace zef_test
