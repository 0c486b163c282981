#pragma once

#include <chrono>
#include <memory>

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QUrl>

#include "models/UpdateCheckResult.h"

// Asks the update endpoint once whether this version may run: GET
// /api/updates?platform={windows|linux}&version={version}. Its own client goes direct (never
// through the system proxy) with TLS verified. Every failure gives noUpdate without info,
// so the check never stops the client from starting.
class UpdateService
{
public:
    struct Options
    {
        QUrl baseUrl;                              // empty: the build's update endpoint
        QString version;                           // empty: the application's version
        std::chrono::milliseconds timeout{30'000}; // for the whole exchange
    };

    explicit UpdateService(Options options);
    UpdateService();
    ~UpdateService();

    // Never throws.
    QCoro::Task<UpdateCheckResult> checkForUpdate();
    // Closes the client; a check after this gives noUpdate.
    void dispose();

    // A text longer than 300 characters cut to its first 300.
    static QString _shorten(const QString &text);
    QUrl requestUrl() const;

private:
    QCoro::Task<UpdateCheckResult> _check();

    Options _options;
    std::unique_ptr<QNetworkAccessManager> _manager;
};
