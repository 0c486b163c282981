/*
 * Drives the access key page inside a running application: typing, pasting, submitting, a refused
 * key, a good key and the help dialog. Each test gets a signed-out client of its own from the
 * shared environment, waits until the key page is current, and then acts on its widgets with
 * simulated input. The outcome is read from the page, from the app's notice bar or dialog, and
 * from the requests the account service has recorded. The environment has to be started before a
 * client is made, which initTestCase sees to.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "providers/AuthProvider.h"
#include "support/AppFixture.h"
#include "ui/theme/VpnColors.h"
#include "ui/MainNavigator.h"
#include "ui/screens/KeyInputScreen.h"
#include "ui/widgets/MessageDialog.h"
#include "ui/widgets/NoticeBar.h"

using namespace std::chrono_literals;

class TestKeyInputScreen : public QObject
{
    Q_OBJECT

    AppEnvironment env;

    // Null while another kind of page is current, so waiting for a non-null result is also the
    // wait for the key page to appear.
    static KeyInputScreen *screenOf(AppEnvironment::Client &c)
    {
        return qobject_cast<KeyInputScreen *>(c.app->currentPage());
    }

private slots:
    void initTestCase() { QVERIFY(env.start()); }

    void whiteSpaceNeverReachesTheField()
    {
        auto c = env.client(false, {env.link("A")});
        QTRY_VERIFY(screenOf(*c));
        KeyInputScreen *screen = screenOf(*c);
        // Space and tab come as single key events here, the paste below as one string; both ways
        // in must drop them.
        QTest::keyClicks(screen->field(), "ab c\td");
        QCOMPARE(screen->field()->text(), "abcd");
        screen->field()->insert(" e f\ng \u00a0h"); // a paste
        QCOMPARE(screen->field()->text(), "abcdefgh");
    }

    void checksTheFormOnSubmitOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "Введите ключ доступа";
        // One character short: the test below has validate() accept the 8 characters of
        // "abcdefgh".
        QTest::newRow("7 characters") << "abcdefg" << "Ключ слишком короткий";
    }
    void checksTheFormOnSubmitOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto c = env.client(false, {env.link("A")});
        QTRY_VERIFY(screenOf(*c));
        KeyInputScreen *screen = screenOf(*c);
        // Empties the record, so the check near the end sees only requests made from here on.
        c->account.service.clearRequests();
        QTest::keyClicks(screen->field(), typed);
        QVERIFY(!screen->findChild<QLabel *>("fieldError")->isVisible()); // not while typing
        QTest::keyClick(screen->field(), Qt::Key_Return);
        QCOMPARE(screen->findChild<QLabel *>("fieldError")->text(), message);
        QVERIFY(screen->findChild<QLabel *>("fieldError")->isVisible());
        // That nothing is sent cannot be waited for, so the event loop gets 50 ms in which a
        // request would show up.
        QTest::qWait(50);
        QVERIFY(c->account.service.requests().isEmpty());
        QVERIFY(KeyInputScreen::validate("abcdefgh").isEmpty());
    }

    void refusedKeyShowsTheMessage()
    {
        auto c = env.client(false, {env.link("A")});
        QTRY_VERIFY(screenOf(*c));
        KeyInputScreen *screen = screenOf(*c);
        // The 300 ms hold the submission open long enough for the three checks right after the
        // click.
        c->account.service.setUnknownKeyAnswer({404, {}, "application/json", 300ms, false});
        QTest::keyClicks(screen->field(), "unknown-key-42");
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QVERIFY(screen->isSubmitting());
        QVERIFY(!screen->field()->isEnabled());
        QVERIFY(!screen->submitButton()->isEnabled());
        QTRY_VERIFY(!screen->isSubmitting());
        QCOMPARE(c->app->notice()->text(), "Неверный ключ доступа");
        QCOMPARE(c->app->notice()->detail(), ""); // nothing counts attempts: no countdown
        QCOMPARE(c->app->notice()->color(), VpnColors::dangerStrong());
        QCOMPARE(screen->field()->text(), "unknown-key-42"); // kept
        QVERIFY(screen->field()->isEnabled());
    }

    void signingInOpensTheNavigator()
    {
        auto c = env.client(false, {env.link("A")});
        QTRY_VERIFY(screenOf(*c));
        QTest::keyClicks(screenOf(*c)->field(), AccountFixture::activeKey);
        // Key_Enter is the keypad's key; the form test above submits with Key_Return, and both
        // have to work.
        QTest::keyClick(screenOf(*c)->field(), Qt::Key_Enter);
        QTRY_VERIFY(c->app->navigator());
        QVERIFY(c->session->auth().isAuthenticated());
    }

    void helpExplainsWhereKeysComeFrom()
    {
        auto c = env.client(false, {env.link("A")});
        QTRY_VERIFY(screenOf(*c));
        QTest::mouseClick(screenOf(*c)->findChild<QPushButton *>("needHelpButton"), Qt::LeftButton);
        QTRY_VERIFY(openDialog<MessageDialog>());
        MessageDialog *dialog = openDialog<MessageDialog>();
        QCOMPARE(dialog->windowTitle(), "Где найти ключ доступа?");
        QVERIFY(visibleTexts(dialog).contains("Ключ доступа (например: Rm7tWz2bLq_Hy4Ds) вы получаете при покупке подписки.\n\n"
                                              "Если у вас нет ключа, обратитесь к администратору или посетите сайт для покупки."));
        QPushButton *understood = dialog->findChild<QPushButton *>("dialogButton0");
        QCOMPARE(understood->text(), "Понятно");
        QTest::mouseClick(understood, Qt::LeftButton);
        QTRY_VERIFY(!openDialog<MessageDialog>());
    }
};

// Supplies main() for this class; the moc file is included because a Q_OBJECT class is declared in
// a .cpp file.
QTEST_MAIN(TestKeyInputScreen)
#include "tst_KeyInputScreen.moc"
