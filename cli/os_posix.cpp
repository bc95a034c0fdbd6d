#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <libgen.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "cli/os.h"

namespace tvx::cli::os {

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    throw SystemError(what + ": " + std::strerror(error));
}

// What a signal that ends the program undoes first: the temporary of an
// AtomicFile is removed, and standard output appended to is cut back to
// where it began. The handler may call only what is safe in it (unlink,
// ftruncate), so both are set up before the output is written and read
// through lock-free atomics.
std::atomic<const char*> temporaryToRemove{nullptr};
std::atomic<int> descriptorToCut{-1};
std::atomic<off_t> lengthToCutAt{0};
static_assert(std::atomic<const char*>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free && std::atomic<off_t>::is_always_lock_free);

// The signals whose default action ends the program and that a user, the
// system (a file size limit) or a closed pipe (standard error under
// --progress) may send while the output is written.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ};

// The thread that writes the output. A signal taken on another thread is
// passed on to it, so that no write of its is under way when the file is
// cut and none comes after.
pthread_t writingThread;

extern "C" void UndoAndEnd(int signal) {
    const int savedErrno = errno;
    if (!pthread_equal(pthread_self(), writingThread)) {
        pthread_kill(writingThread, signal);
        errno = savedErrno;
        return;
    }
    if (const char* temporary = temporaryToRemove.load()) unlink(temporary);
    if (const int fd = descriptorToCut.load(); fd >= 0) ftruncate(fd, lengthToCutAt.load());
    // Ended by the signal itself, as it would have been: the exit status
    // says which.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) sigaddset(&set, signal);
    return set;
}

// Installed once, on the thread that writes the output. A signal that the
// program was started with ignored (nohup, a background job) stays ignored.
void CatchEndingSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    writingThread = pthread_self();
    for (const int signal : kEndingSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = UndoAndEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

// Holds the ending signals back for its lifetime, so that a file made under
// it is known to the handler before a signal can end the program.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() {
        const sigset_t set = EndingSignals();
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t old_;
};

}  // namespace

void ReserveClosedStandardDescriptors() {
    // Goes upwards because open returns the lowest free number: with 0 in use and 1 closed it
    // returns 1, which fills the slot. A different number is closed again.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Reopened the wrong way round, each fails on use as a closed
        // descriptor does.
        const int reserved = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (reserved >= 0 && reserved != fd) close(reserved);
    }
}

std::vector<std::string> StartProgram(int argc, char** argv) {
    ReserveClosedStandardDescriptors();
#ifdef __GLIBC__
    // The converting threads take and give back a block's worth of memory
    // at a time. Grown in steps of 64 MiB of address space (only the pages
    // written are made), their heaps are not extended and shrunk again for
    // every block, which takes a process-wide lock and flushes every
    // thread's address cache each time.
    mallopt(M_TOP_PAD, 64 << 20);
#endif
    return std::vector<std::string>(argv, argv + argc);
}

