// What tvx needs of Windows. Paths and arguments travel through the program
// as UTF-8 and meet the system through its wide API; files and pipes carry
// the bytes unchanged, while a console is written through its wide output.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// windows.h first: shellapi.h builds on its types.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "cli/os.h"

namespace tvx::cli::os {

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), n);
    return result;
}

std::string Utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string result(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), n, nullptr, nullptr);
    result.resize(std::size_t(n - 1));
    return result;
}

// The system's wording of an error, in UTF-8 and without its line end.
std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? Utf8(text) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && std::strchr("\r\n. ", message.back())) message.pop_back();
    return message;
}

[[noreturn]] void FailErrno(const std::string& what, int error) {
    throw SystemError(what + ": " + std::strerror(error));
}

[[noreturn]] void FailSystem(const std::string& what, DWORD error) {
    throw SystemError(what + ": " + SystemMessage(error));
}

HANDLE HandleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// A UTF-8 sequence cut at the end of one write waits for the rest in the
// next, so that the console gets whole characters.
struct ConsoleCarry {
    std::mutex lock;
    std::string pending[3];  // by standard descriptor: 1 output, 2 error
};
ConsoleCarry& Carry() {
    static ConsoleCarry carry;
    return carry;
}

// The length of `text` without an unfinished UTF-8 sequence at its end.
std::size_t WholeCharacters(std::string_view text) {
    std::size_t back = 0;
    while (back < text.size() && back < 4 &&
           (static_cast<unsigned char>(text[text.size() - 1 - back]) & 0xC0) == 0x80) {
        ++back;
    }
    if (back == text.size()) return text.size();
    const auto lead = static_cast<unsigned char>(text[text.size() - 1 - back]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length > back + 1 ? text.size() - 1 - back : text.size();
}

bool WriteConsoleText(HANDLE console, int descriptor, std::string_view text) {
    std::lock_guard<std::mutex> hold(Carry().lock);
    std::string& pending = Carry().pending[descriptor];
    pending.append(text);
    const std::size_t whole = WholeCharacters(pending);
    const std::wstring wide = Wide(pending.substr(0, whole));
    pending.erase(0, whole);
    for (std::size_t at = 0; at < wide.size();) {
        // Consoles take a limited amount in one call.
        const DWORD chunk = DWORD(std::min<std::size_t>(wide.size() - at, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + at, chunk, &written, nullptr) || written == 0) {
            errno = EIO;
            return false;
        }
        at += written;
    }
    return true;
}

// The files that the InputFiles of this process hold open, by their
// identity on the volume, so that AtomicFile::Commit can find its own input.
struct OpenInput {
    const InputFile* input;
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};
std::mutex openInputsLock;
std::vector<OpenInput> openInputs;

bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
    const HANDLE file =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, info) != 0;
    CloseHandle(file);
    return known;
}

}  // namespace

void ReserveClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1) continue;
        // Reopened the wrong way round, each fails on use as a closed
        // descriptor does.
        const int reserved = _wopen(L"NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
        if (reserved >= 0 && reserved != fd) {
            _dup2(reserved, fd);
            _close(reserved);
        }
    }
}

std::vector<std::string> StartProgram(int, char**) {
    ReserveClosedStandardDescriptors();
    for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) throw std::bad_alloc();
    std::vector<std::string> args;
    args.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) args.push_back(Utf8(wide[k]));
    LocalFree(wide);
    return args;
}

HeldText::~HeldText() {
    std::free(data_);
}

void HeldText::Reserve(std::size_t capacity) {
    void* memory = std::realloc(data_, capacity);
    if (!memory) throw std::bad_alloc();
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
}

void HeldText::Append(std::string_view text) {
    if (text.size() > capacity_ - size_) {
        std::size_t capacity = std::max<std::size_t>(capacity_ * 2, std::size_t(1) << 20);
        while (capacity - size_ < text.size()) capacity *= 2;
        Reserve(capacity);
    }
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
}

bool IsTerminal(std::FILE* stream) {
    return IsConsole(HandleOf(stream));
}

bool WriteText(std::FILE* stream, std::string_view text) {
    if (text.empty()) return true;
    const int descriptor = _fileno(stream);
    if ((descriptor == 1 || descriptor == 2) && IsConsole(HandleOf(stream))) {
        // What stdio holds goes first, so that the order stays.
        std::fflush(stream);
        return WriteConsoleText(HandleOf(stream), descriptor, text);
    }
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

std::FILE* OpenTemporaryFile() {
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t path[MAX_PATH + 1] = {};
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"tvx", 0, path)) {
        errno = EACCES;
        return nullptr;
    }
    // "D": removed when closed.
    std::FILE* file = _wfopen(path, L"w+bD");
    if (!file) DeleteFileW(path);
    return file;
}

