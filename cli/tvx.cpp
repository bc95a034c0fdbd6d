// tvx: convert, compare, sort and date-name conversion of Telugu text from
// the command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/stream.h"
#include "common/utf8.h"
#include "common/property_store.h"
#include "include/tvx_didazo.h"
#include "tvx_didazo/formats.h"
#include "tvx_didazo/tvx_didazo.h"

namespace {

using tvx::Format;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct UsageError {
    std::string message;
};
struct RunError {
    std::string message;
};

const char kMainHelp[] =
    "usage: tvx [-P KEY=VALUE]... COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  convert --from FORMAT --to FORMAT [FILE]   convert FILE (or standard input)\n"
    "  compare [--format1 F] [--format2 F] A B    print -1, 0 or 1 (dictionary order)\n"
    "  sort --format FORMAT [FILE]                sort lines in Telugu dictionary order\n"
    "  date [--to-english] TEXT                   put date names into Telugu or back\n"
    "  formats                                    list the formats\n"
    "  version                                    print the library version\n"
    "\n"
    "Options:\n"
    "  -P KEY=VALUE   set a library property for this run (repeatable), e.g.\n"
    "                 -P TVX_KEY_BRL_NEMETH=TRUE, -P TVX_KEY_LANGUAGE=marathi\n"
    "  -h, --help     show help (also after a command)\n"
    "\n"
    "Wide formats (UNICODE, COLLCODE, ISO15919) are read and written as UTF-8;\n"
    "the other formats are raw bytes.\n";

const char kConvertHelp[] =
    "usage: tvx convert --from FORMAT --to FORMAT [-j N] [--progress|--quiet] [FILE]\n"
    "Converts FILE, or standard input when FILE is missing or \"-\", and writes the\n"
    "result to standard output. Format names are case-insensitive; see 'tvx formats'.\n"
    "Wide formats are UTF-8 on both ends; invalid UTF-8 input is refused.\n"
    "The input is converted in blocks as it is read, so memory stays small.\n"
    "  -j, --jobs N       convert on N threads (output order is kept)\n"
    "  --progress         show a progress bar on standard error\n"
    "  --quiet            never show the progress bar (default: shown for a large\n"
    "                     file when standard error is a terminal)\n"
    "  --block-size BYTES the size of the blocks (default 1 MiB)\n";

const char kCompareHelp[] =
    "usage: tvx compare [--format1 FORMAT] [--format2 FORMAT] A B\n"
    "Prints -1 when A sorts before B, 0 when they are equal, 1 when A sorts after B.\n"
    "Both formats default to UNICODE.\n";

const char kSortHelp[] =
    "usage: tvx sort --format FORMAT [FILE]\n"
    "Sorts the lines of FILE (or standard input) in Telugu dictionary order, by their\n"
    "collation code; lines that sort equal keep their input order.\n";

const char kDateHelp[] =
    "usage: tvx date [--to-english] TEXT\n"
    "Puts the weekday, month and AM/PM names of an English date into romanised Telugu\n"
    "(ZAVUZORU), or with --to-english the other way round.\n";

struct Arguments {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;  // --name value
    std::vector<std::string> flags;                            // --name
    bool help = false;
};

const std::vector<std::string_view> kValueOptions = {
    "--from", "--to", "--format", "--format1", "--format2", "--jobs", "--block-size"};

// The properties of this run, for the streamed conversion; the exported
// functions get them through TvxSetProperty.
tvx::PropertyStore runProperties;

void ApplyProperty(const std::string& assignment) {
    const auto equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw UsageError{"-P needs KEY=VALUE, got '" + assignment + "'"};
    }
    const std::string key = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
    TvxSetProperty(key.c_str(), value.c_str());
    runProperties.Set(key, value);
}

