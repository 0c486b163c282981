#pragma once

#include <memory>

#include "platform/TerminationRequests.h"

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP, handed from the signal handler to the event loop through a
// socket pair (the only async-signal-safe step is one write()). One instance per process.
class LinuxTerminationSignals : public TerminationRequests
{
    Q_OBJECT

public:
    explicit LinuxTerminationSignals(QObject *parent = nullptr);
    ~LinuxTerminationSignals() override;

    bool install() override;

private:
    void readSignal();

    int _fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> _notifier;
};
