/*
 * Gives a sign-in state its log text and its hash.
 */
#include "models/AuthState.h"

#include "utils/SecretText.h"

QString AuthState::toString() const
{
    // Indexed by the number of the status, so the order must follow the AuthStatus enumerators.
    static constexpr const char *names[] = {"AuthStatus.initial", "AuthStatus.authenticated",
                                            "AuthStatus.unauthenticated"};
    return QStringLiteral("AuthState(status: ") + QLatin1String(names[int(status)]) + QStringLiteral(", shortUuid: ")
        + (shortUuid ? SecretText::mask(*shortUuid) : QStringLiteral("null")) + QStringLiteral(", attempts: ")
        + QString::number(attempts) + QStringLiteral(", locked: false)");
}

size_t qHash(const AuthState &state, size_t seed) noexcept
{
    // failure is compared by operator== but not hashed: states that differ only there collide,
    // which a hash table allows.
    return qHashMulti(seed, int(state.status), state.shortUuid.has_value(), state.shortUuid.value_or(QString()),
                      state.attempts, state.errorMessage.has_value(), state.errorMessage.value_or(QString()));
}