bool WriteText(std::FILE* stream, std::string_view text) {
    return text.empty() || std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

std::FILE* OpenTemporaryFile() {
    return std::tmpfile();
}

HeldText::~HeldText() {
    if (data_) munmap(data_, capacity_);
}

// Moves the text to a new mapping, so pointers from an earlier view() no longer hold. The capacity
// must be at least size_. A failed mmap throws before a member changes, leaving the held text
// intact.
void HeldText::Reserve(std::size_t capacity) {
    // Reserved, not committed: only the pages written are made.
    void* memory = mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(memory, capacity, MADV_HUGEPAGE);  // a hint: without it, small pages
#endif
    if (data_) {
        std::memcpy(memory, data_, size_);
        munmap(data_, capacity_);
    }
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
}

void HeldText::Append(std::string_view text) {
    if (text.size() > capacity_ - size_) {
        constexpr std::size_t kStep = std::size_t(64) << 20;
        // A first append of 10 bytes maps 64 MiB, one of 100 MiB doubles that to 128 MiB. Doubling
        // keeps copies rare as the text grows.
        std::size_t capacity = std::max(capacity_ * 2, kStep);
        while (capacity - size_ < text.size()) capacity *= 2;
        Reserve(capacity);
    }
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
}

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

OutputStart::OutputStart(std::FILE* stream) : stream_(stream) {
    const int fd = fileno(stream);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return;
    if (S_ISREG(info.st_mode)) {
        // Appended to, it is written at its end wherever its position is.
        const int flags = fcntl(fd, F_GETFL);
        // In a 500-byte file, position 500 can be cut back to; position 200 cannot, as writing
        // there overwrites text. A failed lseek gives -1, which matches no size.
        const off_t position =
            (flags != -1 && (flags & O_APPEND)) ? info.st_size : lseek(fd, 0, SEEK_CUR);
        if (position != info.st_size) return;
        cutBack_ = true;
        end_ = std::uint64_t(info.st_size);
    } else {
        struct stat null {};
        if (!S_ISCHR(info.st_mode) || stat("/dev/null", &null) != 0 || !S_ISCHR(null.st_mode) ||
            null.st_rdev != info.st_rdev) {
            return;
        }
    }
    canTakeBack_ = true;
}

void OutputStart::TakeBack() const {
    if (!cutBack_) return;
    const int fd = fileno(stream_);
    if (ftruncate(fd, off_t(end_)) == 0) lseek(fd, off_t(end_), SEEK_SET);
    Keep();
}

void OutputStart::TakeBackOnSignal() const {
    if (!cutBack_) return;
    CatchEndingSignals();
    lengthToCutAt.store(off_t(end_));
    descriptorToCut.store(fileno(stream_));
}

void OutputStart::Keep() const {
    if (cutBack_) descriptorToCut.store(-1);
}

InputFile::InputFile(const std::string& path) {
    const bool useStdin = path.empty() || path == "-";
    name_ = useStdin ? "standard input" : path;
    stream_ = useStdin ? stdin : std::fopen(path.c_str(), "rb");
    if (!stream_) Fail("cannot open " + name_, errno);
    owned_ = !useStdin;
    struct stat info {};
    if (fstat(fileno(stream_), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            // A constructor that throws runs no destructor, so the stream is closed here.
            if (owned_) std::fclose(stream_);
            stream_ = nullptr;
            Fail("cannot read " + name_, EISDIR);
        }
        regular_ = S_ISREG(info.st_mode);
        size_ = regular_ ? static_cast<std::uint64_t>(info.st_size) : 0;
    }
}

InputFile::~InputFile() {
    if (owned_ && stream_) std::fclose(stream_);
}

std::size_t InputFile::ReadAt(void* buffer, std::size_t bytes, std::uint64_t offset) const {
    while (true) {
        // pread takes the offset itself and leaves the shared position alone, so threads can read
        // at once. It may return fewer bytes than asked; an interrupted call is repeated.
        const ssize_t got = ::pread(fileno(stream_), buffer, bytes, off_t(offset));
        if (got >= 0) return std::size_t(got);
        if (errno != EINTR) Fail("cannot read " + name_, errno);
    }
}

namespace {

// The file that `path` names, through symbolic links, also one that names
// a file yet to be made (which is then made, the link left as it is).
std::string ThroughLinks(const std::string& path) {
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        if (links == 40) Fail("cannot write " + path, ELOOP);
        std::vector<char> target(std::size_t(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = readlink(at.c_str(), target.data(), target.size());
        if (length < 0) Fail("cannot write " + path, errno);
        if (std::size_t(length) >= target.size()) continue;  // grown since: read again
        const std::string named(target.data(), std::size_t(length));
        const std::size_t slash = at.rfind('/');
        at =
            named[0] == '/' || slash == std::string::npos ? named : at.substr(0, slash + 1) + named;
    }
}

// Whether this user may write the file. Root, whom the system lets write
// any file, is refused a file that no one may write (a file made read-only
// on purpose), as cp refuses it to other users; a file only its owner may
// write is replaced for root, keeping its owner and mode.
bool MayWrite(const std::string& path, const struct stat& info) {
    // A read-only file system is told of when the file cannot be made.
    if (geteuid() != 0) {
        return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == EROFS;
    }
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path, bool force)
    : path_(ThroughLinks(path)), force_(force) {
    struct stat existing {};
    const bool exists = stat(path_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) Fail("cannot write " + path, errno);
        stream_ = fdopen(fd, "wb");
        if (!stream_) {
            const int error = errno;
            close(fd);
            Fail("cannot write " + path, error);
        }
        inPlace_ = true;
        return;
    }
    if (exists && !force && !MayWrite(path_, existing)) {
        throw SystemError("cannot write " + path +
                          ": the file is read-only to this user (--force replaces it)");
    }
    std::vector<char> copy(path_.begin(), path_.end());
    copy.push_back('\0');
    const std::string folder = dirname(copy.data());
    std::vector<char> pattern(folder.begin(), folder.end());
    const std::string suffix = "/.tvx-XXXXXX";
    pattern.insert(pattern.end(), suffix.begin(), suffix.end());
    pattern.push_back('\0');
    CatchEndingSignals();
    int fd = -1;
    {
        const EndingSignalsHeld held;
        fd = mkstemp(pattern.data());
        if (fd < 0) Fail("cannot write " + path, errno);
        temporary_ = pattern.data();
        temporaryToRemove.store(temporary_.c_str());
    }
    // The file keeps its owner where the system lets this user give it
    // (root; the group for one of its members) and its mode; a new file
    // gets the mode the user's umask gives. Set-user and set-group bits
    // stay only with the owner they were given for.
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            mode &= ~mode_t(S_ISUID);
            if (fchown(fd, uid_t(-1), existing.st_gid) != 0) mode &= ~mode_t(S_ISGID);
        }
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const int error = errno;
        close(fd);
        unlink(temporary_.c_str());
        temporaryToRemove.store(nullptr);
        Fail("cannot write " + path, error);
    }
}

AtomicFile::~AtomicFile() {
    if (stream_) std::fclose(stream_);
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporaryToRemove.store(nullptr);
    }
}

void AtomicFile::Commit() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (inPlace_) {
        const bool written = std::fflush(stream) == 0 && !std::ferror(stream);
        const int error = errno;
        if (std::fclose(stream) != 0 || !written)
            Fail("cannot write " + path_, written ? errno : error);
        return;
    }
    const bool written =
        std::fflush(stream) == 0 && !std::ferror(stream) && fsync(fileno(stream)) == 0;
    const int error = errno;
    if (std::fclose(stream) != 0 || !written)
        Fail("cannot write " + path_, written ? errno : error);
    if (rename(temporary_.c_str(), path_.c_str()) != 0) Fail("cannot write " + path_, errno);
    // The name is gone, and the handler must not keep the string it was in.
    temporaryToRemove.store(nullptr);
    temporary_.clear();
}

}  // namespace tvx::cli::os
