/*
 * Answers the helper's D-Bus calls by keeping three things in step: the core process, the nftables
 * route that diverts traffic into it, and the nftables block. Each public slot but State() passes
 * authorise() first, which also makes the caller the owner. StartCore() checks the configuration,
 * closes the block if asked and only then runs the core; Divert() needs that core running, and
 * Verify() needs the diversion. applyBlock() rebuilds the whole block from _running, _diverted,
 * _own and _numbers, so these must be up to date before it is called.
 */
#include "helper/HelperService.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>

#include "helper/CallerCgroup.h"
#include "helper/NftRules.h"

namespace {
constexpr std::chrono::minutes authorisationKept{5};
const QString errorPrefix = QStringLiteral("org.vexlora.Helper1.Error.");

void say(const QString &line)
{
    qInfo().noquote() << "vexlora-helper:" << line;
}
} // namespace

// _core takes its path from _options, not from the moved-from parameter, so _options must stay
// declared before _core in the class.
HelperService::HelperService(QDBusConnection bus, Options options, QObject *parent)
    : QObject(parent)
    , _bus(bus)
    , _options(std::move(options))
    , _authority(bus)
    , _core(_options.coreExecutable)
{
    _idle.setSingleShot(true);
    _idle.setInterval(_options.idleExitMs);
    // The state is tested again here because scheduleIdleExit() does not look at _owner: the timer
    // may run out while an owner still stands, and then nothing happens.
    connect(&_idle, &QTimer::timeout, this, [this] {
        if (!_blocked && !_diverted && !_core.isRunning() && _owner.isEmpty()) {
            say(QStringLiteral("idle, exiting"));
            QCoreApplication::quit();
        }
    });
    _bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                 SLOT(onOwnerChanged(QString, QString, QString)));
    connect(&_core, &CoreRunner::exited, this, [this] {
        say(QStringLiteral("the core ended by itself"));
        // The route stays: with the core gone every diverted connection is refused at once,
        // which is the truth until the owner decides.
        _running.reset();
        emit Changed();
    });
    // A helper that is started but never called ends too, after 10 seconds by default.
    scheduleIdleExit();
}

// The nftables tables need no removal here: they belong to the context that _firewall frees after
// this body. The policy routes are taken away by hand, once the core is stopped.
HelperService::~HelperService()
{
    _core.stop();
    _routes.remove();
}

void HelperService::removeTable(const char *table)
{
    QString error;
    if (!_firewall.run(NftRules::remove(table), &error))
        say(QStringLiteral("the table %1 could not be removed: %2").arg(QLatin1String(table), error));
}

// Accepts a short name or a full one: "Busy" becomes "org.vexlora.Helper1.Error.Busy". Once the
// error is sent, Qt ignores the slot's return value, so callers just return 0 or false.
void HelperService::refuse(const QString &name, const QString &text)
{
    say(QStringLiteral("refused: ") + text);
    sendErrorReply(name.startsWith(errorPrefix) ? name : errorPrefix + name, text);
}

bool HelperService::authorise()
{
    const QString sender = message().service();
    // A bus name is never given to another connection: the answer polkit gave for it holds
    // for a while, as polkit's own "keep" does (a connect asks several times in a row).
    const auto kept = _authorised.constFind(sender);
    // The time runs from polkit's answer and is not extended by use, so a busy client is checked
    // again after five minutes.
    if (kept == _authorised.constEnd() || kept->until.hasExpired()) {
        QString errorName;
        QString error;
        if (!_authority.check(sender, &errorName, &error)) {
            _authorised.remove(sender);
            sendErrorReply(errorName, error);
            return false;
        }
        _authorised.insert(sender, {QDeadlineTimer(authorisationKept), _bus.interface()->serviceUid(sender).value()});
    }
    // Looked up anew, since the insert above may have invalidated the iterator.
    const uint uid = _authorised.value(sender).uid;
    if (!_owner.isEmpty() && _owner != sender && uid != _ownerUid) {
        refuse(QStringLiteral("Busy"), QStringLiteral("the protection is held by another user"));
        return false;
    }
    if (_owner != sender) {
        // The client's own checks leave as they are where its cgroup holds it alone.
        const pid_t pid = pid_t(_bus.interface()->servicePid(sender).value());
        const std::optional<CallerCgroup::Match> own = pid > 0 ? CallerCgroup::of(pid) : std::nullopt;
        _own = own ? std::optional<NftRules::Cgroup>(NftRules::Cgroup{own->path, own->level}) : std::nullopt;
        say(_own ? QStringLiteral("the client's own checks are told by its cgroup %1").arg(_own->path)
                 : QStringLiteral("the client shares its cgroup: its own checks are blocked like any program's"));
    }
    _owner = sender; // a restarted client of the same user takes over
    _ownerUid = uid;
    _idle.stop();
    return true;
}

