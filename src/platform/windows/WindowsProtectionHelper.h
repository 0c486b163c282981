#pragma once

#include "platform/ProtectionHelper.h"

// Not built yet on Windows: a service (LocalSystem, a named pipe for the user, the core's
// TUN inbound and WFP filters) will answer the same requests. Until then every request
// says the helper is not available, and the settings offer neither mode.
class WindowsProtectionHelper : public ProtectionHelper
{
    Q_OBJECT

public:
    using ProtectionHelper::ProtectionHelper;

    bool isAvailable() const override { return false; }
    QCoro::Task<Reply> startCore(QByteArray, bool, bool) override { co_return unavailable(); }
    QCoro::Task<Reply> stopCore(bool) override { co_return unavailable(); }
    QCoro::Task<Reply> divert() override { co_return unavailable(); }
    QCoro::Task<Reply> undivert() override { co_return unavailable(); }
    QCoro::Task<Reply> verify() override { co_return unavailable(); }
    QCoro::Task<Reply> block(bool) override { co_return unavailable(); }
    QCoro::Task<Reply> unblock() override { co_return unavailable(); }
    QCoro::Task<Reply> restore() override { co_return unavailable(); }
    QCoro::Task<std::optional<State>> state(bool) override { co_return State{}; }
    bool isRunning() const override { return false; }

private:
    static Reply unavailable() { return Reply{false, QStringLiteral("not available on this system"), false, 0}; }
};
