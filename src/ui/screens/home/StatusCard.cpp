/*
 * Shows the connection's status as one of three panes: a plain line, the connected server, or a
 * trouble with its remedy. The constructor builds all three once, and redraw() picks the pane and
 * fills it from the stored state, which show() replaces. Several looks share a pane, so each
 * branch has to set everything that another look may have left there. The two trouble buttons only
 * emit signals. The server's mark is the one widget that is recreated, and only when the flag
 * changes.
 */
#include "ui/screens/home/StatusCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/CountryFlagIcon.h"
#include "ui/widgets/IconTile.h"
#include "ui/widgets/PulseIndicator.h"

namespace {
constexpr auto tx = translatedBy<StatusCard>;
} // namespace

StatusCard::StatusCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("statusCard"));
    setProperty("card", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::xl);

    // One of three looks shows at a time; a plain layout (not a stack) so that the
    // wrapped texts get the height they need.
    _idle = new QWidget;
    auto *idleRow = new QHBoxLayout(_idle);
    idleRow->setContentsMargins(0, 0, 0, 0);
    // The icon and colour are only a starting point; redraw() sets them for each look that uses
    // this pane.
    _idleIcon = new IconTile(QStringLiteral("assets/icons/circle.svg"), VpnColors::textSecondary, 48, 26, 0.12);
    _idleText = Widgets::text(QString(), VpnText::headlineSmall, nullptr, true);
    _idleText->setObjectName(QStringLiteral("statusText"));
    idleRow->addWidget(_idleIcon);
    idleRow->addSpacing(VpnSpacing::md);
    idleRow->addWidget(_idleText, 1);

    _connected = new QWidget;
    auto *connectedRow = new QHBoxLayout(_connected);
    connectedRow->setContentsMargins(0, 0, 0, 0);
    _flagHolder = new QWidget;
    // A fixed size keeps the texts beside it in place whether a flag or the smaller globe is
    // inside. The holder starts empty and is filled on the first connected redraw.
    _flagHolder->setFixedSize(40, 40);
    (new QHBoxLayout(_flagHolder))->setContentsMargins(0, 0, 0, 0);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(VpnSpacing::xxs);
    lines->addWidget(Widgets::text(tx(QT_TR_NOOP("Подключено к")), VpnText::bodySmall, VpnColors::successText));
    _region = Widgets::elided(VpnText::headlineSmall, QStringLiteral("statusRegion"));
    lines->addWidget(_region);
    connectedRow->addWidget(_flagHolder);
    connectedRow->addSpacing(VpnSpacing::md);
    connectedRow->addLayout(lines, 1);
    connectedRow->addWidget(new PulseIndicator(VpnColors::success, 8));

    _trouble = new QWidget;
    auto *troubleColumn = new QVBoxLayout(_trouble);
    troubleColumn->setContentsMargins(0, 0, 0, 0);
    troubleColumn->setSpacing(VpnSpacing::md);
    auto *troubleRow = new QHBoxLayout;
    _troubleIcon = new IconTile(QStringLiteral("assets/icons/circle-alert.svg"), VpnColors::warning, 48, 26, 0.15);
    auto *troubleLines = new QVBoxLayout;
    troubleLines->setSpacing(VpnSpacing::xxs);
    _troubleText = Widgets::text(QString(), VpnText::headlineSmall, nullptr, true);
    _troubleText->setObjectName(QStringLiteral("troubleText"));
    _troubleDetail = Widgets::text(QString(), VpnText::bodySmall, VpnColors::textPrimary, true);
    _troubleDetail->setObjectName(QStringLiteral("troubleDetail"));
    // The server's region is inserted into this text, so it is shown literally and not as markup.
    _troubleDetail->setTextFormat(Qt::PlainText);
    troubleLines->addWidget(_troubleText);
    troubleLines->addWidget(_troubleDetail);
    troubleRow->addWidget(_troubleIcon, 0, Qt::AlignTop);
    troubleRow->addSpacing(VpnSpacing::md);
    troubleRow->addLayout(troubleLines, 1);
    // Two buttons for different remedies share the pane: switching servers and signing in again.
    // At most one of them is visible after a redraw.
    _troubleAction = new QPushButton;
    _troubleAction->setObjectName(QStringLiteral("troubleFastestButton"));
    _troubleAction->setProperty("kind", QStringLiteral("warning"));
    Looks::text(_troubleAction, tx(QT_TR_NOOP("Оптимальный сервер")));
    Looks::icon(_troubleAction, QStringLiteral("assets/icons/zap.svg"), VpnColors::onPrimary, 18);
    connect(_troubleAction, &QPushButton::clicked, this, &StatusCard::fastestRequested);
    _signInAgain = new QPushButton;
    _signInAgain->setObjectName(QStringLiteral("signInAgainButton"));
    _signInAgain->setProperty("kind", QStringLiteral("warning"));
    Looks::text(_signInAgain, tx(QT_TR_NOOP("Войти с другим ключом")));
    connect(_signInAgain, &QPushButton::clicked, this, &StatusCard::signInAgainRequested);
    troubleColumn->addLayout(troubleRow);
    troubleColumn->addWidget(_troubleAction);
    troubleColumn->addWidget(_signInAgain);

    layout->addWidget(_idle);
    layout->addWidget(_connected);
    layout->addWidget(_trouble);
    // The texts depend on the state and the language.
    Looks::follow(_idle, [this] { redraw(); }, "state");
    // Draws the initial state, which leaves only one of the panes visible. It stays at the end
    // because redraw() reaches into all three.
    show(_state);
}