namespace {

// Cuts the file of `handle` at `end`, through a handle of its own where one
// can be had.
bool CutFileAt(HANDLE handle, std::uint64_t end) {
    const HANDLE own = ReOpenFile(handle, GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    const HANDLE cutter = own != INVALID_HANDLE_VALUE ? own : handle;
    LARGE_INTEGER at = {};
    at.QuadPart = LONGLONG(end);
    const bool cut = SetFilePointerEx(cutter, at, nullptr, FILE_BEGIN) && SetEndOfFile(cutter);
    if (own != INVALID_HANDLE_VALUE) CloseHandle(own);
    return cut;
}

// What Ctrl-C, Ctrl-Break or closing the console (which end the program)
// undo first: the temporary of an AtomicFile is removed, and standard
// output appended to is cut back to where it began. Set up before the
// output is written; the handler runs on a thread of its own.
std::atomic<const wchar_t*> temporaryToRemove{nullptr};
std::atomic<HANDLE> handleToCut{nullptr};
std::atomic<std::uint64_t> lengthToCutAt{0};
HANDLE writingThread = nullptr;

BOOL WINAPI UndoAndEnd(DWORD) {
    const wchar_t* temporary = temporaryToRemove.load();
    const HANDLE cut = handleToCut.load();
    if (!temporary && !cut) return FALSE;  // the system's handler ends the program
    // The writing thread stopped first, so that no write of its comes after
    // the cut; asking for its registers waits until it has stopped.
    if (writingThread && SuspendThread(writingThread) != DWORD(-1)) {
        CONTEXT registers = {};
        registers.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(writingThread, &registers);
    }
    // Opened for deletion by others, it goes when the process ends.
    if (temporary) DeleteFileW(temporary);
    if (cut) CutFileAt(cut, lengthToCutAt.load());
    // Ended at once, as the system's handler ends it and with its status:
    // the program's own ending would wait for locks the stopped thread holds.
    TerminateProcess(GetCurrentProcess(), DWORD(STATUS_CONTROL_C_EXIT));
    return TRUE;
}

// Installed once, by the thread that writes the output.
void CatchEndingEvents() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    writingThread =
        OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, GetCurrentThreadId());
    SetConsoleCtrlHandler(UndoAndEnd, TRUE);
}

}  // namespace

OutputStart::OutputStart(std::FILE* stream) : stream_(stream) {
    const HANDLE handle = HandleOf(stream);
    LARGE_INTEGER position = {};
    LARGE_INTEGER size = {};
    // Cut where it ends already, to learn whether it can be cut at all: the
    // handle a redirection gives a program may not allow it (under wine it
    // does not).
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT) ||
        !GetFileSizeEx(handle, &size) || position.QuadPart != size.QuadPart ||
        !CutFileAt(handle, std::uint64_t(size.QuadPart))) {
        return;
    }
    cutBack_ = true;
    end_ = std::uint64_t(size.QuadPart);
    canTakeBack_ = true;
}

void OutputStart::TakeBack() const {
    if (!cutBack_) return;
    CutFileAt(HandleOf(stream_), end_);
    Keep();
}

void OutputStart::TakeBackOnSignal() const {
    if (!cutBack_) return;
    CatchEndingEvents();
    lengthToCutAt.store(end_);
    handleToCut.store(HandleOf(stream_));
}

void OutputStart::Keep() const {
    if (cutBack_) handleToCut.store(nullptr);
}

InputFile::InputFile(const std::string& path) {
    const bool useStdin = path.empty() || path == "-";
    name_ = useStdin ? "standard input" : path;
    stream_ = useStdin ? stdin : _wfopen(Wide(path).c_str(), L"rb");
    if (!stream_) FailErrno("cannot open " + name_, errno);
    owned_ = !useStdin;
    const HANDLE handle = HandleOf(stream_);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info)) {
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (owned_) std::fclose(stream_);
            stream_ = nullptr;
            FailErrno("cannot read " + name_, EISDIR);
        }
        // A handle with a file position of its own: ReadAt must not move the stream's.
        const HANDLE positional = ReOpenFile(
            handle, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        if (positional != INVALID_HANDLE_VALUE) {
            positionalHandle_ = positional;
            regular_ = true;
            size_ = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        }
        if (owned_) {
            const std::lock_guard<std::mutex> hold(openInputsLock);
            openInputs.push_back(
                {this, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow});
        }
    }
}

InputFile::~InputFile() {
    {
        const std::lock_guard<std::mutex> hold(openInputsLock);
        std::erase_if(openInputs, [this](const OpenInput& open) { return open.input == this; });
    }
    if (positionalHandle_) CloseHandle(static_cast<HANDLE>(positionalHandle_));
    if (owned_ && stream_) std::fclose(stream_);
}