Arguments ParseArguments(const std::vector<std::string>& args, std::size_t start) {
    Arguments parsed;
    for (std::size_t i = start; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
        } else if (arg == "-P") {
            if (i + 1 >= args.size()) throw UsageError{"-P needs KEY=VALUE"};
            ApplyProperty(args[++i]);
        } else if (arg.rfind("-P", 0) == 0 && arg.size() > 2) {
            ApplyProperty(arg.substr(2));
        } else if (arg == "-j") {
            if (i + 1 >= args.size()) throw UsageError{"-j needs a number"};
            parsed.options.emplace_back("--jobs", args[++i]);
        } else if (arg.rfind("-j", 0) == 0 && arg.size() > 2) {
            parsed.options.emplace_back("--jobs", arg.substr(2));
        } else if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            std::string name = arg;
            std::string value;
            bool hasValue = false;
            if (auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                hasValue = true;
            }
            if (std::find(kValueOptions.begin(), kValueOptions.end(), name) !=
                kValueOptions.end()) {
                if (!hasValue) {
                    if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
                    value = args[++i];
                }
                parsed.options.emplace_back(name, value);
            } else {
                if (hasValue) throw UsageError{"unknown option " + name};
                parsed.flags.push_back(name);
            }
        } else {
            parsed.positional.push_back(arg);
        }
    }
    return parsed;
}

const std::string* FindOption(const Arguments& args, std::string_view name) {
    const std::string* found = nullptr;
    for (const auto& [key, value] : args.options) {
        if (key == name) found = &value;
    }
    return found;
}

void RejectUnknown(const Arguments& args, std::initializer_list<std::string_view> options,
                   std::initializer_list<std::string_view> flags) {
    for (const auto& [key, value] : args.options) {
        if (std::find(options.begin(), options.end(), key) == options.end()) {
            throw UsageError{"unknown option " + key};
        }
    }
    for (const auto& flag : args.flags) {
        if (std::find(flags.begin(), flags.end(), flag) == flags.end()) {
            throw UsageError{"unknown option " + flag};
        }
    }
}

// Checks a format name as the library does, with the library's message.
Format RequireFormat(const std::string& name, const char* message) {
    const auto format = tvx::ParseFormatName(name);
    if (!format) {
        std::string upper = name;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        throw RunError{upper + " - " + message};
    }
    return *format;
}

Format RequireReader(const std::string& name, const char* message) {
    const Format format = RequireFormat(name, message);
    if (!tvx::HasReader(format)) {
        throw RunError{std::string(tvx::FormatName(format)) +
                       " is an output format only: it cannot be read"};
    }
    return format;
}

Format RequireWriter(const std::string& name, const char* message) {
    const Format format = RequireFormat(name, message);
    if (!tvx::HasWriter(format)) {
        throw RunError{std::string(tvx::FormatName(format)) +
                       " is an input format only: it cannot be written"};
    }
    return format;
}

std::string ReadAll(const std::string& path) {
    const bool useStdin = path.empty() || path == "-";
    std::FILE* file = useStdin ? stdin : std::fopen(path.c_str(), "rb");
    const std::string shown = useStdin ? std::string("standard input") : path;
    if (!file) throw RunError{"cannot open " + shown + ": " + std::strerror(errno)};
    std::string data;
    char block[1 << 16];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) data.append(block, got);
    const bool failed = std::ferror(file) != 0;
    const int readErrno = errno;
    if (!useStdin) std::fclose(file);
    if (failed) throw RunError{"cannot read " + shown + ": " + std::strerror(readErrno)};
    return data;
}

void WriteAll(std::string_view data) {
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), stdout) != data.size()) {
        throw RunError{std::string("cannot write standard output: ") + std::strerror(errno)};
    }
}

void FinishOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw RunError{std::string("cannot write standard output: ") + std::strerror(errno)};
    }
}

// Help is output like any other: a failed write is an error.
int PrintHelp(const char* text) {
    WriteAll(text);
    FinishOutput();
    return kExitOk;
}

