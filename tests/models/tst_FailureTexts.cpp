/*
 * Runs tables of failure kinds through message() and userText() and compares the exact wording.
 * Each _data() slot fills the table that Qt Test feeds to the slot of the same name, calling it
 * once per row. The column names tie the two together, because QFETCH and QTEST look values up by
 * name.
 */
#include <QTest>

#include "models/AuthFailure.h"
#include "models/ConnectFailure.h"

// What each failure code says: the system's English line for the log, the interface's
// words for the screens.
class TestFailureTexts : public QObject
{
    Q_OBJECT

private slots:
    void signIn_data()
    {
        // Kind is stored as an int, a type Qt's metatype system already knows, and signIn() casts
        // it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        using K = AuthFailure::Kind;
        QTest::newRow("invalid key") << int(K::invalidKey) << "" << "Invalid access key" << "Неверный ключ доступа";
        QTest::newRow("inactive") << int(K::inactive) << "" << "Subscription is not active" << "Подписка не активна";
        QTest::newRow("server") << int(K::serverError) << "" << "Server error" << "Ошибка сервера, попробуйте позже";
        // The detail has to reach both texts: 418 ends the log line and stands in brackets on the
        // screen.
        QTest::newRow("api") << int(K::apiError) << "418" << "API error: 418" << "Ошибка сервиса (418)";
        QTest::newRow("timeout") << int(K::timeout) << "" << "Connection timeout" << "Сервер не ответил вовремя";
        QTest::newRow("offline") << int(K::noInternet) << "" << "No internet connection" << "Нет подключения к интернету";
        QTest::newRow("load") << int(K::loadFailed) << "boom" << "Failed to load subscription: boom"
                              << "Не удалось загрузить подписку: boom";
        QTest::newRow("connection") << int(K::connection) << "" << "Connection error" << "Ошибка подключения";
    }
    void signIn()
    {
        QFETCH(int, kind);
        QFETCH(QString, detail);
        const AuthFailure failure{AuthFailure::Kind(kind), detail};
        // QTEST compares with the current row's column of that name, so the expected texts need no
        // QFETCH.
        QTEST(failure.message(), "message");
        QTEST(failure.userText(), "shown");
    }

    void connect_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("shown");
        using K = ConnectFailure::Kind;
        QTest::newRow("port busy") << int(K::portBusy) << "10808" << "Порт 10808 занят другой программой";
        // Here the detail is passed but must not show up in the text, unlike the busy port above,
        // whose number does.
        QTest::newRow("core missing") << int(K::coreMissing) << "xray" << "Не найдено ядро Xray";
        QTest::newRow("cannot start") << int(K::coreStartFailed) << "Permission denied"
                                      << "Не удалось запустить ядро Xray: Permission denied";
        QTest::newRow("timeout") << int(K::socksTimeout) << "" << "Ядро Xray не ответило вовремя";
        QTest::newRow("exited starting") << int(K::coreExitedStarting) << "" << "Ядро Xray завершилось при запуске";
        QTest::newRow("core's line") << int(K::coreReported) << "failed to listen" << "Ядро Xray сообщило об ошибке: failed to listen";
        QTest::newRow("died") << int(K::coreDied) << "" << "Ядро Xray неожиданно завершило работу";
        QTest::newRow("proxy") << int(K::proxyFailed) << "" << "Не удалось включить системный прокси";
        QTest::newRow("other") << int(K::other) << "disk full" << "Не удалось подключиться: disk full";
    }
    // Inside this class the name hides QObject::connect, so a signal connection written here would
    // need the QObject:: prefix.
    void connect()
    {
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QTEST(ConnectFailure({ConnectFailure::Kind(kind), detail}).userText(), "shown");
    }
};

QTEST_GUILESS_MAIN(TestFailureTexts)
#include "tst_FailureTexts.moc"
