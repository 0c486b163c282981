#pragma once

#include <optional>

#include <QHashFunctions>
#include <QString>

#include "models/AuthFailure.h"
#include "models/AuthStatus.h"

// The outcome of every sign-in step, and what the access key screen shows.
struct AuthState
{
    AuthStatus status = AuthStatus::initial;
    std::optional<QString> shortUuid; // the access key; set with authenticated only
    int attempts = 0;
    std::optional<QString> errorMessage; // the system's English line, for the log
    std::optional<AuthFailure> failure;  // the same as a code, for the screens

    static AuthState initialState() { return {}; }
    static AuthState unauthenticatedState() { return {AuthStatus::unauthenticated, std::nullopt, 0, std::nullopt, std::nullopt}; }

    // The key is masked: this text may reach a log.
    QString toString() const;
    bool operator==(const AuthState &other) const = default;
};

size_t qHash(const AuthState &state, size_t seed = 0) noexcept;
