/*
 * Gives the command-line tool its input and output on POSIX systems, with failures to open, read
 * or commit a file thrown as SystemError. Input is read through its stream or at offsets that
 * leave the stream's position alone. Output goes to a temporary file renamed into place by Commit,
 * to memory held until success, or to a stream whose starting point is noted first so that it can
 * be cut back. StartProgram has to run before other files are opened, or they could take the
 * number of a closed standard descriptor.
 */
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <libgen.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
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
    // Cutting does not move the position; without the seek a later write would leave a gap of
    // zeros after end_.
    if (ftruncate(fd, off_t(end_)) == 0) lseek(fd, off_t(end_), SEEK_SET);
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

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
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
        // Through symbolic links to the file they name.
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            path_ = resolved;
            std::free(resolved);
        }
    }
    std::vector<char> copy(path_.begin(), path_.end());
    copy.push_back('\0');
    const std::string folder = dirname(copy.data());
    std::vector<char> pattern(folder.begin(), folder.end());
    // For out/a.txt the pattern is out/.tvx-XXXXXX, for a.txt it is ./.tvx-XXXXXX. The folder must
    // be the same because rename cannot cross file systems.
    const std::string suffix = "/.tvx-XXXXXX";
    pattern.insert(pattern.end(), suffix.begin(), suffix.end());
    pattern.push_back('\0');
    const int fd = mkstemp(pattern.data());
    if (fd < 0) Fail("cannot write " + path, errno);
    temporary_ = pattern.data();
    // The file gets the mode it has, or that a new file would get.
    struct stat info {};
    mode_t mode = 0;
    if (stat(path.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once; a mask of 022 gives
        // a new file mode 0644.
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
        Fail("cannot write " + path, error);
    }
}

AtomicFile::~AtomicFile() {
    if (stream_) std::fclose(stream_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void AtomicFile::Commit() {
    // Taken out of the member first, so that the destructor does not close it again when Fail
    // throws.
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (inPlace_) {
        const bool written = std::fflush(stream) == 0 && !std::ferror(stream);
        const int error = errno;
        // fclose stands first so that it runs even after a failed write; the errno saved before it
        // then tells the earlier failure.
        if (std::fclose(stream) != 0 || !written)
            Fail("cannot write " + path_, written ? errno : error);
        return;
    }
    // The data is synced before the rename, so that a crash does not leave the final name on a
    // half-written file.
    const bool written =
        std::fflush(stream) == 0 && !std::ferror(stream) && fsync(fileno(stream)) == 0;
    const int error = errno;
    if (std::fclose(stream) != 0 || !written)
        Fail("cannot write " + path_, written ? errno : error);
    // If this fails, temporary_ keeps its name and the destructor removes the file.
    if (rename(temporary_.c_str(), path_.c_str()) != 0) Fail("cannot write " + path_, errno);
    temporary_.clear();
}

}  // namespace tvx::cli::os
