#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "base/consoletext_win.h"
#include "base/envblock_win.h"
#include "base/process_platform.h"
#include "base/searchpath_win.h"
#include "base/wide_win.h"
#include "base/wincmdline.h"

namespace base {

namespace {

constexpr DWORD kPollMs = 20;

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Error startError(DWORD code) {
    return platform::startFailed(systemMessage(code), code);
}

bool sameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The block `own` without the variables named in `unset`. Entries such as "=C:=C:\" keep
// their leading "=" as part of the name.
std::wstring withoutVariables(const wchar_t* own, const std::vector<std::string>& unset) {
    std::vector<std::wstring> names;
    for (const auto& n : unset) names.push_back(toWide(n));
    std::wstring block;
    for (const wchar_t* entry = own; entry && *entry; entry += wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        const std::size_t eq = text.find(L'=', 1);
        const std::wstring name(text.substr(0, eq == std::wstring_view::npos ? text.size() : eq));
        const bool drop = std::any_of(names.begin(), names.end(), [&](const std::wstring& n) {
            return sameNameIgnoringCase(n, name);
        });
        if (drop) continue;
        block.append(text);
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// The program's own environment without the command's removals, with the search path as PATH
// (it follows installations, the inherited PATH does not) and the command's entries on top.
std::wstring childEnvironment(const Command& cmd) {
    std::vector<std::pair<std::string, std::string>> entries{{"PATH", toUtf8(searchPathWide())}};
    entries.insert(entries.end(), cmd.env.begin(), cmd.env.end());
    wchar_t* own = GetEnvironmentStringsW();
    const std::wstring kept = withoutVariables(own, cmd.unsetEnv);
    if (own) FreeEnvironmentStringsW(own);
    return environmentBlock(kept.c_str(), entries);
}

std::wstring commandLine(const Command& cmd) {
    if (cmd.windowsCommandLine) return toWide(*cmd.windowsCommandLine);
    std::vector<std::string> words;
    words.reserve(cmd.args.size() + 1);
    words.push_back(cmd.program);
    words.insert(words.end(), cmd.args.begin(), cmd.args.end());
    return toWide(windowsCommandLine(words));
}

Handle openNul() {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

// Starts the program with exactly the given standard handles inherited and nothing else, so a
// process started at the same time by another thread cannot keep our pipe open.
Error createProcess(const std::string& path, const Command& cmd, HANDLE in, HANDLE out, HANDLE err,
                    DWORD flags, PROCESS_INFORMATION& pi) {
    std::vector<HANDLE> inherit;
    for (HANDLE h : {in, out, err}) {
        if (std::find(inherit.begin(), inherit.end(), h) == inherit.end()) inherit.push_back(h);
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attrs, 1, 0, &size)) return startError(GetLastError());
    std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, decltype(&DeleteProcThreadAttributeList)>
        attrsGuard(attrs, &DeleteProcThreadAttributeList);
    if (!UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                   inherit.size() * sizeof(HANDLE), nullptr, nullptr)) {
        return startError(GetLastError());
    }

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si);
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = in;
    si.StartupInfo.hStdOutput = out;
    si.StartupInfo.hStdError = err;
    si.lpAttributeList = attrs;
    // A terminal reads and writes the new console of its own, not the null device.
    if (cmd.ownConsole) si.StartupInfo.dwFlags &= ~STARTF_USESTDHANDLES;

    const std::wstring app = toWide(path);
    std::wstring line = commandLine(cmd);  // CreateProcessW may write into it
    std::wstring env = childEnvironment(cmd);
    const std::wstring dir = toWide(cmd.workDir);
    if (!env.empty()) flags |= CREATE_UNICODE_ENVIRONMENT;
    // A console child of a window program would get a console window of its own.
    flags |= cmd.ownConsole ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW;
    if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE,
                        flags | EXTENDED_STARTUPINFO_PRESENT, env.empty() ? nullptr : env.data(),
                        dir.empty() ? nullptr : dir.c_str(), &si.StartupInfo, &pi)) {
        return startError(GetLastError());
    }
    return {};
}

