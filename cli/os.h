// What tvx needs of the operating system, in one place: opening input
// files, reading a regular file at an offset, writing an output file by
// renaming a finished temporary over it, and the terminal and standard
// descriptors. cli/os_posix.cpp implements it for POSIX systems.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace tvx::cli::os {

// A failure of the system, with the message to show ("cannot open X: ...").
struct SystemError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A closed standard descriptor is kept unusable: left free, its number would
// go to the next file opened (the library's log), and text meant for
// standard output would end up in that file.
void ReserveClosedStandardDescriptors();

bool IsTerminal(std::FILE* stream);

// The input of a command: a file, or standard input for "" and "-".
class InputFile {
  public:
    explicit InputFile(const std::string& path);  // SystemError when it cannot be read
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::FILE* stream() const { return stream_; }
    const std::string& name() const { return name_; }  // the path, or "standard input"
    // A regular file (also as standard input), whose size is known and which
    // can be read at any offset.
    bool regular() const { return regular_; }
    std::uint64_t size() const { return size_; }
    // Reads up to `bytes` at `offset` of a regular file: the bytes read, 0 at
    // its end; SystemError on failure. Safe from several threads at once.
    std::size_t ReadAt(void* buffer, std::size_t bytes, std::uint64_t offset) const;

  private:
    std::FILE* stream_ = nullptr;
    bool owned_ = false;
    bool regular_ = false;
    std::uint64_t size_ = 0;
    std::string name_;
};

// A file written whole or not at all: the text goes to a temporary file in
// the same folder, which Commit renames over `path`. Until then `path` is
// untouched; destroyed without Commit, the temporary is removed.
class AtomicFile {
  public:
    explicit AtomicFile(const std::string& path);  // SystemError when it cannot be made
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::FILE* stream() const { return stream_; }
    void Commit();  // SystemError when the file cannot be finished

  private:
    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
};

}  // namespace tvx::cli::os
