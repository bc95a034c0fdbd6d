#include "cli/stream.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/utf8.h"
#include "common/tvxcode.h"
#include "tvx_didazo/tvx_didazo.h"

namespace tvx::cli {

namespace {

// The formats whose readers write accent marks.
bool ReadsAccents(Format from) {
    switch (from) {
        case Format::Zavuzoru:
        case Format::TvxCode:
        case Format::Ansi:
        case Format::Iso15919Ansi:
        case Format::Iso15919:
        case Format::CollCode:
            return true;
        case Format::Unicode:
        case Format::TvxKbd:
        case Format::Inscript:
        case Format::Braille:
            return false;
    }
    return true;
}

// Whether a cut right after the space at `space` leaves both sides as the
// whole text has them. The reader must read the space as a space (the
// COLLCODE reader drops U+0020, and the units on either side would meet in
// the whole text), and what follows must not begin with an accent mark,
// which the glyph writer draws before the unit it follows; characters that
// the reader drops may stand in between. So a short window from the space on
// is read, as its block would be, and its first two codes decide. For a
// reader that writes accents, a window that reads as nothing after the space
// does not tell, and is not cut.
bool SpaceCutHolds(Format from, std::string_view text, std::size_t space) {
    constexpr std::size_t kWindow = 64;
    std::string narrow(text.substr(space, kWindow));
    std::u16string wide;
    const void* input = narrow.c_str();
    std::size_t n = narrow.size();
    if (IsWideFormat(from)) {
        // Up to the first sequence that is incomplete in the window, or bad.
        Utf8Error error{};
        if (!DecodeUtf8(narrow, wide, error))
            DecodeUtf8(narrow.substr(0, error.offset), wide, error);
        input = wide.c_str();
        n = wide.size();
    }
    thread_local Workspace workspace;
    const int size = ScratchSize(static_cast<long long>(kWindow));
    if (workspace.size() < size && !workspace.Grow(size)) return false;
    static const PropertyStore kNoProperties;
    if (!ReadWith(Module(), kNoProperties, workspace, from, input, static_cast<int>(n)))
        return false;
    const unsigned char* code = workspace.buffer(0);
    if (code[0] != SPACE) return false;
    return !ReadsAccents(from) || (code[1] != 0 && !IsAccentCode(code[1]));
}

struct Block {
    std::string text;
    std::uint64_t offset = 0;
};

struct BlockResult {
    std::string output;        // written with the quotation state the block starts in
    std::string outputIfOpen;  // Braille: written as if a quotation were open
    bool quoteDependent = false;
    int quoteMarks = 0;  // quotation marks in the TVXCODE text (Braille)
    bool failed = false;
    std::string message;
};

// One converter thread's working storage.
struct Worker {
    Workspace workspace;
    // Sized by the library's worst case and left uninitialised, so that only
    // the pages the output reaches are touched: a block of one 100 MB word
    // needs a 2 GB capacity but writes a small part of it.
    std::unique_ptr<unsigned char[]> output;
    std::size_t outputBytes = 0;
    std::u16string wideInput;

