// A signal that ends tvx while it writes leaves nothing behind: no temporary
// beside the file of -o, which keeps what it held, and standard output
// appended to cut back to where it began. Each run is held mid-way by
// something it waits for (its input, or standard error), never by timing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"

namespace tvx {
namespace {

// How a run's standard descriptors and limits are set up.
struct Descriptors {
    int in = -1;   // standard input
    int out = -1;  // standard output
    int err = -1;  // standard error
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool hangupIgnored = false;  // as nohup starts a program
};

// Starts `tvx args...`. Between fork and exec only what is safe there.
pid_t Start(const std::vector<std::string>& args, const Descriptors& setup) {
    std::vector<std::string> words = {TVX_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    dup2(setup.in, 0);
    dup2(setup.out, 1);
    dup2(setup.err, 2);
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // SIGXFSZ would dump one
    const rlimit fileSize = {setup.fileSizeLimit, setup.fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
    // The test ignores SIGPIPE; tvx must start as a shell would start it.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGHUP, setup.hangupIgnored ? SIG_IGN : SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string Describe(int status) {
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "exited " + std::to_string(WEXITSTATUS(status));
}

// Waits until a file in `folder` whose name begins with `prefix` is written
// to; a watch set up before the run starts, so that nothing is missed.
class WriteWatch {
  public:
    WriteWatch(const std::string& folder, std::string prefix) : prefix_(std::move(prefix)) {
        fd_ = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(fd_, folder.c_str(), IN_MODIFY);
    }
    ~WriteWatch() { close(fd_); }
    // False when nothing came in a minute: the run is broken, not slow.
    bool Wait() {
        alignas(inotify_event) char buffer[4096];
        for (pollfd ready = {fd_, POLLIN, 0}; poll(&ready, 1, 60000) == 1;) {
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name).rfind(prefix_, 0) == 0) return true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

  private:
    int fd_ = -1;
    std::string prefix_;
};

// Reads what a pipe holds, without waiting for more.
void Drain(int fd) {
    if (fd < 0) return;
    fcntl(fd, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

// A pipe whose buffer is full: a write to it waits until it is read.
void FillPipe(int fds[2]) {
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(fds[1], block.data(), block.size()) > 0) {
    }
    while (write(fds[1], block.data(), 1) > 0) {
    }
    fcntl(fds[1], F_SETFL, 0);
}

std::string Lines(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "kathalu rAmuDu\n";
    return text;
}

// How a run is held while it writes.
enum class Held {
    kByInput,     // reads a pipe the test fills and keeps open
    kByProgress,  // converts a file and waits on the progress bar to a full pipe
};

struct Way {
    const char* how;
    std::vector<std::string> args;  // "FILE" and "IN" stand for the paths
    Held held;
    bool appended = false;   // standard output appended to FILE instead of -o
    bool fileExists = true;  // FILE holds "old text\n" before the run
};

class CliSignals : public ::testing::Test {
  protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);  // a run that ended early must not end the test
        folder_ = test::TempPath("cli-signal");
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        input_ = folder_ + "/in.txt";
        file_ = folder_ + "/out.txt";
        test::WriteFile(input_, Lines(200000));  // 3 MB
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::vector<std::string> Args(const Way& way) const {
        std::vector<std::string> args = way.args;
        for (std::string& arg : args) {
            if (arg == "FILE") arg = file_;
            if (arg == "IN") arg = input_;
        }
        return args;
    }

    std::string folder_;
    std::string input_;
    std::string file_;
};

const Way kWays[] = {
    {"convert -o of a file",
     {"convert", "--from", "ZAVUZORU", "--to", "UNICODE", "--progress", "--block-size", "4096",
      "-o", "FILE", "IN"},
     Held::kByProgress},
    {"convert of a file >> FILE",
     {"convert", "--from", "ZAVUZORU", "--to", "UNICODE", "--progress", "--block-size", "4096",
      "IN"},
     Held::kByProgress,
     true},
    {"convert -o of a pipe",
     {"convert", "--from", "ZAVUZORU", "--to", "UNICODE", "-o", "FILE"},
     Held::kByInput},
    {"convert -o of a pipe, new FILE",
     {"convert", "--from", "ZAVUZORU", "--to", "UNICODE", "-o", "FILE"},
     Held::kByInput,
     false,
     false},
    {"sort -o", {"sort", "--format", "ZAVUZORU", "-o", "FILE"}, Held::kByInput},
    {"date -o", {"date", "-o", "FILE"}, Held::kByInput},
};

TEST_F(CliSignals, ASignalThatEndsTheRunLeavesNothingBehind) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE};
    for (const Way& way : kWays) {
        for (const int sent : signals) {
            const std::string what = std::string(way.how) + ", " + strsignal(sent);
            std::filesystem::remove(file_);
            if (way.fileExists) test::WriteFile(file_, "old text\n");
            const std::vector<std::string> before = test::FolderEntries(folder_);
            Descriptors setup;
            int input[2] = {-1, -1};
            int progress[2] = {-1, -1};
            const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
            const int appended =
                way.appended ? open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
            setup.out = way.appended ? appended : null;
            WriteWatch watch(folder_, way.appended ? "out.txt" : ".tvx-");
            if (way.held == Held::kByInput) {
                ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
                setup.in = input[0];
                setup.err = null;
            } else {
                FillPipe(progress);
                setup.in = null;
                setup.err = progress[1];
            }
            const pid_t pid = Start(Args(way), setup);
            if (way.held == Held::kByInput) {
                // More than the pipe holds: written whole only once the run
                // has taken the rest, with its output made by then.
                const std::string text = Lines(100000);
                EXPECT_EQ(write(input[1], text.data(), text.size()), ssize_t(text.size())) << what;
            } else {
                EXPECT_TRUE(watch.Wait()) << what << ": nothing written";
            }
            if (way.appended) {
                EXPECT_GT(std::filesystem::file_size(file_), 9u) << what << ": nothing written";
            } else {
                EXPECT_NE(test::FolderEntries(folder_), before)
                    << what << ": no temporary while it runs";
            }
            kill(pid, sent);
            // Let go of the run: the signal, sent first, ends it before it
            // sees more input or room for its progress bar. (ThreadSanitizer
            // holds a signal back until the call the run waits in returns.)
            if (input[1] >= 0) close(input[1]);
            input[1] = -1;
            Drain(progress[0]);
            const int status = Wait(pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sent)
                << what << ": " << Describe(status);
            EXPECT_EQ(test::FolderEntries(folder_), before) << what;
            if (way.fileExists) {
                EXPECT_TRUE(test::ReadFile(file_) == "old text\n") << what << ": FILE changed";
            }
            for (const int fd : {input[0], input[1], progress[0], progress[1], null, appended}) {
                if (fd >= 0) close(fd);
            }
        }
    }
}

// A file size limit sends SIGXFSZ from the system itself, at the write
// that crosses it.
TEST_F(CliSignals, AFileSizeLimitLeavesNothingBehind) {
    for (const bool appended : {false, true}) {
        test::WriteFile(file_, "old text\n");
        Descriptors setup;
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        const int out = appended ? open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : null;
        setup.in = null;
        setup.out = out;
        setup.err = null;
        setup.fileSizeLimit = 1 << 20;
        std::vector<std::string> args = {"convert", "--from", "ZAVUZORU", "--to", "UNICODE"};
        if (!appended) args.insert(args.end(), {"-o", file_});
        args.push_back(input_);
        const int status = Wait(Start(args, setup));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
            << appended << ": " << Describe(status);
        EXPECT_EQ(test::FolderEntries(folder_), (std::vector<std::string>{"in.txt", "out.txt"}))
            << appended;
        EXPECT_TRUE(test::ReadFile(file_) == "old text\n") << appended << ": FILE changed";
        close(null);
        if (appended) close(out);
    }
}

// A signal the program was started with ignored (nohup) stays ignored: the
// run goes on and finishes.
TEST_F(CliSignals, AnIgnoredSignalStaysIgnored) {
    test::WriteFile(file_, "old text\n");
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    Descriptors setup;
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    setup.in = input[0];
    setup.out = null;
    setup.err = null;
    setup.hangupIgnored = true;
    const pid_t pid =
        Start({"convert", "--from", "ZAVUZORU", "--to", "ZAVUZORU", "-o", file_}, setup);
    const std::string text = Lines(100000);
    EXPECT_EQ(write(input[1], text.data(), text.size()), ssize_t(text.size()));
    kill(pid, SIGHUP);
    close(input[1]);
    const int status = Wait(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
    EXPECT_TRUE(test::ReadFile(file_) == text);
    close(input[0]);
    close(null);
}

}  // namespace
}  // namespace tvx
