// A child program for the process tests: it reports what it received (arguments, environment,
// standard handles) and plays the parts of a talking, failing or tree-starting program.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "base/wide_win.h"

namespace {

std::string utf8(const std::wstring& w) {
    return base::toUtf8(w);
}

std::string hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Unbuffered, so that the order between the two streams is the order of the calls.
void write(DWORD stream, const std::string& text) {
    DWORD n = 0;
    WriteFile(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}
void say(const std::string& text) {
    write(STD_OUTPUT_HANDLE, text + "\n");
}

// A report into the named file, or to standard output without one; the program's exit status.
int tell(const wchar_t* file, const std::string& report) {
    if (!file) {
        say(report);
        return 0;
    }
    if (FILE* f = _wfopen(file, L"wb")) {
        std::fputs(report.c_str(), f);
        std::fclose(f);
    }
    return 0;
}

const char* fileType(DWORD stream) {
    switch (GetFileType(GetStdHandle(stream))) {
        case FILE_TYPE_CHAR:
            return "char";
        case FILE_TYPE_PIPE:
            return "pipe";
        case FILE_TYPE_DISK:
            return "disk";
        default:
            return "other";
    }
}

// Starts this program again as "sleep", sharing our standard handles, so it holds our pipe.
DWORD startGrandchild() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"tw_winchild sleep";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return 0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return pi.dwProcessId;
}

}  // namespace

// Started as a terminal program (with TW_PROBE_OUT set): writes its working folder and its
// command line as UTF-8 lines into that file, which appears whole.
bool reportStart() {
    wchar_t out[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"TW_PROBE_OUT", out, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    const std::string report = utf8(cwd) + "\n" + utf8(GetCommandLineW()) + "\n";
    const std::wstring tmp = std::wstring(out) + L".tmp";
    HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    CloseHandle(f);
    MoveFileExW(tmp.c_str(), out, MOVEFILE_REPLACE_EXISTING);
    return true;
}

int wmain(int argc, wchar_t** argv) {
    if (reportStart()) return 0;
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"args") {
        // Both readings of the command line: the C runtime's and the shell's.
        for (int i = 0; i < argc; ++i) say("crt " + hex(utf8(argv[i])));
        int n = 0;
        wchar_t** parsed = CommandLineToArgvW(GetCommandLineW(), &n);
        for (int i = 0; i < n; ++i) say("w32 " + hex(utf8(parsed[i])));
        LocalFree(parsed);
        return 0;
    }
    if (mode == L"talk") {
        write(STD_OUTPUT_HANDLE, "out1\n");
        write(STD_ERROR_HANDLE, "err1\n");
        write(STD_OUTPUT_HANDLE, "out2\n");
        return argc > 2 ? _wtoi(argv[2]) : 0;
    }
    if (mode == L"env" && argc > 2) {
        // Every entry of the given name (ignoring case), and the current folder.
        const std::wstring wanted = argv[2];
        wchar_t* block = GetEnvironmentStringsW();
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            const std::wstring entry(p);
            const std::wstring name = entry.substr(0, entry.find(L'=', 1));
            if (CompareStringOrdinal(name.c_str(), -1, wanted.c_str(), -1, TRUE) == CSTR_EQUAL)
                say("entry " + utf8(entry));
        }
        FreeEnvironmentStringsW(block);
        wchar_t cwd[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, cwd);
        say("cwd " + utf8(cwd));
        return 0;
    }
    if (mode == L"stdio") {
        // The kinds of the three standard handles, and what reading standard input gives.
        char c = 0;
        DWORD n = 0;
        const BOOL read = ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr);
        const std::string report = std::string(fileType(STD_INPUT_HANDLE)) + " " +
                                   fileType(STD_OUTPUT_HANDLE) + " " + fileType(STD_ERROR_HANDLE) +
                                   (read && n == 0 ? " eof" : " data");
        // Into a file, for a child whose output nobody reads.
        return tell(argc > 2 ? argv[2] : nullptr, report);
    }
    if (mode == L"tree" && argc > 2) {
        // Output, then a grandchild holding our pipe; "wait" keeps us running too.
        say("begonnen");
        say("enkel " + std::to_string(startGrandchild()));
        if (std::wstring(argv[2]) == L"wait") Sleep(60000);
        return 0;
    }
    if (mode == L"console") {
        // Whether Windows gave this console program a window, into a file when one is named.
        DWORD consoleMode = 0;
        const bool consoleInput = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &consoleMode);
        const std::string report = std::string(GetConsoleWindow() ? "window" : "nowindow") +
                                   (consoleInput ? " console-in" : " other-in");
        return tell(argc > 2 ? argv[2] : nullptr, report);
    }
    if (mode == L"sleep") {
        Sleep(60000);
        return 0;
    }
    write(STD_ERROR_HANDLE, "unbekannter Modus\n");
    return 2;
}
