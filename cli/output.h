// Where a command's output goes: standard output or the file of -o, written
// as it comes or held back until the command has succeeded.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/os.h"

namespace tvx::cli {

class Output {
  public:
    enum class Hold {
        kNone,           // written as it comes
        kTemporaryFile,  // standard output kept in a temporary file until Commit
        kMemory,         // standard output kept in memory until Commit
        kTakenBack,      // standard output written as it comes, taken back on failure
    };
    // `path` "" is standard output; a file is always written through a
    // temporary renamed at Commit (a device or FIFO in place, taken back on
    // failure where it can be: the null device); `force` replaces a file
    // this user may not write (os::AtomicFile). kTakenBack is kNone for
    // standard output that cannot take back (os::OutputStart); what it
    // takes back is taken back too when a signal ends the program.
    Output(const std::string& path, Hold hold, bool force = false);
    // Whether standard output, unwritten so far, can take back what it is
    // given (a regular file written at its end, the null device).
    static bool StandardOutputCanTakeBack();
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // os::SystemError ("cannot write standard output: ...") on failure.
    void Write(std::string_view data);
    // Finishes the output: flushed, renamed into place, or copied out.
    void Commit();
    // Whether a failure before Commit (this destroyed without it) leaves
    // nothing written.
    bool DiscardedOnFailure() const;

  private:
    void Fail(int error) const;

    std::string name_;
    std::unique_ptr<os::AtomicFile> file_;
    std::FILE* held_ = nullptr;  // a temporary file for standard output held back
    std::FILE* stream_ = nullptr;
    std::unique_ptr<os::HeldText> text_;  // standard output held in memory
    // Where output written in place began, when it can be taken back.
    std::optional<os::OutputStart> start_;
    bool committed_ = false;
};

}  // namespace tvx::cli