    void* Output(std::size_t bytes) {
        if (bytes > outputBytes) {
            output.reset();
            output.reset(new unsigned char[bytes]);
            outputBytes = bytes;
        }
        return output.get();
    }
};

void CheckNoNul(Format, std::string_view block, std::uint64_t offset, const std::string& what) {
    const std::size_t nul = block.find('\0');
    if (nul != std::string_view::npos) {
        throw StreamError{what + ": NUL character at byte offset " + std::to_string(offset + nul) +
                          " (the library's text cannot hold NUL)"};
    }
}

std::string EncodeOutput(Format to, const void* data, int length) {
    if (IsWideFormat(to)) {
        return EncodeUtf8(
            std::u16string_view(static_cast<const char16_t*>(data), std::size_t(length)));
    }
    return std::string(static_cast<const char*>(data), std::size_t(length));
}

BlockResult ConvertBlock(const tvx_telapai& module, const PropertyStore& properties, Format from,
                         Format to, const Block& block, Worker& worker, const std::string& what) {
    BlockResult result;
    try {
        const void* input = block.text.c_str();
        std::size_t n = block.text.size();
        if (IsWideFormat(from)) {
            Utf8Error error{};
            if (!DecodeUtf8(block.text, worker.wideInput, error)) {
                throw StreamError{what + ": invalid UTF-8 at byte offset " +
                                  std::to_string(block.offset + error.offset)};
            }
            input = worker.wideInput.c_str();
            n = worker.wideInput.size();
        }
        CheckNoNul(from, block.text, block.offset, what);
        // The library's lengths and sizes are ints: a block beyond them could
        // only be cut, so it is refused instead.
        constexpr std::size_t kMaxBlockUnits = (INT_MAX - 4096) / 20;
        if (n > kMaxBlockUnits) {
            throw StreamError{what + ": " + std::to_string(n) + " characters from byte offset " +
                              std::to_string(block.offset) +
                              " hold no line end or space to cut at; at most " +
                              std::to_string(kMaxBlockUnits) + " can be converted in one piece"};
        }
        const int size = ScratchSize(static_cast<long long>(n));
        if (size > worker.workspace.size() && !worker.workspace.Grow(size)) throw std::bad_alloc();
        ReadWith(module, properties, worker.workspace, from, input, static_cast<int>(n));
        const unsigned char* pivot = worker.workspace.buffer(0);
        const std::size_t unit = IsWideFormat(to) ? 2 : 1;
        void* out = worker.Output(std::size_t(size) * unit);

        bool quoteOpen = false;
        int length = WriteWith(module, properties, pivot, to, out, size, &quoteOpen);
        result.output = EncodeOutput(to, out, length);
        if (to == Format::Braille) {
            for (const unsigned char* p = pivot; *p; ++p) result.quoteMarks += *p == '"';
            if (result.quoteMarks > 0) {
                quoteOpen = true;
                length = WriteWith(module, properties, pivot, to, out, size, &quoteOpen);
                result.outputIfOpen = EncodeOutput(to, out, length);
                result.quoteDependent = true;
            }
        }
    } catch (const StreamError& error) {
        result.failed = true;
        result.message = error.message;
    } catch (const std::bad_alloc&) {
        result.failed = true;
        result.message = "out of memory";
    }
    return result;
}

class Progress {
  public:
    Progress(bool enabled, std::uint64_t total) : enabled_(enabled), total_(total) {}
    void Update(std::uint64_t done, bool final = false) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!final && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? double(done) / seconds / 1e6 : 0;
        char line[160];
        if (total_ > 0) {
            const double fraction = std::min(1.0, double(done) / double(total_));
            const int filled = static_cast<int>(fraction * 30);
            std::snprintf(line, sizeof line, "\r[%-30s] %3d%% %8.1f MB/s",
                          std::string(std::size_t(filled), '=').c_str(),
                          static_cast<int>(fraction * 100), rate);
        } else {
            std::snprintf(line, sizeof line, "\r%10.1f MB %8.1f MB/s", double(done) / 1e6, rate);
        }
        std::fputs(line, stderr);
        if (final) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

  private:
    bool enabled_;
    std::uint64_t total_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_{};
};

// Reads the input and hands out blocks in order.
class BlockReader {
  public:
    BlockReader(std::FILE* in, Format from, std::size_t blockBytes, const std::string& name)
        : in_(in), from_(from), blockBytes_(blockBytes), name_(name) {}

    bool Next(Block& block) {
        while (true) {
            const std::size_t end = FindBlockEnd(from_, pending_, blockBytes_, atEnd_, &resumeAt_);
            if (end > 0) {
                // The block takes the buffer; only the short tail is copied.
                std::string tail(pending_, end);
                block.text.swap(pending_);
                block.text.resize(end);
                pending_.swap(tail);
                block.offset = offset_;
                offset_ += end;
                return true;
            }
            if (atEnd_) return false;
            Fill();
        }
    }

    std::uint64_t consumed() const { return offset_; }

  private:
    void Fill() {
        // Read just past the block size, so that the tail left after a cut
        // (the part of a line beyond the last line end) stays short.
        const std::size_t want = blockBytes_ + 4096;
        const std::size_t chunk = pending_.size() < want ? want - pending_.size()
                                                         : std::max<std::size_t>(blockBytes_, 4096);
        const std::size_t old = pending_.size();
        pending_.resize(old + chunk);
        const std::size_t got = std::fread(pending_.data() + old, 1, chunk, in_);
        pending_.resize(old + got);
        if (got < chunk) {
            if (std::ferror(in_)) {
                throw StreamError{"cannot read " + name_ + ": " + std::strerror(errno)};
            }
            atEnd_ = true;
        }
    }

    std::FILE* in_;
    Format from_;
    std::size_t blockBytes_;
    std::string name_;
    std::string pending_;
    std::uint64_t offset_ = 0;
    std::size_t resumeAt_ = 0;
    bool atEnd_ = false;
};

void WriteOut(std::FILE* out, const std::string& data) {
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), out) != data.size()) {
        throw StreamError{std::string("cannot write standard output: ") + std::strerror(errno)};
    }
}