std::size_t InputFile::ReadAt(void* buffer, std::size_t bytes, std::uint64_t offset) const {
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    const DWORD wanted = DWORD(std::min<std::size_t>(bytes, 1u << 30));
    if (!ReadFile(static_cast<HANDLE>(positionalHandle_), buffer, wanted, &got, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) return 0;
        FailSystem("cannot read " + name_, error);
    }
    return got;
}

namespace {

// As the C library would say it, so that messages read as on other systems.
[[noreturn]] void FailFile(const std::string& what, DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            FailErrno(what, ENOENT);
        case ERROR_ACCESS_DENIED:
            FailErrno(what, EACCES);
        default:
            FailSystem(what, error);
    }
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path, bool force) : path_(path), force_(force) {
    struct _stat64 existing {};
    if (_wstat64(Wide(path).c_str(), &existing) == 0 && !(existing.st_mode & _S_IFREG) &&
        !(existing.st_mode & _S_IFDIR)) {
        // A device such as NUL: written in place.
        const int fd = _wopen(Wide(path).c_str(), _O_WRONLY | _O_BINARY);
        if (fd < 0) FailErrno("cannot write " + path, errno);
        stream_ = _fdopen(fd, "wb");
        if (!stream_) {
            const int error = errno;
            _close(fd);
            FailErrno("cannot write " + path, error);
        }
        inPlace_ = true;
        return;
    }
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (!force && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw SystemError("cannot write " + path +
                          ": the file is read-only to this user (--force replaces it)");
    }
    const std::size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    CatchEndingEvents();
    for (unsigned attempt = 0;; ++attempt) {
        const std::string candidate = folder + ".tvx-" + std::to_string(GetCurrentProcessId()) +
                                      "-" + std::to_string(GetTickCount() + attempt);
        // Shared for deletion, so that a Ctrl-C can remove it while it is open.
        const HANDLE handle = CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            temporary_ = candidate;
            wideTemporary_ = Wide(candidate);
            temporaryToRemove.store(wideTemporary_.c_str());
            const int fd =
                _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
            if (fd >= 0) stream_ = _fdopen(fd, "wb");
            if (stream_) return;
            const int error = errno;
            if (fd >= 0) {
                _close(fd);
            } else {
                CloseHandle(handle);
            }
            DeleteFileW(wideTemporary_.c_str());
            temporaryToRemove.store(nullptr);
            temporary_.clear();
            FailErrno("cannot write " + path, error);
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 100) {
            FailFile("cannot write " + path, error);
        }
    }
}

AtomicFile::~AtomicFile() {
    if (stream_) std::fclose(stream_);
    if (!temporary_.empty()) {
        DeleteFileW(wideTemporary_.c_str());
        temporaryToRemove.store(nullptr);
    }
}

void AtomicFile::Commit() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    if (inPlace_) {
        const bool written = std::fflush(stream) == 0 && !std::ferror(stream);
        const int error = errno;
        if (std::fclose(stream) != 0 || !written) {
            FailErrno("cannot write " + path_, written ? errno : error);
        }
        return;
    }
    const bool written =
        std::fflush(stream) == 0 && !std::ferror(stream) && _commit(_fileno(stream)) == 0;
    const int error = errno;
    if (std::fclose(stream) != 0 || !written) {
        FailErrno("cannot write " + path_, written ? errno : error);
    }
    // An input of the same file has been read whole by now (tvx convert -o
    // a.txt a.txt): closed, it no longer keeps the file from being replaced.
    BY_HANDLE_FILE_INFORMATION target = {};
    if (Identify(path_, &target)) {
        const std::lock_guard<std::mutex> hold(openInputsLock);
        for (const OpenInput& open : openInputs) {
            if (open.volume != target.dwVolumeSerialNumber ||
                open.indexHigh != target.nFileIndexHigh || open.indexLow != target.nFileIndexLow) {
                continue;
            }
            auto* input = const_cast<InputFile*>(open.input);
            if (input->positionalHandle_)
                CloseHandle(static_cast<HANDLE>(input->positionalHandle_));
            input->positionalHandle_ = nullptr;
            if (input->stream_) std::fclose(input->stream_);
            input->stream_ = nullptr;
        }
    }
    // A read-only file (replaced only with --force) is replaced by a file
    // that is read-only again.
    const std::wstring replaced = Wide(path_);
    const DWORD attributes = GetFileAttributesW(replaced.c_str());
    const bool readOnly =
        force_ && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly)
        SetFileAttributesW(replaced.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (!MoveFileExW(wideTemporary_.c_str(), replaced.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (readOnly) SetFileAttributesW(replaced.c_str(), attributes);
        FailSystem("cannot write " + path_, error);
    }
    if (readOnly) {
        SetFileAttributesW(replaced.c_str(),
                           GetFileAttributesW(replaced.c_str()) | FILE_ATTRIBUTE_READONLY);
    }
    // The name is gone, and the handler must not keep the string it was in.
    temporaryToRemove.store(nullptr);
    temporary_.clear();
}

}  // namespace tvx::cli::os
