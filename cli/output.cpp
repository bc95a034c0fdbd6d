#include "cli/output.h"

#include <cerrno>
#include <cstring>

namespace tvx::cli {

Output::Output(const std::string& path, Hold hold, bool force)
    : name_(path.empty() ? "standard output" : path) {
    if (!path.empty()) {
        file_ = std::make_unique<os::AtomicFile>(path, force);
        stream_ = file_->stream();
    } else if (hold == Hold::kTakenBack) {
        stream_ = stdout;
    } else if (hold == Hold::kMemory) {
        text_ = std::make_unique<os::HeldText>();
    } else if (hold == Hold::kTemporaryFile) {
        held_ = os::OpenTemporaryFile();
        if (!held_) Fail(errno);
        stream_ = held_;
    } else {
        stream_ = stdout;
    }
    // Written in place: kept to be taken back where it can be. Unbuffered,
    // nothing is left to be written after it is taken back; the text comes
    // in blocks of kilobytes.
    if (file_ ? file_->inPlace() : hold == Hold::kTakenBack) {
        const os::OutputStart start(stream_);
        if (start.canTakeBack()) {
            start_ = start;
            std::setvbuf(stream_, nullptr, _IONBF, 0);
            start_->TakeBackOnSignal();
        }
    }
}

Output::~Output() {
    if (held_) std::fclose(held_);
    if (start_ && !committed_) start_->TakeBack();
}

bool Output::StandardOutputCanTakeBack() {
    return os::OutputStart(stdout).canTakeBack();
}

void Output::Fail(int error) const {
    throw os::SystemError("cannot write " + name_ + ": " + std::strerror(error));
}

void Output::Write(std::string_view data) {
    if (text_) {
        text_->Append(data);
        return;
    }
    if (!os::WriteText(stream_, data)) Fail(errno);
}

bool Output::DiscardedOnFailure() const {
    return text_ || held_ || (file_ && !file_->inPlace()) || start_.has_value();
}

void Output::Commit() {
    if (file_) {
        file_->Commit();
        committed_ = true;
        return;
    }
    if (held_) {
        if (std::fflush(held_) != 0) Fail(errno);
        std::rewind(held_);
        char buffer[1 << 16];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, held_)) > 0) {
            if (!os::WriteText(stdout, std::string_view(buffer, got))) Fail(errno);
        }
        if (std::ferror(held_)) Fail(errno);
    }
    if (text_ && !os::WriteText(stdout, text_->view())) Fail(errno);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) Fail(errno);
    if (start_) start_->Keep();
    committed_ = true;
}

}  // namespace tvx::cli
