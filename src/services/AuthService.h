#pragma once

#include "models/AuthFailure.h"

#include <optional>

#include <QCoroTask>
#include <QObject>

#include "models/AuthState.h"
#include "models/SubscriptionResponse.h"

class ApiService;
class StorageService;

// Decides who is signed in. Keeps nothing of its own: the key lives in the credential
// store, the user and the servers in the key-value store. Every user and server list it
// stores (sign-in, refresh) is also announced as a value, so that holders never re-read
// the store to learn it. No operation throws. `api` and `storage` must outlive it.
class AuthService : public QObject
{
    Q_OBJECT

public:
    AuthService(ApiService &api, StorageService &storage, QObject *parent = nullptr)
        : QObject(parent)
        , _api(api)
        , _storage(storage)
    {
    }

    // `key` as typed, already trimmed by the caller.
    QCoro::Task<AuthState> login(QString key);
    // Run once at start: checks a stored key with the service; when the check cannot be
    // made the user stays signed in (offline mode).
    QCoro::Task<AuthState> getAuthState();
    // Fetches the subscription again and stores its user and servers; none on failure, and
    // none (nothing stored) when the stored key changed while the request ran.
    QCoro::Task<std::optional<SubscriptionResponse>> refreshSubscription();
    QCoro::Task<> logout();

    QCoro::Task<AuthState> _handleFailedAttempt(AuthFailure failure);

    // The servers of a fresh answer (with the built-in ones), keeping the favourite mark
    // and last latency of every server already stored under the same id.
    static QList<ServerModel> carryOverUserMarks(QList<ServerModel> fresh, const QList<ServerModel> &stored);

signals:
    // After the user and the servers of a fresh answer were stored.
    void userStored(const UserModel &user);
    void serversStored(const QList<ServerModel> &servers);
    // A refresh found the stored key not accepted any more (unknown to the service); what
    // is stored stays. keyAccepted() follows a refresh that found it again.
    void keyRejected(const AuthFailure &failure);
    void keyAccepted();

private:
    QCoro::Task<> _forgetKey();
    QList<ServerModel> serversOf(const SubscriptionResponse &response) const;

    ApiService &_api;
    StorageService &_storage;
};
