// `tvx convert`: the input read in pieces, checked whole first when it is a
// regular file whose output could not be discarded or taken back, converted
// by the library's StreamConverter and written as it comes.
#pragma once

#include <stdexcept>
#include <string>

#include "cli/os.h"
#include "cli/output.h"
#include "include/tvx_didazo.hpp"

namespace tvx::cli {

// Bad input or foreign text refused by --strict, with the message to show.
struct ConvertError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ConvertOptions {
    tvx_didazo::Format from = tvx_didazo::Format::Unicode;
    tvx_didazo::Format to = tvx_didazo::Format::Unicode;
    tvx_didazo::Properties properties;
    tvx_didazo::StreamOptions stream;
    bool progress = false;  // draw a progress bar on standard error
    bool strict = false;    // foreign text the output cannot carry is an error
};

// Checks a whole regular file, on up to `jobs` threads, as the converter
// would take it; throws ConvertError for the first problem in the file.
void CheckFile(const os::InputFile& in, tvx_didazo::Format from, int jobs);

// Converts `in` to `out` (without committing it) and returns the foreign
// text the output could not carry. Throws ConvertError or os::SystemError.
tvx_didazo::ForeignLoss Convert(const os::InputFile& in, Output& out,
                                const ConvertOptions& options);

}  // namespace tvx::cli
