#pragma once

#include <QWidget>

// Only a centred circular progress indicator.
class LoadingScreen : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingScreen(QWidget *parent = nullptr);
};
