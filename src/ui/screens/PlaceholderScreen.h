#pragma once

#include <QWidget>

// A page that names itself and says it is on its way; stands in for a screen until it
// is built.
class PlaceholderScreen : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderScreen(const QString &title, QWidget *parent = nullptr);
};
