/*
 * Starts the root helper: it reads the options, refuses to run without root, turns termination
 * signals into a normal end of the Qt event loop, and publishes HelperService on the system bus. A
 * signal travels as one byte through a socket pair to a notifier, which calls quit().
 */
#include <csignal>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include "helper/HelperService.h"

namespace {
// onSignal() writes to the second end and the notifier reads the first; both are -1 until
// socketpair() fills them.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed, so it does no more than write(), which
// is async-signal-safe.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}
} // namespace

// vexlora-helper: started by D-Bus activation as root. Its one option, --core, comes from
// the activation file, never from a caller.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexlora-helper"));
    QCommandLineParser parser;
    const QCommandLineOption core(QStringLiteral("core"), QStringLiteral("The core program."), QStringLiteral("path"),
                                  QStringLiteral(VEXLORA_HELPER_CORE));
    const QCommandLineOption idle(QStringLiteral("idle-exit-ms"), QStringLiteral("Exit when idle this long."),
                                  QStringLiteral("ms"), QStringLiteral("10000"));
    parser.addOptions({core, idle});
    parser.addHelpOption();
    parser.process(app);
    if (::geteuid() != 0) {
        qCritical("vexlora-helper: must run as root");
        return 1;
    }

    // SIGTERM and SIGINT end the event loop: the core ends, and the kernel removes the
    // tables with the process.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        // Installed only once the pair exists, because the handler writes to it.
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCritical("vexlora-helper: no system bus");
        return 1;
    }
    HelperService service(bus, {parser.value(core), parser.value(idle).toInt()});
    // The object is registered before the name, so a caller that sees the name finds the object
    // already there.
    if (!bus.registerObject(QStringLiteral("/org/vexlora/Helper1"), &service, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.vexlora.Helper1"))) {
        qCritical("vexlora-helper: the name org.vexlora.Helper1 is taken");
        return 1;
    }
    return app.exec();
}