// Call this after whatever may have released the last thing held. A standing block, a diversion or
// a running core keeps the timer from starting, and authorise() stops it.
void HelperService::scheduleIdleExit()
{
    if (!_blocked && !_diverted && !_core.isRunning())
        _idle.start();
}

// The numbers stay the same once chosen, so the core's configuration, the block, the route and the
// policy routes agree on the marks. After a failure the next call tries again.
bool HelperService::ensureNumbers()
{
    if (_numbers)
        return true;
    QString error;
    _numbers = _routes.chooseNumbers(&error);
    if (!_numbers)
        refuse(QStringLiteral("Failed"), error);
    return _numbers.has_value();
}

// Takes things away in the reverse order of Divert(): first the rules that mark packets, then the
// routes those marks select. Callers with a block standing must rebuild it afterwards, as it still
// accepts the divert mark.
void HelperService::removeRoute()
{
    if (!_diverted)
        return;
    QElapsedTimer took;
    took.start();
    removeTable(NftRules::routeTable);
    _routes.remove();
    _divertRemovalUs = took.nsecsElapsed() / 1000;
    _diverted = false;
}

// The table is replaced in one transaction, so there is no open moment between the old block and
// the new, and a failed change leaves the old one in force. On false the refusal has already been
// sent. With withServer but no _running, no way to a server is opened.
bool HelperService::applyBlock(bool lanAccess, bool withServer)
{
    if (!ensureNumbers())
        return false;
    NftRules::Block block;
    block.coreMark = _numbers->coreMark;
    block.lanAccess = lanAccess;
    if (withServer && _running) {
        block.server = NftRules::Endpoint{_running->serverAddress, _running->serverPort};
        // With a freedom outbound the core's mark may go to any address; otherwise only to the
        // server's address and port.
        block.directAllowed = _running->hasDirectRoute;
    }
    if (_diverted)
        block.divertedMark = _numbers->divertMark;
    block.own = _own;
    block.ownMark = _numbers->ownMark;
    QString error;
    if (!_firewall.run(NftRules::replaceBlock(block), &error)) {
        refuse(QStringLiteral("Failed"), error);
        return false;
    }
    _blocked = true;
    _blockLan = lanAccess;
    return true;
}

uint HelperService::StartCore(const QString &config, bool block, bool lanAccess)
{
    if (!authorise() || !ensureNumbers())
        return 0;
    auto checked = CoreConfigCheck::check(config.toUtf8(), _numbers->coreMark);
    if (const QString *refusal = std::get_if<QString>(&checked)) {
        refuse(QStringLiteral("InvalidArgs"), *refusal);
        return 0;
    }
    // Reached only with an accepted configuration, so a refused one leaves the present core and
    // route untouched.
    stopCore(true);
    // Set before applyBlock(), which reads the server's address from it.
    _running = std::get<CoreConfigCheck::Checked>(std::move(checked));
    if (block && !applyBlock(lanAccess, true)) {
        _running.reset();
        return 0;
    }
    QString error;
    // The core gets the checked document with the marks set, not the caller's text.
    if (!_core.start(QByteArray::fromStdString(_running->config.dump()), _ownerUid, &error)) {
        _running.reset();
        // The block stays, but closes the way to the server that was opened for this core.
        if (block)
            applyBlock(lanAccess, false);
        refuse(QStringLiteral("Failed"), error);
        emit Changed();
        return 0;
    }
    say(QStringLiteral("core started, pid %1").arg(_core.processId()));
    emit Changed();
    return uint(_core.processId());
}

void HelperService::stopCore(bool keepBlock)
{
    // The route goes first, so that programs are not diverted to a port nobody listens on. By the
    // time the block is rebuilt, _diverted and _running are cleared and neither leaves an opening
    // in it.
    removeRoute();
    _core.stop();
    _running.reset();
    if (_blocked) {
        if (keepBlock) {
            applyBlock(_blockLan, false);
        } else {
            removeTable(NftRules::blockTable);
            _blocked = false;
        }
    }
}

void HelperService::StopCore(bool keepBlock)
{
    if (!authorise())
        return;
    stopCore(keepBlock);
    emit Changed();
    scheduleIdleExit();
}

