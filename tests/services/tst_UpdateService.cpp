/*
 * Runs the update check against a fake HTTP service and judges it by two things: the result it
 * returns and the log lines it writes. A test sets the fake's answer, builds a client on the
 * fake's address and awaits checkForUpdate. A message handler gathers the lines of the
 * vexlora.update category in one shared list, which init empties before each test and each data
 * row. The fake keeps its last answer from test to test, so the tests that depend on a particular
 * one set it first.
 */
#include <QElapsedTimer>
#include <QTest>

#include "fake_service/FakeVexloraService.h"
#include "services/UpdateService.h"
#include "support/Await.h"
#include "utils/LogCategories.h"

using namespace std::chrono_literals;
using Answer = FakeVexloraService::Answer;

namespace {
// Lives at file scope because a Qt message handler is a plain function pointer and cannot carry an
// object to write to.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // The category can be null, and it is compared by content because it is a C string. Messages
    // of other categories are dropped: the handler installed before is not called.
    if (context.category && QByteArray(context.category) == "vexlora.update")
        captured << message;
}
} // namespace

class TestUpdateService : public QObject
{
    Q_OBJECT

    FakeVexloraService service;

    // Reads the fake's address at the time of the call, so it must come after listen. The object
    // is returned as a temporary and built straight in the caller's variable, so no copy or move
    // is needed.
    UpdateService client(std::chrono::milliseconds timeout = 5s)
    {
        return UpdateService(UpdateService::Options{service.baseUrl(), QStringLiteral("1.0.0"), timeout});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(service.listen());
        // Debug and info lines may be switched off by default, and the tests compare such lines.
        // The category accessor returns a const reference, hence the cast.
        for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            const_cast<QLoggingCategory &>(lcUpdate()).setEnabled(type, true);
        qInstallMessageHandler(capture);
    }
    void init() { captured.clear(); }

    void asksWithPlatformAndVersion()
    {
        // Drops requests from earlier tests, so that the count of 1 below belongs to this check
        // alone.
        service.clearRequests();
        UpdateService updates = client();
        await(updates.checkForUpdate());
        QCOMPARE(service.requests().size(), 1);
        // The platform this build runs on, so that a forced update offers its own download.
        QCOMPARE(service.requests().first().path, "/api/updates?platform=linux&version=1.0.0");
        QVERIFY(captured.contains("UpdateService: GET " + service.baseUrl().toString() + "/api/updates?platform=linux&version=1.0.0"));
    }

    void eachPlatformGetsItsOwnAnswer()
    {
        // Changes the answer for windows and leaves the one for linux as it was. The test runs
        // before those that replace the general answer, so linux still gets the fake's initial
        // one.
        service.setUpdateAnswer(QStringLiteral("windows"), {200, "{\"force_update\":true,\"latest_version\":\"9.0.0\","
                                                                  "\"min_supported_version\":\"9.0.0\",\"download_url\":\"https://example.com/win\"}",
                                                            "application/json", std::chrono::milliseconds(0), false});
        UpdateService updates = client();
        const UpdateCheckResult result = await(updates.checkForUpdate());
        QCOMPARE(result.status, UpdateStatus::noUpdate); // the Linux build is not told of the Windows one
    }

