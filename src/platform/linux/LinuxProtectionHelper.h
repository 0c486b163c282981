/*
 * Carries out the ProtectionHelper operations as D-Bus calls, nearly all of them through one
 * private coroutine that turns the answer into a Reply.
 */
#pragma once

#include <QDBusConnection>

#include "platform/ProtectionHelper.h"

// vexlora-helper on the system bus (org.vexlora.Helper1), started by D-Bus activation.
class LinuxProtectionHelper : public ProtectionHelper
{
    Q_OBJECT

public:
    explicit LinuxProtectionHelper(QObject *parent = nullptr);

    bool isAvailable() const override;
    QCoro::Task<Reply> startCore(QByteArray config, bool block, bool lanAccess) override;
    QCoro::Task<Reply> stopCore(bool keepBlock) override;
    QCoro::Task<Reply> divert() override;
    QCoro::Task<Reply> undivert() override;
    QCoro::Task<Reply> verify() override;
    QCoro::Task<Reply> block(bool lanAccess) override;
    QCoro::Task<Reply> unblock() override;
    QCoro::Task<Reply> restore() override;
    QCoro::Task<std::optional<State>> state(bool start) override;
    bool isRunning() const override;

private:
    // Both parameters are taken by value: the coroutine keeps its own copies while it waits for
    // the answer.
    QCoro::Task<Reply> call(QString method, QVariantList arguments);

    QDBusConnection _bus;
};
