// Streaming conversion for `tvx convert`: the input is read in blocks, each
// cut where no converter carries state from one side to the other, the
// blocks are converted (on several threads if asked) and written in order.
// Memory stays bounded by a few blocks per thread, whatever the input size,
// and the output is byte for byte that of one whole-text conversion.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/property_store.h"
#include "tvx_didazo/formats.h"

namespace tvx::cli {

struct StreamOptions {
    int jobs = 1;
    std::size_t blockBytes = 0;     // 0: 1 MiB on one thread, 256 KiB a block on several
    bool progress = false;         // draw a progress bar on standard error
    std::uint64_t totalBytes = 0;  // input size when known, for the progress bar
};

struct StreamError {
    std::string message;
};

// Where the input may be cut before byte `at` of `text`: right after a line
// feed, or after a space that the reader keeps as a space when the text that
// follows cannot begin with an accent mark (which some writers attach to the
// unit before it).
bool IsSafeCut(Format from, std::string_view text, std::size_t at);

// Finds the end of the next block: the last safe cut at or before `limit`,
// else the first one after it; `text.size()` when `atEnd` and none is found;
// 0 when more input is needed to find one. `resumeAt`, kept between calls on
// a growing text, spares scanning the same bytes again.
std::size_t FindBlockEnd(Format from, std::string_view text, std::size_t limit, bool atEnd,
                         std::size_t* resumeAt = nullptr);

// Checks an input block before it is converted: strict UTF-8 for the wide
// formats, no NUL character for any. Offsets count from the start of the
// whole input. Throws StreamError.
void CheckInputBlock(Format from, std::string_view block, std::uint64_t offset,
                     const std::string& what);

// Checks a whole regular file the same way, on up to `jobs` threads, before
// anything of it is converted; the first problem in the file is reported.
void CheckFile(int fd, std::uint64_t size, Format from, int jobs, const std::string& what);

// Converts `in` to `out`. Throws StreamError on bad input or a failed write.
void StreamConvert(std::FILE* in, std::FILE* out, Format from, Format to,
                   const PropertyStore& properties, const StreamOptions& options,
                   const std::string& inputName);

}  // namespace tvx::cli
