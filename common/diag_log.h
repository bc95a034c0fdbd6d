// The diagnostic log: one-line records of internal faults that the library
// survives, appended to Tarvex.log in the user's application-data folder.
// Every failure of the log itself is silent; the reporting operation goes on.
//
// An assertion record names the fault by its source unit and a record id
// (the kRecord... constants beside each reporter). The ids are fixed
// numbers, written after "Ln:" as the log has always written them: they are
// not line numbers of the files as they stand today, and must never be
// renumbered, since stored logs and the tools that read them know them.
#pragma once

#include <mutex>
#include <string>

namespace tvx {

class DiagnosticLog {
  public:
    static DiagnosticLog& Instance();

    // Tag "[ERROR MSG] "; with show nonzero the message is then shown to the user.
    void ReportError(const char* message, int show);
    // Tag "[TRACE MSG] "; never shown.
    void ReportTrace(const char* message);

    // The log file's path ("" until worked out, or when no folder is known).
    std::string Path();
    // Closes the file and forgets the path, so that the next record works the
    // path out again from the environment.
    void Reset();

    ~DiagnosticLog();

  private:
    DiagnosticLog() = default;
    void Write(const char* tag, const char* message);
    bool Open();

    std::mutex mutex_;  // records from concurrent callers never interleave
    std::string path_;
    std::FILE* file_ = nullptr;
};

void ReportError(const char* message, int show);
void ReportTrace(const char* message);
// Records "{ASSERT} <unit> Ln: <record id> " as an error; always returns 1.
int ReportAssert(const char* sourceUnit, int record, int show);

}  // namespace tvx
