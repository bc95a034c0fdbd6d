// Runs a streamed conversion of the C++ API over a text held in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "include/tvx_didazo.hpp"

namespace tvx::test {

struct StreamRun {
    std::string output;        // what was given out, also when the run ended with an error
    std::string error;         // the error's message, "" when there was none
    std::size_t mostHeld = 0;  // the most input bytes the converter held after a Write
};

// How the input reaches the converter.
enum class Feed {
    kWrite,       // Write in pieces, then Finish
    kConvertAll,  // ConvertAll, each read giving at most a piece
};

// Gives `input` in pieces of `pieceBytes` to a converter of blocks of
// `blockBytes` on `jobs` threads.
inline StreamRun RunStream(tvx_didazo::Format from, std::string_view input, tvx_didazo::Format to,
                           std::size_t blockBytes, int jobs,
                           const tvx_didazo::Properties& properties = {},
                           std::size_t pieceBytes = 0, Feed feed = Feed::kWrite,
                           std::size_t maxUncutBytes = 0) {
    tvx_didazo::StreamOptions options;
    options.blockBytes = blockBytes;
    options.jobs = jobs;
    options.maxUncutBytes = maxUncutBytes;
    if (pieceBytes == 0) pieceBytes = blockBytes;
    StreamRun run;
    try {
        tvx_didazo::StreamConverter stream(from, to, properties, options);
        if (feed == Feed::kConvertAll) {
            stream.ConvertAll(
                input.size(),
                [&](char* buffer, std::size_t bytes, std::uint64_t offset) {
                    const std::size_t n = std::min({bytes, pieceBytes, input.size() - offset});
                    input.copy(buffer, n, offset);
                    return n;
                },
                [&](std::string_view output) { run.output += output; });
            return run;
        }
        for (std::size_t at = 0; at < input.size(); at += pieceBytes) {
            stream.Write(input.substr(at, std::min(pieceBytes, input.size() - at)), run.output);
            run.mostHeld = std::max(run.mostHeld, stream.heldBytes());
        }
        stream.Finish(run.output);
    } catch (const tvx_didazo::InputError& error) {
        run.error = error.what();
    } catch (const std::bad_alloc&) {
        run.error = "out of memory";
    }
    return run;
}

}  // namespace tvx::test
