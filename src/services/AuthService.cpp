/*
 * Signs a user in with an access key, checks the stored key at start, refreshes the subscription
 * and signs out. login() and refreshSubscription() share one path: fetch the answer, build the
 * server list with serversOf(), write user and servers to _storage, and only then emit the
 * signals. serversOf() reads the stored list, so it has to run before saveServers() replaces it.
 * Failures are logged and come back as an AuthState or as none; a key found rejected during a
 * refresh is reported through keyRejected().
 */
#include "services/AuthService.h"

#include "services/StorageError.h"

#include "utils/Logger.h"

#include <QHash>

#include "models/ApiException.h"
#include "services/ApiService.h"
#include "services/StorageService.h"
#include "utils/BuiltinEntryServers.h"
#include "utils/LogCategories.h"

// Looks each fresh server up by id among the stored ones. A server without a stored match passes
// through as it came, and stored servers missing from the fresh list are dropped. `fresh` is the
// function's own copy, so it is edited in place.
QList<ServerModel> AuthService::carryOverUserMarks(QList<ServerModel> fresh, const QList<ServerModel> &stored)
{
    // Holds pointers into `stored`, which must not change while the hash is in use. With a
    // repeated id the later entry wins.
    QHash<QString, const ServerModel *> byId;
    for (const ServerModel &server : stored)
        byId.insert(server.id(), &server);
    for (ServerModel &server : fresh) {
        const ServerModel *old = byId.value(server.id());
        if (!old)
            continue;
        // Only a set mark is carried: a stored false does not clear a true that came with the
        // fresh server.
        if (old->is_favorite())
            server = server.copyWith(true);
        // A latency the fresh server already has wins; the stored one only fills a gap.
        if (!server.ping())
            server.setPing(old->ping());
    }
    return fresh;
}

QList<ServerModel> AuthService::serversOf(const SubscriptionResponse &response) const
{
    return carryOverUserMarks(BuiltinEntryServers::mergeIntoLegacyServers(response.getServers()), _storage.getServers());
}

// Touches nothing stored: it turns the failure into a signed-out state that carries it both as
// text and as a value, with the attempt count at 0.
QCoro::Task<AuthState> AuthService::_handleFailedAttempt(AuthFailure failure)
{
    qCWarning(lcAuth).noquote() << "Sign-in failed:" << failure.message();
    co_return AuthState{AuthStatus::unauthenticated, std::nullopt, 0, failure.message(), failure};
}

QCoro::Task<AuthState> AuthService::login(QString key)
{
    qCInfo(lcAuth) << "Attempting to sign in";
    // Filled instead of handled on the spot, because co_await is not allowed inside a catch
    // handler; the common end of the method reports it.
    std::optional<AuthFailure> failure;
    try {
        const SubscriptionResponse response = co_await _api.getSubscription(key);
        if (!response.isFound())
            failure = AuthFailure{AuthFailure::Kind::invalidKey, {}};
        else if (!response.user().isActive())
            failure = AuthFailure{AuthFailure::Kind::inactive, {}};
        if (!failure) {
            const QList<ServerModel> servers = serversOf(response);
            bool stored = false;
            bool keyStored = false;
            try {
                // The key goes first: when the store refuses it, no user or servers have been
                // written yet.
                co_await _storage.saveShortUuid(key);
                keyStored = true;
            } catch (const StorageError &e) {
                // A refused or cancelled keyring prompt: the sign-in does not go on with the
                // key kept only in memory (the next start would not know it).
                Logger::error(QStringLiteral("Sign-in: the access key could not be stored: ") + e.message());
            }
            if (!keyStored)
                co_return co_await _handleFailedAttempt(AuthFailure{AuthFailure::Kind::keyStoreUnavailable, {}});
            // An exception from any of the three leaves `stored` false, and the key saved above is
            // removed again once the handler is left.
            try {
                co_await _storage.saveUserData(response.user());
                co_await _storage.saveServers(servers);
                co_await _storage.clearLockout();
                stored = true;
            } catch (const std::exception &e) {
                qCCritical(lcAuth) << "Login error:" << e.what();
                failure = AuthFailure{AuthFailure::Kind::connection, {}};
            }
            if (stored) {
                qCInfo(lcAuth).noquote() << "Login successful:" << response.user().username();
                // Emitted after all three writes, so a slot that reads the store finds the new
                // data.
                emit keyAccepted();
                emit userStored(response.user());
                emit serversStored(servers);
                co_return AuthState{AuthStatus::authenticated, key, 0, std::nullopt, std::nullopt};
            }
            // A key without its user and servers would sign the next start in silently.
            co_await _forgetKey();
        }
    } catch (const ApiException &e) {
        failure = e.failure();
    } catch (const std::exception &e) {
        qCCritical(lcAuth) << "Login error:" << e.what();
        failure = AuthFailure{AuthFailure::Kind::connection, {}};
    }
    // Reached only with `failure` set: a completed sign-in and a refused key have returned above.
    co_return co_await _handleFailedAttempt(*failure);
}

