/*
 * Pins the exact text forms of the sign-in state and of ApiException, and checks that two states
 * compare equal by their field values, not by identity.
 */
#include <QTest>

#include "models/ApiException.h"
#include "models/AuthState.h"

class TestAuthState : public QObject
{
    Q_OBJECT

private slots:
    void textFormsHideTheKey()
    {
        // A key that is set prints as ***, while the absent one further down prints as null, so
        // the text tells the two apart without showing the key.
        const AuthState signedIn{AuthStatus::authenticated, QStringLiteral("secret-key"), 2, std::nullopt, std::nullopt};
        QCOMPARE(signedIn.toString(), "AuthState(status: AuthStatus.authenticated, shortUuid: ***, attempts: 2, locked: false)");
        QCOMPARE(AuthState::unauthenticatedState().toString(),
                 "AuthState(status: AuthStatus.unauthenticated, shortUuid: null, attempts: 0, locked: false)");
        QCOMPARE(ApiException({AuthFailure::Kind::invalidKey, {}}, 404).toString(), "ApiException: Invalid access key (code: 404)");
    }

    void equalityOverAllFields()
    {
        QCOMPARE(AuthState::initialState(), AuthState{});
        AuthState failed = AuthState::unauthenticatedState();
        // Differs from the plain state in the message alone.
        failed.errorMessage = QStringLiteral("Invalid access key");
        QVERIFY(!(failed == AuthState::unauthenticatedState()));
        QVERIFY(!(AuthState::initialState() == AuthState::unauthenticatedState()));
        QCOMPARE(qHash(failed), qHash(AuthState(failed)));
    }
};

QTEST_GUILESS_MAIN(TestAuthState)
#include "tst_AuthState.moc"