// A standard descriptor that the caller closed must stay unusable. Left
// free, its number goes to the next file opened (the library's log), and
// text meant for standard output would end up in that file. Reopened the
// wrong way round, each fails on use as a closed descriptor does.
void ReserveClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int reserved = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (reserved >= 0 && reserved != fd) close(reserved);
    }
}

// Text in the library's form for a format: UTF-16 for wide formats, bytes
// for narrow ones. Zero-terminated text cannot carry a NUL character, so
// such input is refused rather than silently cut.
struct LibraryText {
    std::string narrow;
    std::u16string wide;
    bool isWide = false;
    const void* data() const {
        return isWide ? static_cast<const void*>(wide.c_str()) : narrow.c_str();
    }
};

LibraryText ToLibraryText(Format format, std::string bytes, const std::string& what) {
    LibraryText text;
    text.isWide = tvx::IsWideFormat(format);
    if (text.isWide) {
        tvx::Utf8Error error{};
        if (!tvx::DecodeUtf8(bytes, text.wide, error)) {
            throw RunError{what + ": invalid UTF-8 at byte offset " + std::to_string(error.offset)};
        }
    } else {
        text.narrow = std::move(bytes);
    }
    const std::size_t nul = text.isWide ? text.wide.find(char16_t(0)) : text.narrow.find('\0');
    if (nul != std::string::npos) {
        throw RunError{what + ": NUL character at " +
                       (text.isWide ? "character " : "byte offset ") + std::to_string(nul) +
                       " (the library's text cannot hold NUL)"};
    }
    return text;
}

std::string FromLibraryText(Format format, const void* data, int length) {
    if (tvx::IsWideFormat(format)) {
        return tvx::EncodeUtf8(
            std::u16string_view(static_cast<const char16_t*>(data), std::size_t(length)));
    }
    return std::string(static_cast<const char*>(data), std::size_t(length));
}

// Converts one text with the exported function, sizing the output by the
// library's own size query.
std::string Convert(const LibraryText& text, Format from, Format to) {
    const char* fromName = tvx::FormatName(from);
    const char* toName = tvx::FormatName(to);
    char16_t probe[1];
    const int capacity = TvxConvert(text.data(), fromName, probe, toName, 0);
    const std::size_t unit = tvx::IsWideFormat(to) ? 2 : 1;
    // Left uninitialised: the capacity is a worst case, and only the pages
    // that the output reaches are ever touched.
    std::unique_ptr<char16_t[]> output(new char16_t[(std::size_t(capacity) * unit + 1) / 2 + 1]);
    const int length = TvxConvert(text.data(), fromName, output.get(), toName, capacity);
    return FromLibraryText(to, output.get(), length);
}

long ParseCount(const std::string& text, const char* what, long minimum, long maximum) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || errno != 0 || value < minimum || value > maximum) {
        throw UsageError{std::string(what) + " must be a number from " + std::to_string(minimum) +
                         " to " + std::to_string(maximum) + ", got '" + text + "'"};
    }
    return value;
}

