#pragma once

#include <QWidget>

// Shortcuts to the server list and the settings.
class QuickActions : public QWidget
{
    Q_OBJECT

public:
    explicit QuickActions(QWidget *parent = nullptr);

signals:
    void serversRequested();
    void settingsRequested();
};