// Swallows its own error so that login() still reports the failure that led here.
QCoro::Task<> AuthService::_forgetKey()
{
    try {
        co_await _storage.deleteShortUuid();
    } catch (const std::exception &e) {
        qCCritical(lcAuth) << "cannot remove the access key after a failed sign-in:" << e.what();
    }
}

QCoro::Task<AuthState> AuthService::getAuthState()
{
    try {
        const std::optional<QString> key = co_await _storage.getShortUuid();
        if (!key)
            co_return AuthState{AuthStatus::unauthenticated, std::nullopt, _storage.getLoginAttempts(), std::nullopt, std::nullopt};
        bool active = false;
        // An exception in this block, from the request or from clearLockout(), ends signed in;
        // only an answer that was received can sign the user out.
        try {
            const SubscriptionResponse response = co_await _api.getSubscription(*key);
            active = response.isFound() && response.user().isActive();
            if (active)
                co_await _storage.clearLockout();
        } catch (const std::exception &e) {
            // The check could not be made: stay signed in with what is stored.
            qCWarning(lcAuth) << "Failed to validate subscription, using offline mode:" << e.what();
            co_return AuthState{AuthStatus::authenticated, key, 0, std::nullopt, std::nullopt};
        }
        if (!active) {
            // logout() handles its own storage errors, so the inactive state is returned even when
            // clearing failed.
            co_await logout();
            const AuthFailure inactive{AuthFailure::Kind::inactive, {}};
            co_return AuthState{AuthStatus::unauthenticated, std::nullopt, 0, inactive.message(), inactive};
        }
        co_return AuthState{AuthStatus::authenticated, key, 0, std::nullopt, std::nullopt};
    } catch (const std::exception &e) {
        qCCritical(lcAuth) << "Error getting auth state:" << e.what();
        co_return AuthState::initialState();
    }
}

QCoro::Task<std::optional<SubscriptionResponse>> AuthService::refreshSubscription()
{
    // Set by either form of rejection, an ApiException of kind invalidKey or an answer that is not
    // found, and emitted after the try block.
    std::optional<AuthFailure> rejected;
    try {
        const std::optional<QString> key = co_await _storage.getShortUuid();
        if (!key)
            co_return std::nullopt;
        std::optional<SubscriptionResponse> answer;
        try {
            answer = co_await _api.getSubscription(*key);
        } catch (const ApiException &e) {
            // Any other kind, such as a failed connection, goes to the outer handler and ends in
            // none without keyRejected().
            if (e.failure().kind != AuthFailure::Kind::invalidKey)
                throw;
            rejected = e.failure();
        }
        // The user may have signed out (or another signed in) while the request ran.
        const std::optional<QString> current = co_await _storage.getShortUuid();
        // Covers a rejection too: if key A was sent and B is stored by now, or nothing is, the
        // refusal of A is not announced.
        if (current != key) {
            qCInfo(lcAuth) << "the subscription answer came after a sign-out; discarding it";
            co_return std::nullopt;
        }
        if (answer && !answer->isFound())
            rejected = AuthFailure{AuthFailure::Kind::invalidKey, {}};
        if (!rejected) {
            // Without a rejection the request returned normally, so `answer` holds a value. Unlike
            // login(), this path does not look at isActive().
            SubscriptionResponse response = std::move(*answer);
            const QList<ServerModel> servers = serversOf(response);
            co_await _storage.saveUserData(response.user());
            co_await _storage.saveServers(servers);
            emit keyAccepted();
            emit userStored(response.user());
            emit serversStored(servers);
            co_return response;
        }
    } catch (const std::exception &e) {
        qCCritical(lcAuth) << "Failed to refresh subscription:" << e.what();
        co_return std::nullopt;
    }
    // What is stored stays (the servers may still carry traffic): the user is told.
    Logger::warning(QStringLiteral("Subscription: the service no longer accepts the access key"));
    // The paths without a rejection have all returned inside the try block, so `rejected` holds a
    // value here.
    emit keyRejected(*rejected);
    co_return std::nullopt;
}

QCoro::Task<> AuthService::logout()
{
    try {
        const std::optional<QString> key = co_await _storage.getShortUuid();
        qCInfo(lcAuth) << "Signing out" << (key ? "the signed-in user" : "(no stored key)");
        co_await _storage.clearAll();
        qCInfo(lcAuth) << "Signed out";
    } catch (const std::exception &e) {
        qCCritical(lcAuth) << "Logout error:" << e.what();
    }
}
