// Runs the tvx command line tool and captures what it prints.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tvx::test {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// A file name in /tmp of this test process's own, so that test runs side by
// side never share a file.
inline std::string TempPath(const std::string& name) {
    return "/tmp/tvx-" + std::to_string(::getpid()) + "-" + name;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// The names in a folder, sorted, to see that no temporary file is left
// behind.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// As the stdoutPath of RunCli: standard output closed.
inline const std::string kClosedOutput = "&-";
// As the stdoutPath of RunCli: standard output a pipe, whose end the result's
// `out` gets.
inline const std::string kPipedOutput = "|";
// As the stdoutPath of RunCli: standard output appended to the file at `path`.
inline std::string AppendedTo(const std::string& path) {
    return ">>" + path;
}
// As the stdoutPath of RunCli: the file at `path` opened for reading and
// writing, written over from its start.
inline std::string WrittenOver(const std::string& path) {
    return "<>" + path;
}

// Runs `tvx ARGS` (a shell-quoted argument string) with `input` on standard input.
// Standard output goes to `stdoutPath` when one is given (or is one of the
// forms above); else to a new file.
// With `piped`, the input comes through a pipe instead of a file. `runner`,
// when given, is a command line that runs tvx (as another user, say).
inline CliResult RunCli(const std::string& args, const std::string& input = "",
                        const std::string& stdoutPath = "", bool piped = false,
                        const std::string& runner = "") {
    char dir[] = "/tmp/tvx-cli-XXXXXX";
    const std::string base = mkdtemp(dir) ? dir : "/tmp";
    WriteFile(base + "/in", input);
    const bool appended = stdoutPath.rfind(">>", 0) == 0;
    const bool writtenOver = stdoutPath.rfind("<>", 0) == 0;
    const std::string output = stdoutPath == kClosedOutput ? std::string(">&-")
                               : appended                  ? ">> '" + stdoutPath.substr(2) + "'"
                               : writtenOver               ? "1<> '" + stdoutPath.substr(2) + "'"
                               : stdoutPath.empty() || stdoutPath == kPipedOutput
                                   ? "> '" + base + "/out'"
                                   : "> '" + stdoutPath + "'";
    const std::string tvx = (runner.empty() ? "" : runner + " ") + "'" + TVX_CLI_PATH + "' " + args;
    const std::string in = "'" + base + "/in'";
    const std::string err = " 2> '" + base + "/err'";
    std::string command = (piped ? "cat " + in + " | " + tvx : tvx + " < " + in);
    if (stdoutPath == kPipedOutput) {
        // The shell gives a pipeline the status of its last command.
        command = "{ " + command + err + "; echo $? > '" + base + "/status'; } | cat " + output;
    } else {
        command += " " + output + err;
    }
    CliResult result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (stdoutPath == kPipedOutput) result.status = std::atoi(ReadFile(base + "/status").c_str());
    result.out = ReadFile(base + "/out");
    result.err = ReadFile(base + "/err");
    std::system(("rm -rf '" + base + "'").c_str());
    return result;
}

}  // namespace tvx::test
