#include "platform/ui/termination.h"

#include "platform/ui/halt.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::ui {

namespace {

// The signal handler only writes a byte here; the event loop reads it and halts.
int wakeFds[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    const auto ignored = ::write(wakeFds[0], &byte, 1);
    (void)ignored;
}

} // namespace

void haltOnTerminationRequest()
{
    if (wakeFds[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
        wakeFds[0] = wakeFds[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(wakeFds[1], bytes, sizeof bytes) > 0) {
        }
        haltClose(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    // A program started in the background by a shell has SIGINT ignored, so that the terminal's
    // Ctrl+C does not reach it; it stays so.
    struct sigaction interrupt {};
    if (::sigaction(SIGINT, nullptr, &interrupt) == 0 && interrupt.sa_handler != SIG_IGN)
        ::sigaction(SIGINT, &action, nullptr);
}

} // namespace platform::ui
