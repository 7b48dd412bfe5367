#include <windows.h>

#include <algorithm>

#include "process/ProgramRun.h"

namespace process {
namespace {

using Clock = std::chrono::steady_clock;

// How often the pipe is looked at while the program runs: an anonymous
// pipe cannot be waited on, so its output is taken this late at most.
constexpr DWORD kLookAgainMs = 20;

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_handle; }
    HANDLE* put() {
        reset();
        return &m_handle;
    }
    void reset() {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(m_handle);
        }
        m_handle = nullptr;
    }

private:
    HANDLE m_handle;
};

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return wide;
}

std::string SystemMessage(DWORD error) {
    char* text = nullptr;
    const DWORD size = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = size > 0 ? std::string(text, size) : "error " + std::to_string(error);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// Takes what the pipe holds now without waiting; false once every writer
// has closed it.
bool ReadAvailable(HANDLE pipe, ProgramRun& run, const ProgramLimits& limits) {
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            return false;
        }
        if (available == 0) {
            return true;
        }
        DWORD read = 0;
        if (!::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &read, nullptr)) {
            return false;
        }
        KeepOutput(run, buffer, read, limits);
    }
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramLimits& limits) {
    ProgramRun run;
    if (argv.empty() || argv.front().empty()) {
        run.startError = "no program given";
        return run;
    }
    if (argv.front().find('"') != std::string::npos) {
        run.startError = "a program's name holds no double quote";
        return run;
    }

    // Only the child's ends are inherited: the pipe's writing end and NUL.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle reading;
    Handle writing;
    if (!::CreatePipe(reading.put(), writing.put(), &inherited, 0) ||
        !::SetHandleInformation(reading.get(), HANDLE_FLAG_INHERIT, 0)) {
        run.startError = SystemMessage(::GetLastError());
        return run;
    }
    Handle nothing(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, OPEN_EXISTING, 0, nullptr));
    if (nothing.get() == INVALID_HANDLE_VALUE) {
        run.startError = SystemMessage(::GetLastError());
        return run;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.get();
    startup.hStdOutput = writing.get();
    startup.hStdError = writing.get();
    PROCESS_INFORMATION created{};
    // No application name: the system looks the first word of the command
    // line up as it does for any program started by name.
    std::wstring commandLine = Wide(WindowsCommandLine(argv));
    const Clock::time_point deadline = Clock::now() + limits.timeLimit;
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &created)) {
        run.startError = SystemMessage(::GetLastError());
        return run;
    }
    Handle process(created.hProcess);
    Handle thread(created.hThread);
    run.started = true;
    writing.reset();
    nothing.reset();
    // A job holds what it starts as well, so that a time-out ends all of it;
    // where a job cannot be had, the time-out ends the program alone.
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    if (job.get() != nullptr && !::AssignProcessToJobObject(job.get(), process.get())) {
        job.reset();
    }
    ::ResumeThread(thread.get());

    bool open = true;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const DWORD wait =
            left.count() <= 0 ? 0
                              : static_cast<DWORD>(std::min<long long>(left.count(), kLookAgainMs));
        const DWORD waited = ::WaitForSingleObject(process.get(), wait);
        if (open) {
            open = ReadAvailable(reading.get(), run, limits);
        }
        if (waited == WAIT_OBJECT_0) {
            DWORD code = 0;
            ::GetExitCodeProcess(process.get(), &code);
            run.exitCode = static_cast<int>(code);
            return run;
        }
        if (left.count() <= 0) {
            break;
        }
    }
    if (job.get() != nullptr) {
        ::TerminateJobObject(job.get(), 1);
    }
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
    run.timedOut = true;
    return run;
}

}  // namespace process
