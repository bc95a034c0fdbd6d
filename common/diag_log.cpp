#include "common/diag_log.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace tvx {

namespace {
constexpr int kMaxMessage = 999;
constexpr int kProductVersion = 10;
}  // namespace

DiagnosticLog& DiagnosticLog::Instance() {
    static DiagnosticLog log;
    return log;
}

DiagnosticLog::~DiagnosticLog() {
    if (file_) std::fclose(file_);
}

std::string DiagnosticLog::Path() {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

void DiagnosticLog::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    path_.clear();
}

bool DiagnosticLog::Open() {
    if (file_) return true;
    if (path_.empty()) {
        std::string folder = platform::AppDataFolder();
        if (folder.empty()) return false;
        const std::string sep = platform::kPathSeparator;
        char versionFolder[32];
        std::snprintf(versionFolder, sizeof versionFolder, "Tarvex %d", kProductVersion);
        std::string company = folder + sep + "Tarvex Software";
        platform::CreateFolder(company);
        std::string product = company + sep + versionFolder;
        platform::CreateFolder(product);
        path_ = product + sep + "Tarvex.log";
    }
    // Open for writing without truncating, creating the file when it is missing.
    std::FILE* file = platform::OpenForAppend(path_);
    if (!file) return false;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return false;
    }
    file_ = file;
    return true;
}

void DiagnosticLog::Write(const char* tag, const char* message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Open()) return;
    const platform::LocalTime now = platform::Now();
    char date[16];
    char time[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", now.month, now.day, now.year % 100);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    const std::string computer = platform::ComputerName();
    char header[128];
    std::snprintf(header, sizeof header, "\n[%8.8s %8.8s] [%s] [%.15s] ", date, time,
                  platform::kApplicationName, computer.c_str());
    std::string body = tag;
    std::size_t messageLength = message ? std::strlen(message) : 0;
    if (messageLength > std::size_t(kMaxMessage)) messageLength = kMaxMessage;
    if (message) body.append(message, messageLength);
    std::fputs(header, file_);
    std::fflush(file_);
    std::fputs(body.c_str(), file_);
    std::fflush(file_);
}

void DiagnosticLog::ReportError(const char* message, int show) {
    Write("[ERROR MSG] ", message);
    if (show) platform::ShowMessage(message ? message : "");
}

void DiagnosticLog::ReportTrace(const char* message) {
    Write("[TRACE MSG] ", message);
}

void ReportError(const char* message, int show) {
    DiagnosticLog::Instance().ReportError(message, show);
}

void ReportTrace(const char* message) {
    DiagnosticLog::Instance().ReportTrace(message);
}

int ReportAssert(const char* sourceUnit, int record, int show) {
    char text[100];
    std::snprintf(text, sizeof text, "{ASSERT} %s Ln: %d ", sourceUnit ? sourceUnit : "", record);
    ReportError(text, show);
    return 1;
}

}  // namespace tvx
