#include "ui/widgets/AppBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"

AppBar::AppBar(Text title, QWidget *parent)
    : QWidget(parent)
    , _title(new QLabel)
    , _back(new QToolButton)
    , _actions(new QHBoxLayout)
{
    setProperty("appBar", true);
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
        if (_onBack)
            _onBack();
    });
    _actions->setContentsMargins(0, 0, 0, 0);
    _actions->setSpacing(4);

    // The title stays centred whatever stands at either side.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(_title, 0, 0, 1, 3);
    layout->addWidget(_back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addLayout(_actions, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    layout->setColumnStretch(1, 1);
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
