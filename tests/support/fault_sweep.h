// Sweeping the file layer's faults over a piece of work: every call of every
// operation the work makes, failing in turn, and every write cut short.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/file_faults.h"
#include "support/test_env.h"

namespace zef_test {

// The n-th call of op fails, or (short_write) the n-th write writes one
// byte only (the writer takes a short write up where it stopped).
struct Fault {
    ZfOp op;
    bool short_write;
    int n;
};

// "read 3", "short write 2", ... for test traces.
std::string fault_name(const Fault& f);
void arm_fault(const Fault& f);
// True when the armed call was reached (the fault struck).
bool fault_struck(const Fault& f);

// Runs `work` once without faults and returns every fault it can meet: for
// each operation in `ops`, each call the clean run made and one past them
// (which must change nothing), and with short writes each write. The clean
// run's log texts go to *clean_log.
std::vector<Fault> faults_met_by(const std::function<void()>& work, const std::vector<ZfOp>& ops, bool short_writes,
                                 std::vector<std::string>* clean_log);

// True when the log holds a message that the clean run's log does not.
bool logged_more(const LogCapture& log, const std::vector<std::string>& clean_log);

}  // namespace zef_test
