#pragma once
// A private Xvfb for a test program that runs the real window: started before
// any thread, stopped at the end, and killed with the program if it dies
// first. Linux only; its DISPLAY is set for the program's own connections.
// The C++ tests' one way to start Xvfb; the Python harness's is
// daemons.XServer (tests/pylib/quellmarch_tests), with the same screen and options.

#include <errno.h>  // program_invocation_short_name
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qm::test {

// Writes "PROGRAM: <what>" on standard error and ends the program with status 2,
// the status of a test that could not run.
[[noreturn]] inline void failToRun(const char* what) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::exit(2);
}

class PrivateXServer {
public:
    // Starts Xvfb on a free display with one 1280 x 800 screen and sets DISPLAY to it.
    PrivateXServer() {
        int ends[2];
        if (pipe(ends) != 0) failToRun("pipe");
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) failToRun("fork");
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            close(ends[0]);
            const int quiet = open("/dev/null", O_WRONLY);  // its notes on display numbers in use
            dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(ends[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        std::string number;
        char c = 0;
        while (read(ends[0], &c, 1) == 1 && c != '\n') number += c;
        close(ends[0]);
        if (number.empty()) failToRun("Xvfb did not report its display");
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
    }
    // Stops the server and waits for it.
    ~PrivateXServer() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // The display's name, ":N".
    const std::string& display() const { return display_; }
    // The server's process.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace qm::test