    void decides_data()
    {
        // The status travels as an int and is cast on both sides. The last column is the beginning
        // of a log line, not the whole of it.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("hasInfo");
        QTest::addColumn<QString>("line");
        // Ends after a comma on purpose: the row that uses it adds the flags and the closing
        // brace.
        const QByteArray full = "{\"platform\":\"windows\",\"current_version\":\"1.0.0\",\"latest_version\":\"1.3.1\","
                                "\"min_supported_version\":\"1.2.0\",\"download_url\":\"https://example.com/get\",";
        // Both flags are true here, and the forced update wins over the optional one.
        QTest::newRow("force") << 200 << full + "\"need_update\":true,\"force_update\":true}" << int(UpdateStatus::forceUpdate)
                               << true << "UpdateService: force update required -> current=1.0.0, minSupported=1.2.0, latest=1.3.1";
        QTest::newRow("soft") << 200 << QByteArray("{\"need_update\":true,\"current_version\":\"1.0.0\",\"latest_version\":\"1.1\"}")
                              << int(UpdateStatus::softUpdate) << true
                              << "UpdateService: optional update available -> current=1.0.0, latest=1.1";
        // An empty object is a valid answer: info is present, and the current version is logged as
        // empty text.
        QTest::newRow("none") << 200 << QByteArray("{}") << int(UpdateStatus::noUpdate) << true
                              << "UpdateService: no update needed (current=)";
        // A null field counts as left out, unlike a field of the wrong type in the rows below.
        QTest::newRow("nulls") << 200 << QByteArray("{\"force_update\":null,\"latest_version\":null,\"platform\":null}")
                               << int(UpdateStatus::noUpdate) << true << "UpdateService: no update needed (current=)";
        // The body would force an update if it were read, so this row shows that the HTTP status
        // is judged first.
        QTest::newRow("404") << 404 << QByteArray("{\"force_update\":true}") << int(UpdateStatus::noUpdate) << false
                             << "UpdateService: non-200 response (404), ignoring update check";
        QTest::newRow("500") << 500 << QByteArray("oops") << int(UpdateStatus::noUpdate) << false
                             << "UpdateService: non-200 response (500), ignoring update check";
        QTest::newRow("flag as text") << 200 << QByteArray("{\"force_update\":\"true\"}") << int(UpdateStatus::noUpdate) << false
                                      << "UpdateService: unexpected error while checking for updates:";
        // One field of the wrong type discards the whole answer: the valid force_update flag
        // beside it has no effect.
        QTest::newRow("version as number") << 200 << QByteArray("{\"force_update\":true,\"latest_version\":2}")
                                           << int(UpdateStatus::noUpdate) << false
                                           << "UpdateService: unexpected error while checking for updates:";
        QTest::newRow("platform as number") << 200 << QByteArray("{\"platform\":1}") << int(UpdateStatus::noUpdate) << false
                                            << "UpdateService: unexpected error while checking for updates:";
        // Valid JSON, but not an object, so it is treated like text that does not parse.
        QTest::newRow("array") << 200 << QByteArray("[]") << int(UpdateStatus::noUpdate) << false
                               << "UpdateService: unexpected error while checking for updates:";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << int(UpdateStatus::noUpdate) << false
                                  << "UpdateService: unexpected error while checking for updates:";
    }
    void decides()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, expected);
        QFETCH(bool, hasInfo);
        QFETCH(QString, line);
        service.setUpdateAnswer(Answer{status, body, "application/json", 0ms, false});
        UpdateService updates = client();
        const UpdateCheckResult result = await(updates.checkForUpdate());
        QCOMPARE(int(result.status), expected);
        QCOMPARE(result.info.has_value(), hasInfo);
        // Reading info is in order here, because hasInfo was compared just before and the force
        // row expects true.
        if (expected == int(UpdateStatus::forceUpdate)) {
            QCOMPARE(result.info->downloadUrl, "https://example.com/get");
            QCOMPARE(result.info->minSupportedVersion, "1.2.0");
        }
        QVERIFY2(std::any_of(captured.begin(), captured.end(), [&](const QString &l) { return l.startsWith(line); }),
                 qPrintable(captured.join('\n')));
    }

    void statusLineShowsTheFirst300Characters()
    {
        // The text around the value takes 19 characters before it and 2 after it, so 979 times x
        // gives exactly 1000.
        const QByteArray body = "{\"latest_version\":\"" + QByteArray(1000 - 21, 'x') + "\"}";
        QCOMPARE(body.size(), 1000);
        service.setUpdateAnswer(Answer{200, body, "application/json", 0ms, false});
        UpdateService updates = client();
        await(updates.checkForUpdate());
        QVERIFY(captured.contains("UpdateService: status=200, bodyPreview=" + QString::fromLatin1(body.left(300))));
        // Exactly 300 characters is still within the limit, so the text keeps its length.
        QCOMPARE(UpdateService::_shorten(QString(300, 'a')).size(), 300);
        QCOMPARE(UpdateService::_shorten("short"), "short");
    }

    void silentEndpointGivesNoUpdateAfterTheLimit()
    {
        // The last field, true in this answer alone, makes the fake hold back its reply.
        service.setUpdateAnswer(Answer{200, "{}", "application/json", 0ms, true});
        UpdateService updates = client(300ms);
        QElapsedTimer timer;
        timer.start();
        const UpdateCheckResult result = await(updates.checkForUpdate());
        QCOMPARE(result.status, UpdateStatus::noUpdate);
        QVERIFY(!result.info);
        // Three seconds leaves room for a slow machine, yet stays below the default limit of 5 s,
        // so passing shows that the 300 ms were used.
        QVERIFY(timer.elapsed() < 3000);
        QVERIFY(captured.contains("UpdateService: the update check timed out"));
    }

    void unreachableEndpointGivesNoUpdate()
    {
        // Nothing is expected to listen on port 1, so the connection is refused at once and logged
        // as a network error, not as a timeout.
        UpdateService updates(UpdateService::Options{QUrl("http://127.0.0.1:1"), "1.0.0", 5s});
        const UpdateCheckResult result = await(updates.checkForUpdate());
        QCOMPARE(result.status, UpdateStatus::noUpdate);
        QVERIFY(std::any_of(captured.begin(), captured.end(),
                            [](const QString &l) { return l.startsWith("UpdateService: network error:"); }));
        updates.dispose();
        QCOMPARE(await(updates.checkForUpdate()).status, UpdateStatus::noUpdate); // closed: nothing is sent
    }
};

// QTEST_MAIN makes a GUI application object when the build links Qt Gui or Widgets, unlike the
// guiless main of the other tests.
QTEST_MAIN(TestUpdateService)
#include "tst_UpdateService.moc"
