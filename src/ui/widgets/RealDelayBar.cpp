/*
 * Shows one button that starts or stops a check of the servers, with the progress beside it. The
 * running state lives in the service and not here: act() and redraw() ask the holder for the
 * service each time. A click sets no text itself; redraw() does that, on the service's progress,
 * on the holder's changes and through Looks::follow.
 */
#include "ui/widgets/RealDelayBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "providers/ServerProvider.h"
#include "services/RealDelayService.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "utils/DetachedTask.h"

RealDelayBar::RealDelayBar(ServerProvider &servers, QWidget *parent)
    : QWidget(parent)
    , _servers(servers)
    , _button(new QPushButton)
    , _progress(new QLabel)
{
    setObjectName(QStringLiteral("realDelayBar"));
    _button->setObjectName(QStringLiteral("checkServersButton"));
    _button->setProperty("kind", QStringLiteral("text"));
    _button->setCursor(Qt::PointingHandCursor);
    _progress->setObjectName(QStringLiteral("checkServersProgress"));
    _progress->setTextFormat(Qt::PlainText);
    VpnText::apply(_progress, VpnText::bodySecondary);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(VpnSpacing::xl, VpnSpacing::sm, VpnSpacing::xl, 0);
    row->addWidget(_progress, 1);
    row->addWidget(_button);
    connect(_button, &QPushButton::clicked, this, &RealDelayBar::act);
    // The service may be null; this connection is then left out and redraw() hides the bar.
    if (RealDelayService *service = _servers.realDelayService())
        connect(service, &RealDelayService::progressChanged, this, &RealDelayBar::redraw);
    connect(&_servers, &ServerProvider::changed, this, &RealDelayBar::redraw);
    Looks::follow(this, [this] { redraw(); }); // its texts in the current language
}

QString RealDelayBar::progressText() const
{
    return _progress->text();
}

void RealDelayBar::act()
{
    RealDelayService *service = _servers.realDelayService();
    if (!service)
        return;
    // The same button does both, by what the service says now and not by the label last drawn.
    if (service->isRunning())
        service->cancel();
    else
        DetachedTask::start(_servers.measureRealDelays(), QStringLiteral("Failed to check the servers"));
}

void RealDelayBar::redraw()
{
    RealDelayService *service = _servers.realDelayService();
    // Comes before the return, so that a missing service hides the bar; it is hidden too while
    // there are no servers.
    setVisible(service && _servers.hasServers());
    if (!service)
        return;
    // Read once, so that the button and the progress text agree within one redraw.
    const bool running = service->isRunning();
    _button->setText(running ? tr("Остановить") : tr("Проверить серверы"));
    _button->setAccessibleDescription(running ? tr("Остановить проверку серверов")
                                              : tr("Проверить, какие серверы работают и как быстро"));
    // After a measurement the core could not run, that is said (the servers keep what
    // they had: it is not their doing).
    _progress->setText(running ? tr("Проверено %1 из %2").arg(service->done()).arg(service->total())
                               : service->coreFailure());
    _progress->setAccessibleName(_progress->text());
}
