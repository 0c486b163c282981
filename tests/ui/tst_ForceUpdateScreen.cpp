/*
 * Checks the screen that stands in the way of the application when an update is required: the
 * versions it shows, that Escape does not leave it, and which addresses its button hands on. The
 * first test goes through ForceUpdateApp::run and a real MainWindow. The table-driven one builds
 * the screen alone with an opener that records its calls, so no browser is started.
 */
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ui/ForceUpdateApp.h"
#include "ui/MainWindow.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/AppTheme.h"
#include "ui/utils/AssetPaths.h"
#include "ui/widgets/NoticeBar.h"

class TestForceUpdateScreen : public QObject
{
    Q_OBJECT

    static UpdateInfo info(const QString &url)
    {
        // The three versions differ, so each text on the screen can be traced to its own field.
        // Only the address varies between tests.
        UpdateInfo result;
        result.currentVersion = "1.0.0";
        result.minSupportedVersion = "1.2.0";
        result.latestVersion = "1.3.1";
        result.downloadUrl = url;
        result.forceUpdate = true;
        return result;
    }

private slots:
    void initTestCase()
    {
        AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR));
        AppTheme::apply(*qApp);
    }

    void showsTheVersionsAndRefusesTheWayBack()
    {
        MainWindow window;
        // The opener is left empty because this test never presses the button. The screen returned
        // is the window's central widget, as checked after the Escape key.
        ForceUpdateScreen *screen = ForceUpdateApp::run(window, info("https://example.com/get"), {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), "Vexlora Update");
        QStringList texts;
        // Gathers the texts of all labels at any depth, so the test does not depend on how they
        // are laid out.
        for (const QLabel *label : screen->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        QVERIFY(texts.contains("Доступна новая версия Vexlora"));
        QVERIFY(texts.contains("Чтобы продолжить пользоваться приложением, установите обновление."));
        QVERIFY(texts.contains("Текущая версия: 1.0.0"));
        QVERIFY(texts.contains("Минимально поддерживаемая: 1.2.0"));
        QVERIFY(texts.contains("Последняя версия: 1.3.1"));
        QCOMPARE(screen->findChild<QPushButton *>("updateButton")->text(), "Обновить");

        QTest::keyClick(screen, Qt::Key_Escape);
        QCOMPARE(window.centralWidget(), screen);
        QVERIFY(!window.preventClose()); // closing the window ends the application
        QVERIFY(window.grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("screenshot-force-update.png")));
    }

    void updateButtonOpensOnlyWebAddresses_data()
    {
        // An empty \"opened\" means that the opener must not be called at all, an empty \"notice\"
        // that no message may appear.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openerAnswer");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("notice");
        QTest::newRow("https") << "https://example.com/vexlora.exe" << true << "https://example.com/vexlora.exe" << "";
        QTest::newRow("http") << "http://example.com/get" << true << "http://example.com/get" << "";
        // An absent address gives the same message as a failing opener, although the opener is
        // never reached; the \"no host\" row expects this too. A refused scheme gives the other
        // message.
        QTest::newRow("missing") << "" << true << "" << "Не удалось открыть ссылку на обновление";
        QTest::newRow("opener fails") << "https://example.com/get" << false << "https://example.com/get"
                                      << "Не удалось открыть ссылку на обновление";
        QTest::newRow("file") << "file:///C:/Windows/System32/calc.exe" << true << "" << "Некорректная ссылка на обновление";
        QTest::newRow("custom scheme") << "ms-settings:windowsupdate" << true << "" << "Некорректная ссылка на обновление";
        // Invalid twice over: a space in the host name and a port above 65535.
        QTest::newRow("unparsable") << "http://exa mple.com:99999/" << true << "" << "Некорректная ссылка на обновление";
        QTest::newRow("no host") << "https://" << true << "" << "Не удалось открыть ссылку на обновление";
    }
    void updateButtonOpensOnlyWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, openerAnswer);
        QFETCH(QString, opened);
        QFETCH(QString, notice);
        QStringList calls;
        // Records each address and gives the answer of the row, which lets a failed opening be
        // played through without the system.
        ForceUpdateScreen screen(info(url), [&](const QUrl &target) {
            calls << target.toString();
            return openerAnswer;
        });
        screen.resize(400, 700);
        screen.show();
        QTest::mouseClick(screen.findChild<QPushButton *>("updateButton"), Qt::LeftButton);
        // Compares the whole list, so a second call for one click would fail as well. The click is
        // handled before mouseClick returns, and no waiting is needed.
        QCOMPARE(calls, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(screen.notice()->text(), notice);
        if (!notice.isEmpty())
            QCOMPARE(screen.notice()->color(), VpnColors::dangerStrong());
    }
};

QTEST_MAIN(TestForceUpdateScreen)
#include "tst_ForceUpdateScreen.moc"
