#pragma once

#include <optional>

#include <QCoroTask>

#include "models/AuthState.h"
#include "models/SubscriptionResponse.h"

class ApiService;
class StorageService;

// Decides who is signed in. Keeps nothing of its own: the key lives in the credential
// store, the user and the servers in the key-value store. No operation throws.
// `api` and `storage` must outlive it.
class AuthService
{
public:
    AuthService(ApiService &api, StorageService &storage) : _api(api), _storage(storage) {}

    // `key` as typed, already trimmed by the caller.
    QCoro::Task<AuthState> login(QString key);
    // Run once at start: checks a stored key with the service; when the check cannot be
    // made the user stays signed in (offline mode).
    QCoro::Task<AuthState> getAuthState();
    // Fetches the subscription again and stores its user and servers; none on failure, and
    // none (nothing stored) when the stored key changed while the request ran.
    QCoro::Task<std::optional<SubscriptionResponse>> refreshSubscription();
    QCoro::Task<> logout();

    QCoro::Task<AuthState> _handleFailedAttempt(QString message);

    // The servers of a fresh answer (with the built-in ones), keeping the favourite mark
    // and last latency of every server already stored under the same id.
    static QList<ServerModel> carryOverUserMarks(QList<ServerModel> fresh, const QList<ServerModel> &stored);

private:
    QCoro::Task<> _forgetKey();
    QList<ServerModel> serversOf(const SubscriptionResponse &response) const;

    ApiService &_api;
    StorageService &_storage;
};