// Writes results in order, choosing the Braille output that matches the
// quotation state the blocks before it leave.
class OrderedWriter {
  public:
    explicit OrderedWriter(std::FILE* out) : out_(out) {}
    void Write(const BlockResult& result) {
        if (result.failed) throw StreamError{result.message};
        WriteOut(out_, result.quoteDependent && quoteOpen_ ? result.outputIfOpen : result.output);
        if (result.quoteMarks % 2 == 1) quoteOpen_ = !quoteOpen_;
    }

  private:
    std::FILE* out_;
    bool quoteOpen_ = false;
};

}  // namespace

bool IsSafeCut(Format from, std::string_view text, std::size_t at) {
    if (at == 0 || at > text.size()) return false;
    const char before = text[at - 1];
    if (before == '\n') return true;
    return before == ' ' && at < text.size() && SpaceCutHolds(from, text, at - 1);
}

std::size_t FindBlockEnd(Format from, std::string_view text, std::size_t limit, bool atEnd,
                         std::size_t* resumeAt) {
    if (text.empty()) return 0;
    if (text.size() <= limit) {
        if (atEnd) return text.size();
        return 0;  // read on: a longer block may be cut later
    }
    // The last line end at or before the limit, then any safe cut before it.
    for (std::size_t at = limit; at > 0; --at) {
        if (text[at - 1] == '\n') return at;
    }
    for (std::size_t at = limit; at > 0; --at) {
        if (IsSafeCut(from, text, at)) return at;
    }
    // A block longer than the limit: the first safe cut after it. A cut
    // needs the byte after it, so the last byte is looked at again next time.
    std::size_t at = limit + 1;
    if (resumeAt && *resumeAt > at) at = *resumeAt;
    for (; at < text.size(); ++at) {
        if (IsSafeCut(from, text, at)) {
            if (resumeAt) *resumeAt = 0;
            return at;
        }
    }
    if (resumeAt) *resumeAt = text.size();
    return atEnd ? text.size() : 0;
}

namespace {

struct Problem {
    std::uint64_t offset = 0;
    std::string message;
};

// The first problem of an input block, if any.
std::optional<Problem> FindProblem(Format from, std::string_view block, std::uint64_t offset,
                                   const std::string& what) {
    std::optional<Problem> first;
    if (IsWideFormat(from)) {
        Utf8Error error{};
        if (!ValidateUtf8(block, error)) {
            first = Problem{offset + error.offset, what + ": invalid UTF-8 at byte offset " +
                                                       std::to_string(offset + error.offset)};
        }
    }
    const std::size_t nul = block.find('\0');
    if (nul != std::string_view::npos && (!first || offset + nul < first->offset)) {
        first = Problem{offset + nul, what + ": NUL character at byte offset " +
                                          std::to_string(offset + nul) +
                                          " (the library's text cannot hold NUL)"};
    }
    return first;
}

// Where the UTF-8 sequence that holds byte `at` of the file begins.
std::uint64_t SequenceStart(int fd, std::uint64_t at) {
    unsigned char bytes[4];
    const std::uint64_t from = at >= 3 ? at - 3 : 0;
    const ssize_t got = ::pread(fd, bytes, std::size_t(at - from + 1), off_t(from));
    if (got <= 0) return at;
    for (std::uint64_t i = at; i > from; --i) {
        if ((bytes[i - from] & 0xC0) != 0x80) return i;
    }
    return (bytes[0] & 0xC0) != 0x80 ? from : at;
}

// Checks the bytes [begin, end) of the file, in chunks.
std::optional<Problem> CheckRange(int fd, std::uint64_t begin, std::uint64_t end, Format from,
                                  const std::string& what) {
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<char> buffer(kChunk + 4);
    std::size_t carried = 0;
    std::uint64_t position = begin;
    while (position < end) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(kChunk, end - position));
        const ssize_t got = ::pread(fd, buffer.data() + carried, want, off_t(position));
        if (got <= 0) {
            return Problem{position,
                           "cannot read " + what + ": " + std::strerror(got < 0 ? errno : EIO)};
        }
        position += std::uint64_t(got);
        std::size_t length = carried + std::size_t(got);
        // Keep an unfinished sequence at the end for the next chunk.
        std::size_t cut = length;
        if (position < end) {
            std::size_t lead = length;
            while (lead > 0 && length - lead < 3 &&
                   (static_cast<unsigned char>(buffer[lead - 1]) & 0xC0) == 0x80) {
                --lead;
            }
            if (lead > 0 && static_cast<unsigned char>(buffer[lead - 1]) >= 0xC0) cut = lead - 1;
        }
        const std::uint64_t chunkOffset = position - length;
        if (auto problem =
                FindProblem(from, std::string_view(buffer.data(), cut), chunkOffset, what)) {
            return problem;
        }
        carried = length - cut;
        std::memmove(buffer.data(), buffer.data() + cut, carried);
    }
    return std::nullopt;
}

}  // namespace