int RunConvert(const Arguments& args) {
    if (args.help) return PrintHelp(kConvertHelp);
    RejectUnknown(args, {"--from", "--to", "--jobs", "--block-size"}, {"--progress", "--quiet"});
    const std::string* from = FindOption(args, "--from");
    const std::string* to = FindOption(args, "--to");
    if (!from || !to) throw UsageError{"convert needs --from FORMAT and --to FORMAT"};
    if (args.positional.size() > 1) throw UsageError{"convert takes at most one FILE"};
    const Format input = RequireReader(*from, "Invalid input format.");
    const Format output = RequireWriter(*to, "Invalid output format.");

    tvx::cli::StreamOptions options;
    if (const std::string* jobs = FindOption(args, "--jobs")) {
        options.jobs = static_cast<int>(ParseCount(*jobs, "--jobs", 1, 256));
    }
    if (const std::string* block = FindOption(args, "--block-size")) {
        options.blockBytes = std::size_t(ParseCount(*block, "--block-size", 1, 1L << 30));
    }
    const bool wantProgress =
        std::find(args.flags.begin(), args.flags.end(), "--progress") != args.flags.end();
    const bool quiet =
        std::find(args.flags.begin(), args.flags.end(), "--quiet") != args.flags.end();

    const std::string path = args.positional.empty() ? "" : args.positional[0];
    const bool useStdin = path.empty() || path == "-";
    const std::string shown = useStdin ? "standard input" : path;
    std::FILE* file = useStdin ? stdin : std::fopen(path.c_str(), "rb");
    if (!file) throw RunError{"cannot open " + shown + ": " + std::strerror(errno)};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(useStdin ? nullptr : file, std::fclose);
    struct stat info {};
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    if (!useStdin && !regular) {
        const bool directory = fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
        if (directory) throw RunError{"cannot read " + shown + ": " + std::strerror(EISDIR)};
    }
    if (regular) {
        options.totalBytes = static_cast<std::uint64_t>(info.st_size);
        // Checked whole before anything is written, so that bad input leaves
        // no partial output behind.
        tvx::cli::CheckFile(fileno(file), options.totalBytes, input, options.jobs, shown);
    }
    constexpr std::uint64_t kLargeFile = 16u << 20;
    options.progress =
        !quiet &&
        (wantProgress || (regular && options.totalBytes >= kLargeFile && isatty(fileno(stderr))));
    tvx::cli::StreamConvert(file, stdout, input, output, runProperties, options, shown);
    FinishOutput();
    return kExitOk;
}

int RunCompare(const Arguments& args) {
    if (args.help) return PrintHelp(kCompareHelp);
    RejectUnknown(args, {"--format1", "--format2"}, {});
    if (args.positional.size() != 2) throw UsageError{"compare needs two strings A and B"};
    const std::string* name1 = FindOption(args, "--format1");
    const std::string* name2 = FindOption(args, "--format2");
    const Format format1 = RequireFormat(name1 ? *name1 : "UNICODE", "Invalid data format.");
    const Format format2 = RequireFormat(name2 ? *name2 : "UNICODE", "Invalid data format.");
    const LibraryText a = ToLibraryText(format1, args.positional[0], "A");
    const LibraryText b = ToLibraryText(format2, args.positional[1], "B");
    const int result =
        TvxCompare(a.data(), tvx::FormatName(format1), b.data(), tvx::FormatName(format2));
    WriteAll(std::to_string(result) + "\n");
    FinishOutput();
    return kExitOk;
}

// Orders collation codes as the library's comparison does.
bool CollationLess(const std::u16string& a, const std::u16string& b) {
    const int units = static_cast<int>(std::max(a.size(), b.size()));
    return tvx::CompareStorageOrder(a.c_str(), b.c_str(), units) < 0;
}

int RunSort(const Arguments& args) {
    if (args.help) return PrintHelp(kSortHelp);
    RejectUnknown(args, {"--format"}, {});
    const std::string* name = FindOption(args, "--format");
    if (!name) throw UsageError{"sort needs --format FORMAT"};
    if (args.positional.size() > 1) throw UsageError{"sort takes at most one FILE"};
    const Format format = RequireReader(*name, "Invalid data format.");
    const std::string path = args.positional.empty() ? "" : args.positional[0];
    const std::string shown = path.empty() || path == "-" ? "standard input" : path;
    const std::string data = ReadAll(path);

    struct Line {
        std::string_view text;
        std::u16string key;
    };
    std::vector<Line> lines;
    std::size_t start = 0;
    std::size_t lineNumber = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        ++lineNumber;
        std::string_view text(data.data() + start, end - start);
        const LibraryText libraryText = ToLibraryText(
            format, std::string(text), shown + ", line " + std::to_string(lineNumber));
        const std::string key = Convert(libraryText, format, Format::CollCode);
        tvx::Utf8Error error{};
        std::u16string wideKey;
        tvx::DecodeUtf8(key, wideKey, error);
        lines.push_back({text, std::move(wideKey)});
        start = end + 1;
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return CollationLess(a.key, b.key); });
    for (const Line& line : lines) {
        WriteAll(line.text);
        WriteAll("\n");
    }
    FinishOutput();
    return kExitOk;
}

