#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QObject>

#include "models/AuthState.h"
#include "models/UserModel.h"

class AuthService;
class ScreenContext;
class StorageService;
class SubscriptionMonitorService;

// The observable holder of who is signed in. changed() follows every change of
// authState, user or isLoading; after dispose() nobody is notified. Screens are passed
// as shared pointers; callbacks hold them weakly, so a screen that is gone is simply
// skipped. The services must outlive the holder.
class AuthProvider : public QObject
{
    Q_OBJECT

public:
    AuthProvider(AuthService &auth, StorageService &storage, SubscriptionMonitorService &monitor,
                 QObject *parent = nullptr);

    const AuthState &authState() const { return _authState; }
    const std::optional<UserModel> &user() const { return _user; }
    bool isLoading() const { return _isLoading; }
    bool isAuthenticated() const { return _authState.status == AuthStatus::authenticated; }

    // True when the user is now signed in; the state's errorMessage says why not.
    QCoro::Task<bool> login(QString key, std::shared_ptr<ScreenContext> screen);
    QCoro::Task<> logout(std::shared_ptr<ScreenContext> screen);
    QCoro::Task<> startMonitoringIfAuthenticated(std::shared_ptr<ScreenContext> screen);
    void _startSubscriptionMonitoring(std::shared_ptr<ScreenContext> screen, QString key);

    void dispose() { _disposed = true; }

    // Resolves once the state at start is known.
    QCoro::Task<> initialized();

signals:
    void changed();

private:
    QCoro::Task<> _initializeAuth();
    QCoro::Task<> _signOutAfterExpiry(std::weak_ptr<ScreenContext> screen);
    void setLoading(bool loading);
    void notify();

    AuthService &_auth;
    StorageService &_storage;
    SubscriptionMonitorService &_monitor;
    AuthState _authState;
    std::optional<UserModel> _user;
    bool _isLoading = false;
    bool _initialized = false;
    bool _disposed = false;
};
