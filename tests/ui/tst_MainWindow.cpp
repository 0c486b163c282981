/*
 * Checks the bare main window without the app around it: title, opening size, centring and the
 * lower size limit.
 */
#include <QScreen>
#include <QTest>

#include "ui/MainWindow.h"

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void opensCentredAtItsMinimumSize()
    {
        MainWindow window;
        window.centreOnScreen();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), "Vexlora");
        QCOMPARE(window.size(), QSize(400, 700));
        QCOMPARE(window.minimumSize(), QSize(400, 700));
        // Adds both axes: an offset of (1, 1) gives 2 and passes, (2, 1) gives 3 and fails.
        const QPoint offset = window.geometry().center() - window.screen()->availableGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, "the window is not centred"); // frames may shift it by a pixel

        // Qt clamps the request to the minimum size.
        window.resize(300, 500);
        QCOMPARE(window.size(), QSize(400, 700)); // never smaller
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
