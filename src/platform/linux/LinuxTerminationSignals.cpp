/*
 * Turns termination signals into Qt signals. A handler may do very little, so onSignal() just
 * writes the signal's number as a byte to one end of a socket pair; a notifier on the other end
 * wakes the event loop, where readSignal() emits requested(). The handler finds its end through a
 * file-wide descriptor, so one installed object at a time can be served.
 */
#include "platform/linux/LinuxTerminationSignals.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "utils/LogCategories.h"

namespace {
constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t writeFd = -1;

void onSignal(int number)
{
    // write() may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (writeFd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(writeFd, &byte, 1);
    errno = savedErrno;
}
} // namespace

LinuxTerminationSignals::LinuxTerminationSignals(QObject *parent) : TerminationRequests(parent) {}

LinuxTerminationSignals::~LinuxTerminationSignals()
{
    if (_fds[0] < 0)
        return;
    // The default actions return before the descriptors close, so no later signal enters a handler
    // whose socket is gone.
    for (const int number : handledSignals)
        ::signal(number, SIG_DFL);
    writeFd = -1;
    _notifier.reset();
    ::close(_fds[0]);
    ::close(_fds[1]);
}

bool LinuxTerminationSignals::install()
{
    if (_fds[0] >= 0)
        return true;
    // Non-blocking on both ends: a full buffer cannot stall the handler, and the reading loop ends
    // once the socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, _fds) != 0) {
        qCWarning(lcStartup) << "no socket pair for the termination signals:" << std::strerror(errno);
        return false;
    }
    writeFd = _fds[0];
    _notifier = std::make_unique<QSocketNotifier>(_fds[1], QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &LinuxTerminationSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handledSignals) {
        if (::sigaction(number, &action, nullptr) != 0) {
            qCWarning(lcStartup) << "cannot handle signal" << number << std::strerror(errno);
            return false;
        }
    }
    return true;
}

void LinuxTerminationSignals::readSignal()
{
    unsigned char byte = 0;
    // One wake-up may stand for several signals, so this reads until nothing is left and emits one
    // request per byte.
    while (::read(_fds[1], &byte, 1) == 1)
        emit requested(byte == SIGTERM ? QStringLiteral("SIGTERM") : byte == SIGINT ? QStringLiteral("SIGINT")
                                                                                     : QStringLiteral("SIGHUP"));
}
