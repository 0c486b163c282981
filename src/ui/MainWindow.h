#pragma once

#include <QMainWindow>

// The one top-level window: 400 × 700, centred, never smaller, titled "Vexlora".
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr QSize windowSize{400, 700};

    explicit MainWindow(QWidget *parent = nullptr);

    // Centres the window on the screen it is on (the primary one before it is shown).
    void centreOnScreen();
};