void HelperService::Divert()
{
    if (!authorise())
        return;
    if (!_running || !_running->transparentPort || !_core.isRunning()) {
        refuse(QStringLiteral("InvalidArgs"), QStringLiteral("no running core has a transparent inbound"));
        return;
    }
    QElapsedTimer took;
    took.start();
    QString error;
    // _numbers is set here, since _running comes only from StartCore(), which ensures them. The
    // routes come before the rules, so no packet is marked without a route to follow; if the rules
    // fail, the routes are undone.
    if (!_routes.isAdded() && !_routes.add(*_numbers, &error)) {
        refuse(QStringLiteral("Failed"), error);
        return;
    }
    NftRules::Route route;
    route.coreMark = _numbers->coreMark;
    route.divertMark = _numbers->divertMark;
    route.port = *_running->transparentPort;
    route.server = NftRules::Endpoint{_running->serverAddress, _running->serverPort};
    route.own = _own;
    if (!_firewall.run(NftRules::replaceRoute(route), &error)) {
        _routes.remove();
        refuse(QStringLiteral("Failed"), error);
        return;
    }
    _diverted = true;
    _divertSetupUs = took.nsecsElapsed() / 1000;
    // Rebuilt to let the divert mark through, which applyBlock() adds only once _diverted is true.
    if (_blocked)
        applyBlock(_blockLan, true);
    say(QStringLiteral("every program's traffic goes through the core"));
    emit Changed();
}

void HelperService::Undivert()
{
    if (!authorise())
        return;
    if (_diverted) {
        removeRoute();
        if (_blocked)
            applyBlock(_blockLan, _running.has_value());
    }
    emit Changed();
}

// Six marked packets and no unmarked one give true. No marked packet yet, a single unmarked one or
// an unreadable counter gives false. Divert() makes the table anew, so the counts start from zero
// with it.
bool HelperService::Verify()
{
    if (!authorise())
        return false;
    if (!_diverted)
        return false;
    const std::optional<QHash<QString, quint64>> counted = _firewall.counters(NftRules::routeTable);
    const auto value = [&counted](const char *comment) -> std::optional<quint64> {
        if (!counted || !counted->contains(QLatin1String(comment)))
            return std::nullopt;
        return counted->value(QLatin1String(comment));
    };
    const std::optional<quint64> marked = value(NftRules::markedToServer);
    const std::optional<quint64> unmarked = value(NftRules::unmarkedToServer);
    const bool took = marked && unmarked && *marked > 0 && *unmarked == 0;
    if (!took)
        say(QStringLiteral("the core's own traffic is not marked (marked %1, unmarked %2%3)")
                .arg(marked ? QString::number(*marked) : QStringLiteral("unknown"))
                .arg(unmarked ? QString::number(*unmarked) : QStringLiteral("unknown"))
                .arg(counted ? QString() : QStringLiteral(", the table could not be read")));
    return took;
}

void HelperService::Block(bool lanAccess)
{
    if (!authorise())
        return;
    if (applyBlock(lanAccess, _core.isRunning()))
        say(QStringLiteral("blocked"));
    emit Changed();
}

void HelperService::Unblock()
{
    if (!authorise())
        return;
    if (_blocked) {
        removeTable(NftRules::blockTable);
        _blocked = false;
        say(QStringLiteral("unblocked"));
    }
    emit Changed();
    scheduleIdleExit();
}

void HelperService::Restore()
{
    if (!authorise())
        return;
    stopCore(false);
    say(QStringLiteral("restored: no core, no route, no block"));
    emit Changed();
    scheduleIdleExit();
}

QVariantMap HelperService::State()
{
    QVariantMap state{
        {QStringLiteral("blocked"), _blocked},
        {QStringLiteral("diverted"), _diverted},
        {QStringLiteral("coreRunning"), _core.isRunning()},
        {QStringLiteral("corePid"), uint(_core.processId())},
        // How long the last whole-system rules took to set up and to remove, in process.
        {QStringLiteral("divertSetupUs"), qlonglong(_divertSetupUs)},
        {QStringLiteral("divertRemovalUs"), qlonglong(_divertRemovalUs)},
    };
    // Compared by user, not by bus name, so another connection of the owner's user sees the
    // failure line too.
    const uint uid = _bus.interface()->serviceUid(message().service()).value();
    if (!_owner.isEmpty() && uid == _ownerUid)
        state.insert(QStringLiteral("coreFailure"), _core.failureLine());
    return state;
}

void HelperService::onOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    Q_UNUSED(oldOwner);
    // An empty new owner means the name has left the bus, so its kept authorisation is dropped
    // whether or not it was the owner.
    if (newOwner.isEmpty())
        _authorised.remove(name);
    if (name != _owner || !newOwner.isEmpty())
        return;
    say(QStringLiteral("the client went; a block stays"));
    _owner.clear();
    stopCore(true);
    emit Changed();
    scheduleIdleExit();
}
