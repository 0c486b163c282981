/*
 * Lets the user view, add and delete custom routing rules, with the settings service as the one
 * place where the rules live. Adding runs from addRule(), which checks the input and marks the
 * form busy, to _store(), which awaits the service and releases the form again. Neither adding nor
 * deleting touches the list on screen: the service's change signal leads to redraw(), which
 * rebuilds the rows from the stored rules. Texts and colours are set inside callbacks registered
 * with Looks, so they can be applied again from the current state.
 */
#include "ui/screens/CustomRoutingRulesScreen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "services/SettingsService.h"
#include "ui/Pages.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnRadius.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/ScrollPage.h"
#include "ui/widgets/AppBar.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ProgressRing.h"
#include "utils/DetachedTask.h"

using namespace std::chrono_literals;

namespace {
constexpr auto tx = translatedBy<CustomRoutingRulesScreen>;

// Makes a one-line label with its colours fixed at creation. It doesn't follow the theme itself;
// redraw() replaces the chips along with their rows.
QLabel *chip(const QString &text, const QColor &foreground, const QColor &background, const QColor &outline)
{
    auto *result = new QLabel(text);
    result->setTextFormat(Qt::PlainText);
    // A pill: a style sheet ignores a radius of more than half the height.
    constexpr int height = 20;
    result->setFixedHeight(height);
    // The text colour is written without alpha, while background and outline are written as
    // #AARRGGBB so that a translucent tint survives. With a height of 20 the radius comes to 20 /
    // 2 - 1 = 9.
    result->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: %4px; "
                                         "padding: 0px 8px; font-size: 11px; font-weight: 500; }")
                              .arg(foreground.name(), background.name(QColor::HexArgb), outline.name(QColor::HexArgb))
                              .arg(height / 2 - 1));
    return result;
}

// A template filled in by the constructor: %1 is the muted fill, %2 the text, %3 the border, %4
// the radius, %5 the arrow's image file and %6 the popup's background. QString::arg() replaces the
// lowest number still left, so the values must be passed in this order.
const QString comboStyle = QStringLiteral(
    "QComboBox { background: %1; border: none; border-radius: %4px; padding: 10px 8px; font-size: 13px; color: %2; }"
    "QComboBox::drop-down { border: none; width: 28px; }"
    "QComboBox::down-arrow { image: url(%5); width: 16px; height: 16px; }"
    "QComboBox QAbstractItemView { background: %6; color: %2; border: 1px solid %3; selection-background-color: %1; "
    "selection-color: %2; outline: none; }");
} // namespace

// A type other than `cidr` reads as a domain here, as it does in fieldLabel().
QString CustomRoutingRulesScreen::typeText(CustomRuleType type)
{
    return type == CustomRuleType::cidr ? tr("Подсеть (CIDR)") : tr("Домен");
}

QString CustomRoutingRulesScreen::fieldLabel(CustomRuleType type)
{
    return type == CustomRuleType::cidr ? tr("Подсеть (1.2.3.0/24)")
                                        : tr("Домен (example.com, *.example.ru)");
}

// The short wording for the menu; actionChipText() gives the one for a rule's row, where the
// direct action is spelled out further.
QString CustomRoutingRulesScreen::actionMenuText(CustomRuleAction action)
{
    return action == CustomRuleAction::proxy ? tr("Всегда через VPN") : tr("Обходить VPN");
}

QString CustomRoutingRulesScreen::actionChipText(CustomRuleAction action)
{
    return action == CustomRuleAction::proxy ? tr("Всегда через VPN") : tr("Обходить VPN (напрямую)");
}