void StatusCard::show(const HomeState::Status &state)
{
    // The state is copied, so that redraw() can also run later without a caller passing it in.
    _state = state;
    redraw();
}

void StatusCard::redraw()
{
    using Look = HomeState::Status::Look;
    const Look look = _state.look;
    const bool connected = look == Look::connected;
    // Looks that need the user's attention or a network. The connecting, checking and
    // disconnecting looks count as neither connected nor trouble and share the first pane with
    // idle.
    const bool trouble = look == Look::unreachable || look == Look::offline || look == Look::keyRejected;
    _idle->setVisible(!connected && !trouble);
    _connected->setVisible(connected);
    _trouble->setVisible(trouble);
    // The tone belongs to the whole card, not to a pane. The empty string clears the tone of an
    // earlier look, so a card that was green returns to neutral on disconnecting.
    Looks::setStyleProperty(this, "tone", connected                ? QStringLiteral("success")
                                          : look == Look::unreachable || look == Look::keyRejected ? QStringLiteral("warning")
                                          : look == Look::offline     ? QStringLiteral("muted")
                                                                      : QString());
    if (connected) {
        _region->setText(_state.region);
        // Redraws with the same flag keep the existing mark. The check for an empty holder covers
        // the first connection: a server without a flag could otherwise match the remembered value
        // and get no mark at all.
        if (_state.flag != _shownFlag || _flagHolder->layout()->isEmpty()) {
            _shownFlag = _state.flag;
            // takeAt() hands over the layout item but does not delete its widget, so both are
            // deleted, the widget first because it is reached through the item. It returns null
            // once the layout is empty, which ends the loop.
            while (QLayoutItem *old = _flagHolder->layout()->takeAt(0)) {
                delete old->widget();
                delete old;
            }
            // A server without a flag gets a globe. The casts give both branches of the
            // conditional one common pointer type.
            QWidget *mark = _state.flag.isEmpty()
                ? static_cast<QWidget *>(Widgets::icon(SvgIcons::globe, VpnColors::primary, 32))
                : static_cast<QWidget *>(new CountryFlagIcon(_state.flag, std::nullopt, 40));
            _flagHolder->layout()->addWidget(mark);
        }
    } else if (look == Look::keyRejected) {
        // A rejected key also counts as trouble, so its branch has to come before the general one,
        // which would describe it as a missing network.
        _troubleIcon->setIcon(QStringLiteral("assets/icons/circle-alert.svg"), VpnColors::warning, 0.15);
        _troubleText->setText(tr("Ключ доступа больше не действует"));
        Looks::textColor(_troubleText, VpnColors::warningText);
        _troubleDetail->setText(tr("Сервис не принимает ключ: войдите с действующим ключом"));
        // Both buttons are set in each trouble branch; otherwise going from unreachable to a
        // rejected key would leave the shortcut to another server on show.
        _troubleAction->setVisible(false);
        _signInAgain->setVisible(true);
    } else if (trouble) {
        _signInAgain->setVisible(false);
        // Only unreachable and offline get this far, so a single flag is enough to choose between
        // their icons, texts and colours.
        const bool unreachable = look == Look::unreachable;
        _troubleIcon->setIcon(unreachable ? QStringLiteral("assets/icons/circle-alert.svg")
                                          : QStringLiteral("assets/icons/cloud-off.svg"),
                              unreachable ? VpnColors::warning : VpnColors::warningMuted, 0.15);
        _troubleText->setText(unreachable ? tr("Сервер недоступен") : tr("Нет подключения к интернету"));
        Looks::textColor(_troubleText, unreachable ? VpnColors::warningText : VpnColors::warningMuted);
        // The region is filled in only for the unreachable server; offline concerns the network
        // and names no server.
        _troubleDetail->setText(unreachable ? tr("%1 не отвечает").arg(_state.region) : tr("Ожидание сети..."));
        // Only where another measured server is there to switch to.
        _troubleAction->setVisible(unreachable && _state.offerFastest);
    } else {
        // Connected and trouble looks were handled above, so anything but idle here is a step in
        // progress: connecting, checking or disconnecting. These share an icon and a colour and
        // differ only in the text.
        const bool busy = look != Look::idle;
        _idleIcon->setIcon(busy ? QStringLiteral("assets/icons/refresh-ccw.svg") : QStringLiteral("assets/icons/circle.svg"),
                           busy ? VpnColors::warning : VpnColors::textSecondary, 0.12);
        _idleText->setText(look == Look::connecting      ? tr("Подключение...")
                           : look == Look::checking      ? tr("Проверка соединения...")
                           : look == Look::disconnecting ? tr("Отключение...")
                                                         : tr("Не подключено"));
        Looks::textColor(_idleText, busy ? VpnColors::warningText : VpnColors::textSecondary);
    }
}
