/*
 * Turns the colours of VpnColors into the two forms Qt takes, a QPalette and a style sheet, and
 * puts both on the application over the Fusion style. The sheet is a template with %name
 * placeholders that are filled in on each call, so neither form is cached and calling apply()
 * again picks up whatever VpnColors returns by then. Widgets choose among the sheet's rules
 * through dynamic properties, such as kind on a button or look on a frame.
 */
#include "ui/theme/AppTheme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "ui/theme/VpnColors.h"

namespace {
// Gives #rrggbb and drops the alpha, so translucent colours go through rgba() instead.
QString hex(const QColor &color)
{
    return color.name(QColor::HexRgb);
}
// The opacity is passed separately and the colour's own alpha is ignored: red 10, green 20, blue
// 30 at 0.08 gives "rgba(10, 20, 30, 0.08)". QString::arg() writes the number with a decimal point
// whatever the user's locale, as a style sheet requires.
QString rgba(const QColor &color, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}
} // namespace

QPalette AppTheme::palette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, VpnColors::background());
    palette.setColor(QPalette::WindowText, VpnColors::textPrimary());
    palette.setColor(QPalette::Base, VpnColors::surface());
    palette.setColor(QPalette::AlternateBase, VpnColors::surfaceMuted());
    palette.setColor(QPalette::Text, VpnColors::textPrimary());
    palette.setColor(QPalette::PlaceholderText, VpnColors::textSecondary());
    palette.setColor(QPalette::Button, VpnColors::surface());
    palette.setColor(QPalette::ButtonText, VpnColors::textPrimary());
    palette.setColor(QPalette::Highlight, VpnColors::primary());
    palette.setColor(QPalette::HighlightedText, VpnColors::onPrimary());
    palette.setColor(QPalette::Link, VpnColors::primaryText());
    palette.setColor(QPalette::ToolTipBase, VpnColors::tooltipBackground());
    palette.setColor(QPalette::ToolTipText, VpnColors::tooltipText());
    // setColor() without a group sets the role for the active, inactive and disabled groups
    // together, so these three must come after the general colours above; placed earlier, they
    // would be overwritten and disabled text would look enabled.
    palette.setColor(QPalette::Disabled, QPalette::Text, VpnColors::textSecondary());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, VpnColors::textSecondary());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, VpnColors::textSecondary());
    return palette;
}

