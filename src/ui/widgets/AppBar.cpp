/*
 * Lays out a fixed-height bar and keeps its title centred and clear of both sides. The title spans
 * the whole grid while the back arrow and the actions share its row, so the grid itself does not
 * keep them apart: fitTitle() works out the free room, picks the usual or the compact style and
 * caps the title's width. It runs directly on a resize, and by a queued call when the title's text
 * or font changes. The arrow stays hidden until setBack() supplies its action.
 */
#include "ui/widgets/AppBar.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "ui/widgets/ElidedLabel.h"

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"

AppBar::AppBar(Text title, QWidget *parent)
    : QWidget(parent)
    , _title(new ElidedLabel)
    , _back(new QToolButton)
    , _actions(new QHBoxLayout)
{
    setProperty("appBar", true);
    // A QWidget subclass does not paint a style sheet background without this.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(56);
    _title->setObjectName(QStringLiteral("appBarTitle"));
    _title->setProperty("appBarTitle", true);
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignCenter);
    Looks::text(_title, std::move(title));
    _back->setObjectName(QStringLiteral("backButton"));
    Looks::icon(_back, QStringLiteral("assets/icons/arrow-left.svg"), VpnColors::textPrimary, 24);
    _back->setIconSize(QSize(24, 24));
    _back->setAutoRaise(true);
    const Text back = translatedBy<AppBar>(QT_TR_NOOP("Назад"));
    Looks::accessibleName(_back, back);
    Looks::follow(_back, [button = _back, back] { button->setToolTip(back()); }, "tip");
    _back->setCursor(Qt::PointingHandCursor);
    _back->hide();
    connect(_back, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, hence the check.
        if (_onBack)
            _onBack();
    });
    _actions->setContentsMargins(0, 0, 0, 0);
    _actions->setSpacing(4);

    // The title stays centred whatever stands at either side.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(_title, 0, 0, 1, 3, Qt::AlignCenter);
    layout->addWidget(_back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addLayout(_actions, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    // The stretching middle column pushes the arrow and the actions out to the edges.
    layout->setColumnStretch(1, 1);
    _title->installEventFilter(this);
}

void AppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTitle();
}

// A filter sees an event before the title has handled it. The fit is therefore queued, to measure
// the title after the change has taken effect.
bool AppBar::eventFilter(QObject *watched, QEvent *event)
{
    // A new text (a language switch) or a new font (the compact look) is measured again.
    if (watched == _title && (event->type() == QEvent::FontChange || event->type() == QEvent::DynamicPropertyChange
                              || event->type() == QEvent::LanguageChange))
        QMetaObject::invokeMethod(this, &AppBar::fitTitle, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void AppBar::fitTitle()
{
    // As much room at the title's either side as the widest side takes (the back arrow,
    // the actions), so that it is centred on the bar.
    const int side = std::max({40, _back->sizeHint().width(), _actions->sizeHint().width()}) + 8 + 8;
    // With sides no wider than 40, `side` is 40 + 8 + 8 = 56, and a bar 400 wide leaves 400 - 112
    // = 288 for the title.
    const int room = width() - 2 * side;
    // Measured at the usual 20 pixels even while the title is compact. Measuring the smaller font
    // could find that it fits and switch back to a size that does not.
    QFont usual = _title->font();
    usual.setPixelSize(20);
    const bool compact = QFontMetrics(usual).horizontalAdvance(_title->text()) > room;
    Looks::setStyleProperty(_title, "compact", compact);
    // On a very narrow bar the room is negative, which is no valid maximum width.
    _title->setMaximumWidth(std::max(0, room));
}

void AppBar::setBack(std::function<void()> onBack)
{
    _onBack = std::move(onBack);
    _back->show();
}

void AppBar::addAction(QWidget *action)
{
    _actions->addWidget(action);
}
