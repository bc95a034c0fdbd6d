// Runs the command line's streamed conversion over a text held in memory.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/stream.h"

namespace tvx::test {

struct StreamRun {
    std::string output;  // what was written, also when the run ended with an error
    std::string error;   // the error's message, "" when there was none
};

inline StreamRun RunStream(Format from, std::string_view input, Format to, std::size_t blockBytes,
                           int jobs, const PropertyStore& properties = {}) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    cli::StreamOptions options;
    options.blockBytes = blockBytes;
    options.jobs = jobs;
    StreamRun run;
    try {
        cli::StreamConvert(in, out, from, to, properties, options, "test input");
    } catch (const cli::StreamError& error) {
        run.error = error.message;
    }
    std::fflush(out);
    std::rewind(out);
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) run.output.append(buffer, got);
    std::fclose(in);
    std::fclose(out);
    return run;
}

}  // namespace tvx::test
