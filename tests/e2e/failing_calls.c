/* Preloaded into the game by window_failure_tests.py: the one system call named
 * by QM_FAILING_CALL fails as a system short of resources would have it fail,
 * so that the window's way of ending can be seen. Every other call goes on to
 * the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>

static int failing(const char* call) {
    const char* named = getenv("QM_FAILING_CALL");
    return named != NULL && strcmp(named, call) == 0;
}

int eventfd(unsigned int initval, int flags) {
    if (failing("eventfd")) {
        errno = EMFILE;
        return -1;
    }
    int (*real)(unsigned int, int);
    *(void**)&real = dlsym(RTLD_NEXT, "eventfd"); /* POSIX's way from an object to a function pointer */
    return real(initval, flags);
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
    if (failing("ppoll")) {
        errno = ENOMEM;
        return -1;
    }
    int (*real)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
    *(void**)&real = dlsym(RTLD_NEXT, "ppoll");
    return real(fds, count, timeout, mask);
}
