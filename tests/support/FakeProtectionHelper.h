#pragma once

#include "platform/ProtectionHelper.h"

// A helper that holds what it is told: for screens, which need its state and not the
// system's rules. Each request is counted and answered at once.
class FakeProtectionHelper : public ProtectionHelper
{

public:
    bool isAvailable() const override { return true; }
    bool isRunning() const override { return true; }

    QCoro::Task<Reply> startCore(QByteArray, bool, bool) override { co_return refused(); }
    QCoro::Task<Reply> stopCore(bool) override { co_return refused(); }
    QCoro::Task<Reply> divert() override { co_return refused(); }
    QCoro::Task<Reply> undivert() override { co_return done(); }
    QCoro::Task<Reply> verify() override { co_return refused(); }
    QCoro::Task<Reply> block(bool) override
    {
        ++blocks;
        held.blocked = true;
        emit changed();
        co_return done();
    }
    QCoro::Task<Reply> unblock() override
    {
        ++unblocks;
        held.blocked = false;
        emit changed();
        co_return done();
    }
    QCoro::Task<Reply> restore() override { co_return co_await unblock(); }
    QCoro::Task<std::optional<State>> state(bool) override { co_return held; }

    State held;
    int blocks = 0;
    int unblocks = 0;

private:
    static Reply done() { return {true, {}, false, 0}; }
    static Reply refused() { return {false, QStringLiteral("not in this test"), false, 0}; }
};
