#pragma once

#include <QString>

// Why a sign-in or a subscription check failed: a code with its detail. message() is the
// system's own English line (logs, errorMessage); userText() is what a screen shows.
struct AuthFailure
{
    enum class Kind {
        invalidKey,  // the service does not know the key
        inactive,    // known, but the subscription is not active
        serverError, // 5xx
        apiError,    // another status; detail: the status
        timeout,
        noInternet,
        loadFailed,  // the request or its answer failed; detail: why
        parseFailed, // the answer is not a subscription
        keyStoreUnavailable, // the credential store refused the key (a locked or cancelled keyring)
        connection,  // anything else on the way (storage included)
    };

    Kind kind = Kind::connection;
    QString detail;

    QString message() const;
    QString userText() const;
    bool operator==(const AuthFailure &other) const = default;
};