CustomRoutingRulesScreen::CustomRoutingRulesScreen(SettingsService &settings, Pages &pages, QWidget *parent)
    : QWidget(parent)
    , _settings(settings)
    , _pages(pages)
    , _rulesArea(new QStackedWidget)
    , _rules(nullptr)
    , _type(new QComboBox)
    , _action(new QComboBox)
    , _valueLabel(Widgets::paragraph(QString(), VpnText::labelSmall))
    , _value(new QLineEdit)
    , _add(new QPushButton)
{
    setObjectName(QStringLiteral("CustomRoutingRulesScreen"));
    // The page slides in on top of another one. A plain child widget paints no background of its
    // own, so the page below would show through.
    setAutoFillBackground(true);
    auto *bar = new AppBar(tx(QT_TR_NOOP("Пользовательские правила")));
    bar->setBack([this] { _pages.popPage(); });

    auto *banner = Widgets::infoBanner(tx(QT_TR_NOOP("Правила применяются сверху вниз и имеют приоритет над общими режимами "
                                                     "Split Tunneling. Доменные правила работают для HTTP/HTTPS запросов, "
                                                     "CIDR — для IP‑адресов и подсетей.")),
                                       VpnText::bodySmall);

    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto *routeIcon = new QLabel;
    Looks::icon(routeIcon, QStringLiteral("assets/icons/route.svg"), VpnColors::textSecondary, 48);
    routeIcon->setAlignment(Qt::AlignCenter);
    auto *none = Widgets::paragraph(tx(QT_TR_NOOP("Пока нет ни одного правила")), VpnText::titleSection);
    auto *hint = Widgets::paragraph(tx(QT_TR_NOOP("Добавьте домен или подсеть, чтобы всегда направлять трафик через VPN или в обход.")),
                       VpnText::bodySecondary);
    none->setAlignment(Qt::AlignCenter);
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(routeIcon);
    emptyColumn->addWidget(none);
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch();
    auto *list = new QWidget;
    // Created here and not in the initialiser list because the layout needs its host widget.
    // redraw() uses it without a null check, so it has to exist before the first redraw.
    _rules = new QVBoxLayout(list);
    _rules->setContentsMargins(0, 0, 0, 0);
    _rules->setSpacing(VpnSpacing::sm);
    auto *scroll = new ScrollPage(list);
    // The order matters: redraw() selects by index, 0 for the empty hint and 1 for the list.
    _rulesArea->addWidget(empty);
    _rulesArea->addWidget(scroll);

    // The editor card.
    auto *editor = new QFrame;
    editor->setProperty("card", true);
    auto *form = new QVBoxLayout(editor);
    form->setContentsMargins(VpnSpacing::lg, VpnSpacing::inset, VpnSpacing::lg, VpnSpacing::inset);
    form->setSpacing(VpnSpacing::sm);
    form->addWidget(Widgets::paragraph(tx(QT_TR_NOOP("Новое правило")), VpnText::titleSection));
    _type->setObjectName(QStringLiteral("typeMenu"));
    Looks::accessibleName(_type, tx(QT_TR_NOOP("Тип")));
    // The enum value travels as item data, so addRule() and the field's label read the choice from
    // there and not from the translated text.
    _type->addItem(typeText(CustomRuleType::domain), int(CustomRuleType::domain));
    _type->addItem(typeText(CustomRuleType::cidr), int(CustomRuleType::cidr));
    _action->setObjectName(QStringLiteral("actionMenu"));
    Looks::accessibleName(_action, tx(QT_TR_NOOP("Действие")));
    _action->addItem(actionMenuText(CustomRuleAction::proxy), int(CustomRuleAction::proxy));
    _action->addItem(actionMenuText(CustomRuleAction::direct), int(CustomRuleAction::direct));
    // The menus are captured as pointers, and the style is composed anew on each run because a
    // style sheet holds the colours and the icon path as plain text.
    Looks::follow(editor, [type = _type, action = _action] {
        const QString style =
            comboStyle.arg(VpnColors::surfaceMuted().name(), VpnColors::textPrimary().name(), VpnColors::border().name())
                .arg(VpnRadius::small)
                .arg(SvgIcons::iconFile(QStringLiteral("assets/icons/chevron-down.svg"), VpnColors::textSecondary(), 16))
                .arg(VpnColors::surface().name());
        type->setStyleSheet(style);
        action->setStyleSheet(style);
    });
    auto *menus = new QHBoxLayout;
    menus->setSpacing(VpnSpacing::row);
    const auto labelled = [](Text title, QWidget *field) {
        auto *column = new QVBoxLayout;
        column->setSpacing(VpnSpacing::xs);
        column->addWidget(Widgets::paragraph(title, VpnText::labelSmall));
        column->addWidget(field);
        return column;
    };
    menus->addLayout(labelled(tx(QT_TR_NOOP("Тип")), _type), 1);
    menus->addLayout(labelled(tx(QT_TR_NOOP("Действие")), _action), 1);
    form->addLayout(menus);
    _value->setObjectName(QStringLiteral("valueField"));
    form->addWidget(_valueLabel);
    form->addWidget(_value);
    // Reads the type from the menu at the moment it runs, so the same callback serves a change of
    // type and a renewed wording. The accessible name follows the visible label.
    const auto nameField = [this] {
        const auto type = CustomRuleType(_type->currentData().toInt());
        _valueLabel->setText(fieldLabel(type));
        _value->setAccessibleName(fieldLabel(type));
    };
    connect(_type, &QComboBox::currentIndexChanged, this, nameField);
    Looks::follow(_valueLabel, nameField, "words");
    // The menus' items in the current language.
    Looks::follow(editor, [type = _type, action = _action] {
        // The texts are replaced in place, which keeps both the selection and the item data. The
        // indices must match the order of the addItem() calls above.
        type->setItemText(0, typeText(CustomRuleType::domain));
        type->setItemText(1, typeText(CustomRuleType::cidr));
        action->setItemText(0, actionMenuText(CustomRuleAction::proxy));
        action->setItemText(1, actionMenuText(CustomRuleAction::direct));
    }, "words");
    connect(_value, &QLineEdit::returnPressed, this, &CustomRoutingRulesScreen::addRule);
    // The error mark set by addRule() goes away as soon as the text is edited, without waiting for
    // another attempt.
    connect(_value, &QLineEdit::textChanged, this, [this] { Looks::setStyleProperty(_value, "error", false); });
    _add->setObjectName(QStringLiteral("addRuleButton"));
    _add->setStyleSheet(QStringLiteral("QPushButton { padding: 12px 18px; font-size: 15px; }"));
    auto *spinner = new ProgressRing(16, VpnColors::onPrimary);
    spinner->setObjectName(QStringLiteral("addSpinner"));
    // A layout inside the button, so the spinner is drawn over its left edge. Being a descendant
    // of the button, it can be found by setAdding() without a member of its own.
    auto *spinnerRow = new QHBoxLayout(_add);
    spinnerRow->setContentsMargins(VpnSpacing::inset, VpnSpacing::none, VpnSpacing::none, VpnSpacing::none);
    spinnerRow->addWidget(spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    spinner->hide();
    connect(_add, &QPushButton::clicked, this, &CustomRoutingRulesScreen::addRule);
    form->addWidget(_add, 0, Qt::AlignRight);
    _adding = false;
    // Applies the present state again instead of a fixed text, so renewing the words during an
    // addition keeps the busy look.
    Looks::follow(_add, [this] { setAdding(_adding); }, "words");

    auto *body = new QVBoxLayout;
    body->setContentsMargins(VpnSpacing::xl, VpnSpacing::lg, VpnSpacing::xl, VpnSpacing::lg);
    body->setSpacing(VpnSpacing::md);
    body->addWidget(banner);
    body->addWidget(_rulesArea, 1);
    body->addWidget(editor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(body, 1);

    // Queued because redraw() deletes the rows with their delete buttons. Called directly, it
    // could destroy a button whose clicked signal is still being delivered.
    connect(&_settings, &SettingsService::changed, this, &CustomRoutingRulesScreen::redraw, Qt::QueuedConnection);
    Looks::follow(this, [this] { redraw(); }); // the rules' rows
}

void CustomRoutingRulesScreen::redraw()
{
    const QList<CustomRouteRule> &rules = _settings.settings().customRules();
    // takeAt() hands over ownership, so the item and its widget are both deleted here. The stretch
    // at the end has no widget, and deleting the null pointer does nothing.
    while (QLayoutItem *item = _rules->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _rulesArea->setCurrentIndex(rules.isEmpty() ? 0 : 1);
    for (const CustomRouteRule &rule : rules) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("ruleRow"));
        row->setProperty("value", rule.value);
        row->setStyleSheet(QStringLiteral("QFrame#ruleRow { background: %3; border: 1px solid %1; border-radius: %2px; }")
                               .arg(VpnColors::border().name())
                               .arg(VpnRadius::button)
                               .arg(VpnColors::surface().name()));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(VpnSpacing::row, VpnSpacing::row, VpnSpacing::xs, VpnSpacing::row);
        line->setSpacing(VpnSpacing::sm);
        auto *typeIcon = new QLabel;
        typeIcon->setPixmap(SvgIcons::icon(rule.type == CustomRuleType::cidr ? QStringLiteral("assets/icons/grid-3x3.svg")
                                                                             : SvgIcons::globe,
                                           VpnColors::primary(), 22));
        line->addWidget(typeIcon, 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(VpnSpacing::tight);
        auto *value = Widgets::paragraph(rule.value, VpnText::labelLarge);
        value->setObjectName(QStringLiteral("ruleValue"));
        lines->addWidget(value);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(VpnSpacing::tight);
        chips->addWidget(chip(typeText(rule.type), VpnColors::textSecondary(), VpnColors::surfaceMuted(), VpnColors::surfaceMuted()));
        // One colour tells the two actions apart: it is used in full for the text and the outline,
        // and at 0.08 opacity for the fill.
        const QColor color = rule.action == CustomRuleAction::proxy ? VpnColors::primaryText() : VpnColors::infoText();
        chips->addWidget(chip(actionChipText(rule.action), color, VpnColors::withOpacity(color, 0.08), color));
        chips->addStretch();
        lines->addLayout(chips);
        line->addLayout(lines, 1);
        auto *remove = new IconButton(QStringLiteral("assets/icons/trash-2.svg"), VpnColors::textSecondary,
                                      tx(QT_TR_NOOP("Удалить правило")), 20);
        remove->setObjectName(QStringLiteral("deleteRuleButton"));
        // The rule is captured by value and removed as a value, not by its row number, so the
        // handler doesn't depend on the list staying as it was when drawn. The row itself goes
        // with the next redraw().
        connect(remove, &QToolButton::clicked, this, [this, rule] {
            DetachedTask::start(_settings.removeCustomRouteRule(rule), QStringLiteral("remove rule"));
        });
        line->addWidget(remove, 0, Qt::AlignVCenter);
        _rules->addWidget(row);
    }
    // Keeps the rows at the top when they don't fill the area. It is added after the rows, and the
    // loop above takes it out again on the next pass.
    _rules->addStretch();
}

// Runs for the button and for Return in the field. A disabled button doesn't stop Return, so the
// check of `_adding` is what prevents a second addition while one is under way.
void CustomRoutingRulesScreen::addRule()
{
    if (_adding)
        return;
    // Surrounding blanks are dropped before both checks and before storing: " example.com " is
    // validated and saved as "example.com", and a field of spaces counts as empty.
    const QString value = _value->text().trimmed();
    if (value.isEmpty()) {
        _pages.showNotice(tr("Укажите домен или подсеть"), VpnColors::dangerStrong, 4s);
        return;
    }
    const auto type = CustomRuleType(_type->currentData().toInt());
    // The same text can be valid for one type and not for the other, so the type chosen in the
    // menu is read first and decides both the check and the notice.
    if (!CustomRouteRule::isValidValue(type, value)) {
        Looks::setStyleProperty(_value, "error", true);
        _pages.showNotice(type == CustomRuleType::cidr ? tr("Некорректная подсеть") : tr("Некорректный домен"),
                          VpnColors::dangerStrong, 4s);
        return;
    }
    // Set before the task starts: a QCoro coroutine runs at once up to its first suspension and
    // may even finish there. Setting it afterwards could leave the form busy for good.
    setAdding(true);
    CustomRouteRule rule;
    rule.type = type;
    rule.action = CustomRuleAction(_action->currentData().toInt());
    rule.value = value;
    DetachedTask::start(_store(QPointer(this), rule), QStringLiteral("add rule"));
}

// Static, with a guarded pointer and a copy of the rule as parameters: both live in the
// coroutine's frame, while the screen may be closed during the wait. After the co_await, `self`
// has to be tested before each use.
QCoro::Task<> CustomRoutingRulesScreen::_store(QPointer<CustomRoutingRulesScreen> self, CustomRouteRule rule)
{
    try {
        co_await self->_settings.addCustomRouteRule(rule);
        // Cleared only after the service has finished without an exception; after a failure the
        // typed value stays in the field for another try.
        if (self)
            self->_value->clear();
    } catch (...) {
        // The form is released on the failure path too, because the rethrow leaves the coroutine
        // before the release at its end.
        if (self)
            self->setAdding(false);
        throw; // logged by the settings service and by the task's starter
    }
    if (self)
        self->setAdding(false);
}

// Switches the flag and the whole look of the button together, so they can't drift apart. Calling
// it again with the same value is harmless, which the renewal of the words relies on.
void CustomRoutingRulesScreen::setAdding(bool adding)
{
    _adding = adding;
    _add->setEnabled(!adding);
    // The leading spaces leave room for the spinner at the left edge, where the icon is removed
    // meanwhile. The accessible name is set separately, without that padding.
    _add->setText(adding ? tr("     Добавление...") : tr("Добавить правило"));
    _add->setIcon(adding ? QIcon() : SvgIcons::qicon(QStringLiteral("assets/icons/plus.svg"), VpnColors::onPrimary(), 18));
    _add->setAccessibleName(adding ? tr("Добавление...") : tr("Добавить правило"));
    if (auto *spinner = _add->findChild<ProgressRing *>())
        spinner->setVisible(adding);
}
