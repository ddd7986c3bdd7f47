#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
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
    return platform::startFailed(systemErrorText(code));
}

// The program's own environment with the search path as PATH (it follows installations, the
// inherited PATH does not) and the command's entries on top.
std::wstring childEnvironment(const Command& cmd) {
    std::vector<std::pair<std::string, std::string>> entries{{"PATH", toUtf8(searchPathWide())}};
    entries.insert(entries.end(), cmd.env.begin(), cmd.env.end());
    wchar_t* own = GetEnvironmentStringsW();
    std::wstring block = environmentBlock(own, entries);
    if (own) FreeEnvironmentStringsW(own);
    return block;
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

RunOutput runProgram(const Context& ctx, const std::string& path, const Command& cmd) {
    RunOutput out;

    Handle nul = openNul();
    HANDLE readRaw = nullptr;
    HANDLE writeRaw = nullptr;
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    if (!nul || !CreatePipe(&readRaw, &writeRaw, &sa, 0)) {
        out.error = startError(GetLastError());
        return out;
    }
    Handle readEnd(readRaw);
    Handle writeEnd(writeRaw);
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

    Handle job = processJob(cmd.killOnClose);
    if (!job) {
        out.error = startError(GetLastError());
        return out;
    }

    // Suspended until it is in the job, so nothing it starts can escape the job.
    PROCESS_INFORMATION pi{};
    if (Error e = createProcess(path, cmd, nul.get(), writeEnd.get(), writeEnd.get(),
                                CREATE_SUSPENDED, pi)) {
        out.error = e;
        return out;
    }
    Handle process(pi.hProcess);
    Handle thread(pi.hThread);
    // Only the child holds the write end now: the pipe ends when the child and all it started do.
    writeEnd.reset();
    nul.reset();
    if (!AssignProcessToJobObject(job.get(), process.get())) {
        const DWORD code = GetLastError();
        TerminateProcess(process.get(), 1);
        out.error = startError(code);
        return out;
    }
    ResumeThread(thread.get());
    thread.reset();

    // One reader keeps the pipe drained, so the child never blocks on a full pipe and standard
    // output and error stay in the order written.
    std::string buffer;
    std::atomic<Context::Clock::rep> lastOutput = Context::Clock::now().time_since_epoch().count();
    std::thread reader([&buffer, &lastOutput, pipe = readEnd.get()] {
        char chunk[4096];
        DWORD n = 0;
        while (ReadFile(pipe, chunk, sizeof(chunk), &n, nullptr) && n > 0) {
            buffer.append(chunk, n);
            lastOutput = Context::Clock::now().time_since_epoch().count();
        }
    });

    Error ended;
    while (WaitForSingleObject(process.get(), kPollMs) == WAIT_TIMEOUT) {
        if ((ended = ctx.err())) break;
        const auto quiet =
            Context::Clock::now().time_since_epoch() - Context::Clock::duration(lastOutput.load());
        if (cmd.idleLimit.count() > 0 && quiet > cmd.idleLimit) {
            ended = ErrNoOutput;
            break;
        }
    }
    // Kills whatever is left of the tree: everything when the context ended, otherwise helpers
    // that outlived the program and would keep the pipe open.
    TerminateJobObject(job.get(), 1);
    WaitForSingleObject(process.get(), INFINITE);
    reader.join();
    out.output = consoleTextAsUtf8(std::move(buffer));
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
