#include "services/diversion/WholeSystemDiversion.h"

#include <QElapsedTimer>
#include <QPointer>

#include "platform/ProtectionHelper.h"
#include "services/ConnectivityCheck.h"
#include "services/core/ProxyCore.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"

using namespace std::chrono_literals;

WholeSystemDiversion::WholeSystemDiversion(ProtectionHelper &helper, ProxyCore &core, QUrl checkUrl, QObject *parent)
    : Diversion(parent)
    , _helper(helper)
    , _core(core)
    , _checkUrl(std::move(checkUrl))
{
}

QCoro::Task<bool> WholeSystemDiversion::apply()
{
    const QPointer<WholeSystemDiversion> self(this);
    QElapsedTimer took;
    took.start();
    const ProtectionHelper::Reply diverted = co_await _helper.divert();
    const qint64 divertUs = took.nsecsElapsed() / 1000;
    if (!self)
        co_return false;
    if (!diverted.ok) {
        Logger::error(QStringLiteral("Whole-system mode: the route could not be set: ") + diverted.error);
        co_return false;
    }
    _applied = true;
    // The core reaches its server for this request; whether it answers does not matter,
    // only how the core's packets to it were marked.
    ConnectivityCheck::Options options;
    options.url = _checkUrl;
    options.tunnelPort = _core.healthPort();
    ConnectivityCheck check(options);
    co_await check.probe(ConnectivityCheck::Route::tunnel, 5s);
    if (!self)
        co_return false;
    const qint64 probeUs = took.nsecsElapsed() / 1000 - divertUs;
    const ProtectionHelper::Reply verified = co_await _helper.verify();
    qCInfo(lcXray) << "whole-system route" << divertUs << "us, first request" << probeUs << "us, check"
                   << took.nsecsElapsed() / 1000 - divertUs - probeUs << "us";
    if (!self)
        co_return false;
    if (verified.ok && verified.value == 1) {
        Logger::info(QStringLiteral("Whole-system mode: every program's traffic goes through the core"));
        co_return true;
    }
    Logger::error(QStringLiteral("Whole-system mode: the core's own traffic is not marked; the route is taken away"));
    co_await release();
    co_return false;
}

QCoro::Task<bool> WholeSystemDiversion::release()
{
    if (!_applied)
        co_return true;
    const ProtectionHelper::Reply reply = co_await _helper.undivert();
    if (reply.ok)
        _applied = false;
    else
        Logger::warning(QStringLiteral("Whole-system mode: the route could not be taken away: ") + reply.error);
    co_return reply.ok;
}

QCoro::Task<> WholeSystemDiversion::recoverAfterCrash()
{
    // A client that crashed took nothing with it: the helper takes the route away itself
    // when its caller goes.
    co_return;
}