// Fills the template by plain text replacement, which also hits a name that is only the start of a
// longer one. A longer name must therefore be replaced before its prefix: with %surface done
// first, %surfaceMuted would become a colour followed by "Muted", and Qt could not read the rule.
// The same holds for %primaryTint10, %primaryTint and %primary, in that order. The inserted
// colours contain no percent sign, so later replacements leave them alone. A new placeholder needs
// its own line at the right place in the chain.
QString AppTheme::styleSheet()
{
    // Border and padding add up to the same width in each state, so nothing shifts when the border
    // grows: the outline button has 1 + 10 = 11 pixels and 2 + 9 = 11 with focus, the input 2 + 14
    // = 16 and 1 + 15 = 16 with an error, the radio card 1 + 1 = 2 and 2 + 0 = 2 when chosen.
    // Order counts between rules of equal weight, where the later one wins: the kind rules stand
    // after the plain button's hover rule to keep their own background, and the error outline
    // stands after the focus rule to stay visible while typing.
    return QStringLiteral(R"(
QMainWindow, QDialog { background: %background; }
QDialog[cardDialog="true"] { background: %surface; border: 1px solid %border; }
QFrame[card="true"] { background: %surface; border: 1px solid %border; border-radius: 16px; }
QFrame[card="true"][tone="success"] { background: %successTint; border: 1px solid %success; }
QFrame[card="true"][tone="warning"] { background: %warningTint; border: 1px solid %warning; }
QFrame[card="true"][tone="muted"] { background: %mutedTint; border: 1px solid %warningMuted; }
QPushButton {
    background: %primary; color: %onPrimary; border: none; border-radius: 16px;
    padding: 16px 24px; font-size: 16px; font-weight: 600;
}
QPushButton:hover { background: %primaryHover; }
QPushButton:pressed { background: %primaryPressed; }
QPushButton:disabled { background: %primaryDisabled; color: %onPrimary; }
QPushButton:focus { outline: none; }
QPushButton[kind="text"], QPushButton[kind="danger"] {
    background: transparent; color: %primaryText; border-radius: 12px;
    padding: 12px 16px; font-size: 14px; font-weight: 600;
}
QPushButton[kind="danger"] { color: %dangerText; }
QPushButton[kind="text"]:hover { background: %primaryTint; }
QPushButton[kind="danger"]:hover { background: %dangerTint; }
QPushButton[kind="text"]:disabled, QPushButton[kind="danger"]:disabled { color: %textSecondary; background: transparent; }
QPushButton[kind="warning"] {
    background: %warningStrong; color: %onPrimary; border: 2px solid transparent; border-radius: 12px;
    padding: 8px; font-size: 14px; font-weight: 600;
}
QPushButton[kind="warning"]:hover { background: %warningStrongHover; }
QPushButton[kind="warning"]:focus { border: 2px solid %textPrimary; }
QPushButton[kind="outline"] {
    background: transparent; color: %primaryText; border: 1px solid %primaryText; border-radius: 12px;
    padding: 10px; font-size: 14px; font-weight: 600;
}
QPushButton[kind="outline"]:hover { background: %primaryTint6; }
QPushButton[kind="outline"]:focus { border: 2px solid %primaryText; padding: 9px; }
QPushButton[kind="outline"]:disabled { color: %textSecondary; border-color: %border; }
QLineEdit {
    background: %surfaceMuted; color: %textPrimary; border: 2px solid transparent; border-radius: 16px;
    padding: 14px; font-size: 16px; selection-background-color: %primary;
}
QLineEdit:focus { border: 2px solid %primary; }
QLineEdit[error="true"] { border: 1px solid %danger; padding: 15px; }
QLineEdit:disabled { color: %textSecondary; }
QToolButton[iconButton="true"] { border: none; border-radius: 8px; padding: 6px; background: transparent; }
QToolButton[iconButton="true"]:hover { background: %hover; }
QFrame[look="plain"] { background: %surface; border: 1px solid %border; border-radius: 16px; }
QFrame[look="selected"] { background: %surfaceMuted; border: 2px solid %primary; border-radius: 16px; }
QFrame[look="connected"] { background: %surfaceMuted; border: 2px solid %success; border-radius: 16px; }
QFrame[radioCard="true"] { background: %surface; border: 1px solid %border; border-radius: 16px; padding: 1px; }
QFrame[radioCard="true"][chosen="true"] { border: 2px solid %primary; padding: 0px; }
QFrame[look="chosen"] { background: %primaryTint10; border: 1px solid %primary; border-radius: 16px; }
QFrame[divider="true"] { background: %surfaceMuted; border: none; min-height: 1px; max-height: 1px; }
QWidget[appBar="true"] { background: %surface; }
QLabel[appBarTitle="true"] { color: %textPrimary; font-size: 20px; font-weight: 600; }
QLabel[appBarTitle="true"][compact="true"] { font-size: 17px; }
QMenu { background: %surface; border: 1px solid %border; border-radius: 12px; padding: 6px; }
QMenu::item { padding: 8px 20px; color: %textPrimary; border-radius: 8px; }
QMenu::item:selected { background: %surfaceMuted; }
QMenu::item:disabled { color: %textSecondary; }
QMenu::separator { height: 1px; background: %surfaceMuted; margin: 4px 8px; }
QToolTip { background: %tooltipBackground; color: %tooltipText; border: none; padding: 6px 8px; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: %border; border-radius: 4px; min-height: 32px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)")
        .replace(QStringLiteral("%background"), hex(VpnColors::background()))
        .replace(QStringLiteral("%onPrimary"), hex(VpnColors::onPrimary()))
        .replace(QStringLiteral("%hover"), rgba(VpnColors::hover(), VpnColors::hover().alphaF()))
        .replace(QStringLiteral("%tooltipBackground"), hex(VpnColors::tooltipBackground()))
        .replace(QStringLiteral("%tooltipText"), hex(VpnColors::tooltipText()))
        .replace(QStringLiteral("%primaryText"), hex(VpnColors::primaryText()))
        .replace(QStringLiteral("%dangerText"), hex(VpnColors::dangerText()))
        .replace(QStringLiteral("%surfaceMuted"), hex(VpnColors::surfaceMuted()))
        .replace(QStringLiteral("%surface"), hex(VpnColors::surface()))
        .replace(QStringLiteral("%border"), hex(VpnColors::border()))
        .replace(QStringLiteral("%primaryHover"), hex(VpnColors::primary().lighter(112)))
        .replace(QStringLiteral("%primaryPressed"), hex(VpnColors::primary().darker(115)))
        .replace(QStringLiteral("%primaryDisabled"), rgba(VpnColors::primary(), 0.4))
        .replace(QStringLiteral("%primaryTint10"), rgba(VpnColors::primary(), 0.10))
        .replace(QStringLiteral("%primaryTint6"), rgba(VpnColors::primary(), 0.06))
        .replace(QStringLiteral("%primaryTint"), rgba(VpnColors::primary(), 0.08))
        .replace(QStringLiteral("%primary"), hex(VpnColors::primary()))
        .replace(QStringLiteral("%dangerTint"), rgba(VpnColors::danger(), 0.08))
        .replace(QStringLiteral("%danger"), hex(VpnColors::danger()))
        .replace(QStringLiteral("%successTint"), rgba(VpnColors::success(), 0.10))
        .replace(QStringLiteral("%success"), hex(VpnColors::success()))
        .replace(QStringLiteral("%warningTint"), rgba(VpnColors::warning(), 0.10))
        .replace(QStringLiteral("%mutedTint"), rgba(VpnColors::warningMuted(), 0.10))
        .replace(QStringLiteral("%warningStrongHover"), hex(VpnColors::warningStrong().darker(110)))
        .replace(QStringLiteral("%warningStrong"), hex(VpnColors::warningStrong()))
        .replace(QStringLiteral("%warningMuted"), hex(VpnColors::warningMuted()))
        .replace(QStringLiteral("%warning"), hex(VpnColors::warning()))
        .replace(QStringLiteral("%textPrimary"), hex(VpnColors::textPrimary()))
        .replace(QStringLiteral("%textSecondary"), hex(VpnColors::textSecondary()));
}

void AppTheme::apply(QApplication &app)
{
    // Style names are compared without regard to case, and Fusion is created only when the current
    // style has another name. The application takes ownership of the new style, so nothing is
    // deleted here.
    if (app.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Follows the style because a change of style may alter the application's palette.
    app.setPalette(palette());
    app.setStyleSheet(styleSheet());
}
