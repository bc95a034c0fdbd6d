#include "cli/convert.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace tvx::cli {

namespace api = tvx_didazo;

namespace {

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

std::string Located(const os::InputFile& in, const api::InputError& error) {
    return in.name() + ": " + error.what();
}

// Where the UTF-8 sequence that holds byte `at` of the file begins (a
// continuation byte is 10xxxxxx), so that the parts checked on different
// threads never split a sequence.
std::uint64_t SequenceStart(const os::InputFile& in, std::uint64_t at) {
    unsigned char bytes[4];
    const std::uint64_t from = at >= 3 ? at - 3 : 0;
    const std::size_t got = in.ReadAt(bytes, std::size_t(at - from + 1), from);
    if (got < at - from + 1) return at;
    for (std::uint64_t i = at; i > from; --i) {
        if ((bytes[i - from] & 0xC0) != 0x80) return i;
    }
    return (bytes[0] & 0xC0) != 0x80 ? from : at;
}

// Checks the bytes [begin, end) of the file, in chunks: the first problem's
// message, if any.
std::optional<std::string> CheckRange(const os::InputFile& in, std::uint64_t begin,
                                      std::uint64_t end, api::Format from) {
    constexpr std::size_t kChunk = 1 << 16;
    // Small enough to stay in the cache, and not zero-filled first.
    const std::unique_ptr<char[]> buffer(new char[kChunk + 4]);
    std::size_t carried = 0;
    std::uint64_t position = begin;
    try {
        while (position < end) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(kChunk, end - position));
            const std::size_t got = in.ReadAt(buffer.get() + carried, want, position);
            if (got == 0) return "cannot read " + in.name() + ": " + std::strerror(EIO);
            position += got;
            const std::size_t length = carried + got;
            const std::uint64_t chunkOffset = position - length;
            const std::size_t checked = api::CheckInput(
                from, std::string_view(buffer.get(), length), chunkOffset, position >= end);
            carried = length - checked;
            std::memmove(buffer.get(), buffer.get() + checked, carried);
        }
    } catch (const api::InputError& error) {
        return Located(in, error);
    } catch (const os::SystemError& error) {
        return error.what();
    }
    return std::nullopt;
}

}  // namespace

void CheckFile(const os::InputFile& in, api::Format from, int jobs) {
    const std::uint64_t size = in.size();
    const int parts = std::max(1, std::min<int>(jobs, int(size >> 20) + 1));
    std::vector<std::uint64_t> bounds(std::size_t(parts) + 1, size);
    bounds[0] = 0;
    for (int k = 1; k < parts; ++k) {
        bounds[std::size_t(k)] = SequenceStart(in, size * std::uint64_t(k) / std::uint64_t(parts));
    }
    std::vector<std::optional<std::string>> problems(static_cast<std::size_t>(parts));
    std::vector<std::thread> threads;
    for (int k = 0; k < parts; ++k) {
        const auto part = std::size_t(k);
        const auto run = [&, part] {
            if (bounds[part] < bounds[part + 1]) {
                problems[part] = CheckRange(in, bounds[part], bounds[part + 1], from);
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
        if (problem) throw ConvertError(*problem);
    }
}

api::ForeignLoss Convert(const os::InputFile& in, Output& out, const ConvertOptions& options) {
    api::StreamConverter stream(options.from, options.to, options.properties, options.stream);
    Progress progress(options.progress, in.size());
    const auto refuseLoss = [&] {
        const api::ForeignLoss loss = stream.loss();
        if (options.strict && loss.count > 0) {
            throw ConvertError(in.name() + ": foreign text at byte offset " +
                               std::to_string(loss.firstOffset) + " cannot be written in " +
                               api::FormatName(options.to));
        }
    };
    // Read at any offset: each converting thread reads its own blocks. A
    // file that says it is empty may still have text to read (those of
    // /proc do), so it is read as a stream.
    if (in.regular() && in.size() > 0) {
        try {
            stream.ConvertAll(
                in.size(),
                [&](char* buffer, std::size_t bytes, std::uint64_t offset) {
                    return in.ReadAt(buffer, bytes, offset);
                },
                [&](std::string_view output) {
                    out.Write(output);
                    progress.Update(stream.consumed());
                });
        } catch (const api::InputError& error) {
            throw ConvertError(Located(in, error));
        }
        refuseLoss();
        progress.Update(stream.consumed(), true);
        return stream.loss();
    }
    // Read a block at a time: such pieces go to the converting threads whole.
    const std::size_t kPiece = std::max<std::size_t>(stream.blockBytes(), 4096);
    // Not zero-filled first: only what is read is touched, which for a
    // short or empty input is little of a block.
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    std::string converted;
    // What was converted before bad input goes out before the error is told.
    const auto convertOrFlush = [&](auto&& step) {
        try {
            step();
        } catch (const api::InputError& error) {
            out.Write(converted);
            throw ConvertError(Located(in, error));
        }
        refuseLoss();
        out.Write(converted);
        converted.clear();
    };
    while (true) {
        const std::size_t got = std::fread(piece.get(), 1, kPiece, in.stream());
        if (got > 0) {
            convertOrFlush([&] { stream.Write(std::string_view(piece.get(), got), converted); });
        }
        if (got < kPiece) {
            if (std::ferror(in.stream())) {
                throw os::SystemError("cannot read " + in.name() + ": " + std::strerror(errno));
            }
            break;
        }
        progress.Update(stream.consumed());
    }
    convertOrFlush([&] { stream.Finish(converted); });
    progress.Update(stream.consumed(), true);
    return stream.loss();
}

}  // namespace tvx::cli
