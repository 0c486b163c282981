#pragma once

#include <optional>

#include <QCoroTask>
#include <QObject>

#include "models/AuthState.h"
#include "models/UserModel.h"

class AuthService;
class ConnectionHolder;
class StorageService;
class SubscriptionMonitorService;
class SubscriptionProvider;

// The observable holder of who is signed in. changed() follows every change of
// authState, user or isLoading; after dispose() nobody is notified. Sign-out disconnects
// through the connection holder and resets the subscription holder it was given. The
// user record follows every one the account service stores. The services and holders
// must outlive it.
class AuthProvider : public QObject
{
    Q_OBJECT

public:
    AuthProvider(AuthService &auth, StorageService &storage, SubscriptionMonitorService &monitor,
                 ConnectionHolder &connection, SubscriptionProvider &subscription, QObject *parent = nullptr);

    const AuthState &authState() const { return _authState; }
    const std::optional<UserModel> &user() const { return _user; }
    bool isLoading() const { return _isLoading; }
    bool isAuthenticated() const { return _authState.status == AuthStatus::authenticated; }
    // Signed in with a key the service no longer accepts (found by a refresh or the
    // minute's check); cleared by a refresh that finds it again, a sign-in or a sign-out.
    bool isKeyRejected() const { return _keyRejected; }

    // True when the user is now signed in; the state's errorMessage says why not.
    // Monitoring starts with a successful sign-in.
    QCoro::Task<bool> login(QString key);
    QCoro::Task<> logout();
    QCoro::Task<> startMonitoringIfAuthenticated();

    void dispose() { _disposed = true; }

    // Resolves once the state at start is known.
    QCoro::Task<> initialized();

signals:
    void changed();

private:
    QCoro::Task<> _initializeAuth();
    void _startSubscriptionMonitoring(QString key);
    void setLoading(bool loading);
    void notify();

    AuthService &_auth;
    StorageService &_storage;
    SubscriptionMonitorService &_monitor;
    ConnectionHolder &_connection;
    SubscriptionProvider &_subscription;
    AuthState _authState;
    std::optional<UserModel> _user;
    bool _isLoading = false;
    bool _keyRejected = false;
    bool _initialized = false;
    bool _disposed = false;
};
