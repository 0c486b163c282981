#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "models/routing/CustomRouteRule.h"

class Pages;
class SettingsService;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The editor of the user's own routing rules: the rules in stored order (the order they
// apply in) with a delete button each, and a card to compose a new one by type, action
// and value.
class CustomRoutingRulesScreen : public QWidget
{
    Q_OBJECT

public:
    CustomRoutingRulesScreen(SettingsService &settings, Pages &pages, QWidget *parent = nullptr);

    static QString typeText(CustomRuleType type);
    static QString fieldLabel(CustomRuleType type);
    static QString actionMenuText(CustomRuleAction action);
    static QString actionChipText(CustomRuleAction action);

    void addRule();
    bool isAdding() const { return _adding; }
    QLineEdit *valueField() const { return _value; }
    QComboBox *typeMenu() const { return _type; }
    QComboBox *actionMenu() const { return _action; }
    QPushButton *addButton() const { return _add; }
    void redraw();

private:
    static QCoro::Task<> _store(QPointer<CustomRoutingRulesScreen> self, CustomRouteRule rule);
    void setAdding(bool adding);

    SettingsService &_settings;
    Pages &_pages;
    QStackedWidget *_rulesArea;
    QVBoxLayout *_rules;
    QComboBox *_type;
    QComboBox *_action;
    QLabel *_valueLabel;
    QLineEdit *_value;
    QPushButton *_add;
    bool _adding = false;
};
