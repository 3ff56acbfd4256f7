// Runs a program as a child process, for tests of what only a whole process shows: exit
// status, standard streams, resource limits, signals.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fixture {

struct ChildOptions {
    std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE, with SIGXFSZ ignored
    std::string stdoutPath = "/dev/null";
    std::string stderrPath = "/dev/null";
    // "NAME=value" entries that replace or join this process's environment in the child.
    std::vector<std::string> environment = {};
};

// This process's environment with `changes` ("NAME=value") applied.
inline std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& c : changes) replaced |= name(c) == name(entry);
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), changes.begin(), changes.end());
    return env;
}

class Child {
  public:
    Child(const std::vector<std::string>& argv, const ChildOptions& options) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // Built before the fork: the child may only make async-signal-safe calls.
        const std::vector<std::string> env = ChangedEnvironment(options.environment);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ != 0) return;
        // The child: only async-signal-safe calls until exec.
        const int out = ::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        if (options.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG instead
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            Wait(std::chrono::seconds(10));
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Kill(int sig) { ::kill(pid_, sig); }

    // The wait status, or nullopt when the child is still running after `timeout`.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!status_) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                status_ = status;
                break;
            }
            if (r < 0 || std::chrono::steady_clock::now() > end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct ChildRun {
    bool finished = false;  // within the timeout
    int exitCode = -1;      // -1 when ended by a signal
    std::string out, err;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `argv` to its end (or kills it after `timeout`), its output kept in `scratch`.
inline ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& scratch,
                         std::chrono::milliseconds timeout, ChildOptions options = {}) {
    options.stdoutPath = (scratch / "child.out").string();
    options.stderrPath = (scratch / "child.err").string();
    ChildRun run;
    {
        Child child(argv, options);
        const std::optional<int> status = child.Wait(timeout);
        run.finished = status.has_value();
        if (status && WIFEXITED(*status)) run.exitCode = WEXITSTATUS(*status);
    }
    run.out = ReadText(options.stdoutPath);
    run.err = ReadText(options.stderrPath);
    return run;
}

// Runs `body` (returning the exit code) in a forked copy of this process while `meanwhile(pid)`
// runs here (to signal it, say), and returns the child's wait status. With `fileSizeLimit`, the
// child's files may not grow past it: writes beyond fail with EFBIG, as on a full disk.
template <typename Body, typename Meanwhile>
int ForkAndWait(Body&& body, Meanwhile&& meanwhile, std::optional<rlim_t> fileSizeLimit = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        ::_exit(body());
    }
    meanwhile(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace fixture
