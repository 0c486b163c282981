/*
 * Lays out a section title above a row of two clickable tiles. Each tile runs the action it was
 * built with, which here emits one of the widget's signals, so the navigation is left to whoever
 * is connected. Nothing changes after construction.
 */
#include "ui/screens/home/QuickActions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/ClickableFrame.h"
#include "ui/widgets/IconTile.h"

namespace {
constexpr auto tx = translatedBy<QuickActions>;

// Makes one tile: an icon above a centred label, the whole frame being clickable. The caller must
// place the returned frame in a layout, which gives it a parent.
QWidget *tile(const QString &iconPath, ColorRole color, Text title, const QString &name, std::function<void()> action)
{
    auto *frame = new ClickableFrame(std::move(action));
    frame->setObjectName(name);
    frame->setProperty("card", true);
    // Must stay ahead of the label below, which moves the title away.
    Looks::accessibleName(frame, title);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg);
    column->addWidget(new IconTile(iconPath, color, 44, 22), 0, Qt::AlignHCenter);
    QLabel *label = Widgets::text(std::move(title), VpnText::labelMedium);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    return frame;
}
} // namespace

QuickActions::QuickActions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quickActions"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(VpnSpacing::md);
    layout->addWidget(Widgets::text(tx(QT_TR_NOOP("Быстрые действия")), VpnText::titleSection));
    auto *row = new QHBoxLayout;
    row->setSpacing(VpnSpacing::md);
    row->addWidget(tile(SvgIcons::server, VpnColors::primary, tx(QT_TR_NOOP("Серверы")), QStringLiteral("quickServers"),
                        [this] { emit serversRequested(); }));
    row->addWidget(tile(SvgIcons::settings, VpnColors::secondary, tx(QT_TR_NOOP("Настройки")),
                        QStringLiteral("quickSettings"), [this] { emit settingsRequested(); }));
    // Joining the outer layout gives the tiles this widget as their parent, so they are destroyed
    // with it and their captured pointer does not outlive it.
    layout->addLayout(row);
}