// With killOnClose the tree also dies when this program ends without ending the run.
Handle processJob(bool killOnClose) {
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    if (!killOnClose) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof(limits))) {
        return Handle();
    }
    return job;
}

}  // namespace

namespace platform {

RunOutput runProgram(const Context& ctx, const std::string& path, const Command& cmd,
                     const RunOptions& options) {
    RunOutput out;

    Handle nul = openNul();
    HANDLE raw[4] = {};
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    if (!nul || !CreatePipe(&raw[0], &raw[1], &sa, 0)) {
        out.error = startError(GetLastError());
        return out;
    }
    Handle outRead(raw[0]);
    Handle outWrite(raw[1]);
    if (!CreatePipe(&raw[2], &raw[3], &sa, 0)) {
        out.error = startError(GetLastError());
        return out;
    }
    Handle errRead(raw[2]);
    Handle errWrite(raw[3]);
    SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead.get(), HANDLE_FLAG_INHERIT, 0);

    Handle job = processJob(cmd.killOnClose);
    if (!job) {
        out.error = startError(GetLastError());
        return out;
    }

    // Suspended until it is in the job, so nothing it starts can escape the job.
    PROCESS_INFORMATION pi{};
    if (Error e = createProcess(path, cmd, nul.get(), outWrite.get(),
                                options.mergeStreams ? outWrite.get() : errWrite.get(),
                                CREATE_SUSPENDED, pi)) {
        out.error = e;
        return out;
    }
    Handle process(pi.hProcess);
    Handle thread(pi.hThread);
    // Only the child holds the write ends now: the pipes end when the child and all it started do.
    outWrite.reset();
    errWrite.reset();
    nul.reset();
    if (!AssignProcessToJobObject(job.get(), process.get())) {
        const DWORD code = GetLastError();
        TerminateProcess(process.get(), 1);
        out.error = startError(code);
        return out;
    }
    ResumeThread(thread.get());
    thread.reset();

    // One reader per pipe keeps it drained, so the child never blocks on a full pipe.
    OutputCollector collected(options);
    const auto reader = [&collected](HANDLE pipe, bool isError) {
        return std::thread([&collected, pipe, isError] {
            char chunk[4096];
            DWORD n = 0;
            while (ReadFile(pipe, chunk, sizeof(chunk), &n, nullptr) && n > 0) {
                collected.add(isError, chunk, n);
            }
        });
    };
    std::thread outReader = reader(outRead.get(), false);
    std::thread errReader = reader(errRead.get(), true);

    Error ended;
    while (WaitForSingleObject(process.get(), kPollMs) == WAIT_TIMEOUT) {
        collected.deliver();
        if ((ended = ctx.err())) break;
        if (collected.silentTooLong()) {
            ended = ErrSilent;
            break;
        }
    }
    // Kills whatever is left of the tree: everything when the run ended early, otherwise helpers
    // that outlived the program and would keep the pipes open.
    TerminateJobObject(job.get(), 1);
    WaitForSingleObject(process.get(), INFINITE);
    outReader.join();
    errReader.join();
    collected.finish(out);
    // Console programs write in the console's code page when their output is not UTF-8.
    out.output = consoleTextAsUtf8(std::move(out.output));
    out.standardOutput = consoleTextAsUtf8(std::move(out.standardOutput));
    out.standardError = consoleTextAsUtf8(std::move(out.standardError));
    if (ended) {
        out.error = ended;
        return out;
    }
    DWORD status = 0;
    GetExitCodeProcess(process.get(), &status);
    out.exitStatus = status;
    if (status != 0) out.error = exitedWith(status);
    return out;
}

Error startProgram(const std::string& path, const Command& cmd) {
    Handle nul = openNul();
    if (!nul) return startError(GetLastError());
    PROCESS_INFORMATION pi{};
    if (Error e = createProcess(path, cmd, nul.get(), nul.get(), nul.get(), 0, pi)) return e;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return {};
}

}  // namespace platform

}  // namespace base
