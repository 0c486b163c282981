/*
 * Names the sign-in outcomes and prints them to a debug stream as text.
 */
#pragma once

#include <QDebug>

// The outcome of a sign-in step.
enum class AuthStatus { initial, authenticated, unauthenticated };

inline QDebug operator<<(QDebug debug, AuthStatus status)
{
    // A new enumerator needs its name at the same position here.
    static constexpr const char *names[] = {"AuthStatus.initial", "AuthStatus.authenticated",
                                            "AuthStatus.unauthenticated"};
    return debug.noquote() << names[int(status)];
}