void CheckInputBlock(Format from, std::string_view block, std::uint64_t offset,
                     const std::string& what) {
    if (auto problem = FindProblem(from, block, offset, what)) throw StreamError{problem->message};
}

void CheckFile(int fd, std::uint64_t size, Format from, int jobs, const std::string& what) {
    const int parts = std::max(1, std::min<int>(jobs, int(size >> 20) + 1));
    std::vector<std::uint64_t> bounds(std::size_t(parts) + 1, size);
    bounds[0] = 0;
    for (int k = 1; k < parts; ++k)
        bounds[std::size_t(k)] = SequenceStart(fd, size * std::uint64_t(k) / std::uint64_t(parts));
    std::vector<std::optional<Problem>> problems(static_cast<std::size_t>(parts));
    std::vector<std::thread> threads;
    for (int k = 0; k < parts; ++k) {
        const auto part = std::size_t(k);
        const auto run = [&, part] {
            if (bounds[part] < bounds[part + 1]) {
                problems[part] = CheckRange(fd, bounds[part], bounds[part + 1], from, what);
            }
        };
        if (k + 1 < parts) {
            threads.emplace_back(run);
        } else {
            run();
        }
    }
    for (auto& thread : threads) thread.join();
    for (const auto& problem : problems) {
        if (problem) throw StreamError{problem->message};
    }
}

void StreamConvert(std::FILE* in, std::FILE* out, Format from, Format to,
                   const PropertyStore& properties, const StreamOptions& options,
                   const std::string& inputName) {
    const tvx_telapai& module = Module();
    if (!module.ready()) throw StreamError{"the library did not start"};
    const int jobs = std::max(1, options.jobs);
    const std::size_t blockBytes =
        options.blockBytes ? options.blockBytes : (jobs == 1 ? 1 << 20 : 256 << 10);
    BlockReader reader(in, from, blockBytes, inputName);
    OrderedWriter writer(out);
    Progress progress(options.progress, options.totalBytes);

    if (jobs == 1) {
        Worker worker;
        Block block;
        while (reader.Next(block)) {
            writer.Write(ConvertBlock(module, properties, from, to, block, worker, inputName));
            progress.Update(reader.consumed());
        }
        progress.Update(reader.consumed(), true);
        return;
    }

    // A bounded window of blocks in flight, converted by `jobs` threads and
    // written by this one in input order.
    struct Slot {
        Block block;
        BlockResult result;
        bool done = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Slot>> window;
    std::deque<std::shared_ptr<Slot>> queue;
    bool finished = false;
    const std::size_t maxInFlight = std::size_t(jobs) + 2;

    std::vector<std::thread> threads;
    for (int i = 0; i < jobs; ++i) {
        threads.emplace_back([&] {
            Worker worker;
            while (true) {
                std::shared_ptr<Slot> slot;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return finished || !queue.empty(); });
                    if (queue.empty()) return;
                    slot = queue.front();
                    queue.pop_front();
                }
                BlockResult result =
                    ConvertBlock(module, properties, from, to, slot->block, worker, inputName);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    slot->result = std::move(result);
                    slot->done = true;
                    std::string().swap(slot->block.text);
                }
                changed.notify_all();
            }
        });
    }
    const auto stop = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            queue.clear();
        }
        changed.notify_all();
        for (auto& thread : threads) thread.join();
    };

    try {
        bool more = true;
        while (more || !window.empty()) {
            while (more && window.size() < maxInFlight) {
                auto slot = std::make_shared<Slot>();
                more = reader.Next(slot->block);
                if (!more) break;
                std::lock_guard<std::mutex> lock(mutex);
                window.push_back(slot);
                queue.push_back(slot);
                changed.notify_all();
            }
            if (window.empty()) break;
            std::shared_ptr<Slot> head;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return window.front()->done; });
                head = window.front();
                window.pop_front();
            }
            writer.Write(head->result);
            progress.Update(reader.consumed());
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
    progress.Update(reader.consumed(), true);
}

}  // namespace tvx::cli
