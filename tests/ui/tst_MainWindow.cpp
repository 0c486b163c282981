/*
 * Checks the main window twice over: a real window is placed, shown and resized on the current
 * screen, then the placement calculation is run alone on made-up screens. The calculation takes
 * the available area and the frame margins and returns the rectangle inside the frame, so its
 * cases need no matching monitor.
 */
#include <QIcon>
#include <QScreen>
#include <QTest>

#include "ui/MainWindow.h"
#include "ui/utils/AssetPaths.h"

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR)); }

    void opensCentredAtItsMinimumSize()
    {
        MainWindow window;
        window.placeOnScreen();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), "Vexlora");
        QVERIFY(!window.windowIcon().isNull());
        // A QIcon made from a file name is not null even if the file cannot be read, so only a
        // pixmap proves that the image loads.
        QVERIFY(!window.windowIcon().pixmap(32).isNull());
        QCOMPARE(window.size(), QSize(400, 700));
        QCOMPARE(window.minimumSize(), QSize(400, 700));
        const QPoint offset = window.geometry().center() - window.screen()->availableGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, "the window is not centred"); // frames may shift it by a pixel

        window.resize(300, 500);
        QCOMPARE(window.size(), QSize(400, 700)); // never smaller
    }

    void placementKeepsTheFrameInsideTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");
        // Left, top, right, bottom. In the first row the framed width is 416, so x = (1000 − 416)
        // / 2 + 8 = 300, and the height shrinks to 606 − 31 − 8 = 567.
        const QMargins windows(8, 31, 8, 8);
        // 1500 × 950 at 150 % with a 40 px taskbar: 1000 × 606 logical pixels of work area.
        QTest::newRow("150 % on 1500 × 950") << QRect(0, 0, 1000, 606) << windows << QRect(300, 31, 400, 567);
        // 1920 × 1080 at 150 %, 1032 px of work area: 688 logical.
        QTest::newRow("laptop at 150 %") << QRect(0, 0, 1280, 688) << windows << QRect(440, 31, 400, 649);
        // The framed height is 739, which leaves 301 rows: 151 above the frame and 150 below,
        // hence y = 151 + 31 = 182.
        QTest::newRow("room to spare") << QRect(0, 0, 1920, 1040) << windows << QRect(760, 182, 400, 700);
        QTest::newRow("a second screen to the left, above")
            << QRect(-1280, -200, 1280, 688) << windows << QRect(-840, -169, 400, 649);
        QTest::newRow("no frame known yet") << QRect(0, 0, 1000, 606) << QMargins() << QRect(300, 0, 400, 606);
        QTest::newRow("narrower than the window") << QRect(0, 0, 360, 640) << QMargins() << QRect(0, 0, 360, 640);
    }

    void placementKeepsTheFrameInsideTheAvailableArea()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);
        const QRect placed = MainWindow::placement(available, frame);
        QCOMPARE(placed, expected);
        QVERIFY(available.contains(placed.marginsAdded(frame)));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
