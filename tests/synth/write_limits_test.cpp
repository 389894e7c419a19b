// The maker under a file size limit: a file whose index cannot be written
// whole is an error, not a finished file, and zeftool synth says what it
// could not write and exits 1 instead of being ended by the limit's signal.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "run_writer.h"
#include "support/file_size_limit.h"
#include "synth_support.h"
#include "zefreader.h"

namespace synth_test {
namespace {

Bytes picture_record(int i) {
    const int size = 900 + 37 * i;
    PicHeader* h = zefReader_generatePicHeader(1, 0, size, 1700000000000LL + 100 * i, "Gate", 64, 48, 0);
    Bytes r(sizeof(PicHeader) + static_cast<size_t>(size), static_cast<uint8_t>(i));
    std::memcpy(r.data(), h, sizeof(PicHeader));
    zefReader_freePicHeader(h);
    return r;
}

// The limit comes after the records were written and before the file is
// finished: the records reached the file, its index cannot.
TEST(WriteLimits, AFileWhoseIndexCannotBeWrittenIsAnError) {
    const std::string base = make_folder("unfinished") + "/rec";
    zefsynth::RunWriter writer(base, 1 << 20);
    std::string error;
    int64_t end = 28 + 2 * 12 + 160;
    for (int i = 0; i < 20; ++i) {
        const Bytes r = picture_record(i);
        ASSERT_TRUE(writer.write(r, false, 1700000000000LL + 100 * i, error)) << error;
        end += static_cast<int64_t>(r.size());
    }
    bool finished = true;
    {
        zef_test::FileSizeLimit limit(static_cast<rlim_t>(end + 8));  // the index header is cut short
        ASSERT_TRUE(limit.set());
        finished = writer.finish(error);
    }
    EXPECT_FALSE(finished);
    EXPECT_NE(error.find("cannot finish " + base + ".zef"), std::string::npos) << error;
}

struct Ran {
    int status = -1;     // exit status, -1 when ended by a signal
    int signal = 0;      // the signal that ended it
    std::string output;  // standard output and error
};

// zeftool with `arguments`, in a child process under a file size limit.
Ran zeftool_limited(const std::vector<std::string>& arguments, rlim_t limit) {
    Ran r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        struct rlimit l;
        getrlimit(RLIMIT_FSIZE, &l);
        l.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &l);
        std::vector<char*> argv = {const_cast<char*>(ZEFTOOL_BINARY)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZEFTOOL_BINARY, argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) r.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

TEST(WriteLimits, ZeftoolSynthUnderAFileSizeLimitSaysSoAndExits1) {
    const std::string folder = make_folder("limited");
    const Ran r = zeftool_limited({"synth", folder + "/rec", "--seconds", "3"}, 4 << 20);
    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal;
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("zeftool synth: cannot write " + folder + "/rec_000.zef"), std::string::npos) << r.output;
    struct stat st;
    EXPECT_NE(stat((folder + "/rec_000.zef").c_str(), &st), 0) << "no empty file is left";
}

}  // namespace
}  // namespace synth_test