int RunDate(const Arguments& args) {
    if (args.help) return PrintHelp(kDateHelp);
    RejectUnknown(args, {}, {"--to-english"});
    if (args.positional.size() != 1) throw UsageError{"date needs one TEXT"};
    const bool toEnglish = !args.flags.empty();
    const std::string& text = args.positional[0];
    // Every name is replaced by at most 12 bytes, and no name is shorter than 2.
    std::vector<char> output(text.size() * 6 + 16);
    TvxDateConvert(text.c_str(), toEnglish ? 0 : 1, output.data(), static_cast<int>(output.size()));
    WriteAll(output.data());
    WriteAll("\n");
    FinishOutput();
    return kExitOk;
}

int RunFormats(const Arguments& args) {
    RejectUnknown(args, {}, {});
    std::string listing = "FORMAT          WIDTH   IN   OUT\n";
    for (int i = 0; i < tvx::kFormatCount; ++i) {
        const auto format = static_cast<Format>(i);
        char line[80];
        std::snprintf(line, sizeof line, "%-15s %-7s %-4s %s\n", tvx::FormatName(format),
                      tvx::IsWideFormat(format) ? "wide" : "narrow",
                      tvx::HasReader(format) ? "yes" : "no", tvx::HasWriter(format) ? "yes" : "no");
        listing += line;
    }
    WriteAll(listing);
    FinishOutput();
    return kExitOk;
}

int RunVersion(const Arguments& args) {
    RejectUnknown(args, {}, {});
    char version[32] = {};
    TvxGetAppVersion(version);
    WriteAll(std::string(version) + "\n");
    FinishOutput();
    return kExitOk;
}

int Main(const std::vector<std::string>& args) {
    // Global options come before the command.
    std::size_t i = 1;
    while (i < args.size() &&
           (args[i] == "-P" || (args[i].rfind("-P", 0) == 0 && args[i].size() > 2))) {
        if (args[i] == "-P") {
            if (i + 1 >= args.size()) throw UsageError{"-P needs KEY=VALUE"};
            ApplyProperty(args[i + 1]);
            i += 2;
        } else {
            ApplyProperty(args[i].substr(2));
            ++i;
        }
    }
    if (i >= args.size()) throw UsageError{"missing command"};
    const std::string& command = args[i];
    if (command == "-h" || command == "--help" || command == "help") return PrintHelp(kMainHelp);
    const Arguments parsed = ParseArguments(args, i + 1);
    if (command == "convert") return RunConvert(parsed);
    if (command == "compare") return RunCompare(parsed);
    if (command == "sort") return RunSort(parsed);
    if (command == "date") return RunDate(parsed);
    if (command == "formats") return RunFormats(parsed);
    if (command == "version" || command == "--version") return RunVersion(parsed);
    throw UsageError{"unknown command '" + command + "'"};
}

}  // namespace

int main(int argc, char** argv) {
    ReserveClosedStandardDescriptors();
    const std::vector<std::string> args(argv, argv + argc);
    try {
        return Main(args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "tvx: %s\nTry 'tvx --help'.\n", error.message.c_str());
        return kExitUsage;
    } catch (const RunError& error) {
        std::fprintf(stderr, "tvx: %s\n", error.message.c_str());
        return kExitFailure;
    } catch (const tvx::cli::StreamError& error) {
        std::fprintf(stderr, "tvx: %s\n", error.message.c_str());
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tvx: out of memory\n");
        return kExitFailure;
    }
}
