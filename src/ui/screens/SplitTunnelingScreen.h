#pragma once

#include <QWidget>

#include "models/routing/SplitMode.h"

class Pages;
class SettingsService;
class QPushButton;
class QVBoxLayout;

// The routing mode page ("/split-tunneling"): everything through the tunnel, Russian
// destinations direct, or the user's own rules (with the way to the rules editor).
// Redraws from the stored settings whenever they change.
class SplitTunnelingScreen : public QWidget
{
    Q_OBJECT

public:
    SplitTunnelingScreen(SettingsService &settings, Pages &pages, QWidget *parent = nullptr);

    void chooseMode(SplitMode mode);
    void openRulesEditor();
    QPushButton *editRulesButton() const { return _editRules; }
    void redraw();

private:
    SettingsService &_settings;
    Pages &_pages;
    QVBoxLayout *_cards;
    QPushButton *_editRules;
};
