#include "ui/screens/ServersScreen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "providers/ServerProvider.h"
#include "providers/VpnProvider.h"
#include "providers/ScreenContext.h"
#include "ui/MyApp.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/ScrollPage.h"
#include "ui/widgets/AppBar.h"
#include "ui/widgets/ServerRow.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/SkeletonServerCard.h"
#include "utils/DetachedTask.h"

namespace {
QLabel *label(const QString &value, VpnText::Role role, const QColor &color = QColor())
{
    return Widgets::text(value, role, color);
}

QLabel *picture(const QString &path, const QColor &color, int size)
{
    return Widgets::icon(path, color, size);
}

} // namespace

ServersScreen::ServersScreen(MyApp &app, std::shared_ptr<ScreenContext> context, QWidget *parent)
    : QWidget(parent)
    , _app(app)
    , _context(std::move(context))
    , _refresh(new IconButton(QStringLiteral("assets/icons/refresh-cw.svg"), VpnColors::textPrimary,
                              QStringLiteral("Обновить список серверов")))
    , _body(new QStackedWidget)
{
    setObjectName(QStringLiteral("ServersScreen"));
    const auto refresh = [this] { DetachedTask::start(_app.serverProvider().refreshServers(), QStringLiteral("refresh")); };
    auto *bar = new AppBar(QStringLiteral("Серверы"));
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    connect(_refresh, &QToolButton::clicked, this, refresh);
    bar->addAction(_refresh);
    // The desktop's pull-to-refresh.
    auto *shortcut = new QShortcut(QKeySequence::Refresh, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, refresh] {
        if (!_app.serverProvider().isLoading())
            refresh();
    });

    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setContentsMargins(20, 16, 20, 16);
    loadingColumn->setSpacing(10);
    for (int i = 0; i < 5; ++i)
        loadingColumn->addWidget(new SkeletonServerCard);
    loadingColumn->addStretch();

    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch();
    emptyColumn->addWidget(picture(QStringLiteral("assets/icons/cloud-off.svg"), VpnColors::textSecondary, 64), 0,
                           Qt::AlignHCenter);
    auto *none = label(QStringLiteral("Нет доступных серверов"), VpnText::titleSection);
    auto *hint = label(QStringLiteral("Попробуйте обновить список"), VpnText::bodySecondary);
    none->setAlignment(Qt::AlignCenter);
    hint->setAlignment(Qt::AlignCenter);
    auto *again = new QPushButton(SvgIcons::qicon(QStringLiteral("assets/icons/refresh-cw.svg"), Qt::white, 18),
                                  QStringLiteral("Обновить"));
    again->setObjectName(QStringLiteral("emptyRefreshButton"));
    connect(again, &QPushButton::clicked, this, refresh);
    emptyColumn->addWidget(none);
    emptyColumn->addWidget(hint);
    emptyColumn->addSpacing(8);
    emptyColumn->addWidget(again, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();

    auto *list = new QWidget;
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(20, 16, 20, 20);
    _rows->setSpacing(10);
    auto *scroll = new ScrollPage(list);

    _body->addWidget(loading);
    _body->addWidget(empty);
    _body->addWidget(scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(_body, 1);

    connect(&_app.serverProvider(), &ServerProvider::changed, this, &ServersScreen::scheduleRedraw);
    connect(&_app.vpnProvider(), &VpnProvider::changed, this, &ServersScreen::scheduleRedraw);
    redraw();
}

ServersScreen::Body ServersScreen::body() const
{
    return Body(_body->currentIndex());
}

void ServersScreen::scheduleRedraw()
{
    // Rows are rebuilt after the event that changed the list: a row's own tap may be it.
    _deferredRedraw.request();
}

void ServersScreen::redraw()
{
    ServerProvider &servers = _app.serverProvider();
    VpnProvider &vpn = _app.vpnProvider();
    _refresh->setEnabled(!servers.isLoading());
    if (servers.isLoading()) {
        _body->setCurrentIndex(int(Body::loading));
        return;
    }
    if (!servers.hasServers()) {
        _body->setCurrentIndex(int(Body::empty));
        return;
    }
    _body->setCurrentIndex(int(Body::list));
    const VpnStatus status = vpn.status();
    const bool busy = status == VpnStatus::connected || status == VpnStatus::connecting;
    const std::optional<ServerModel> current = vpn.currentServer();
    const std::optional<ServerModel> &selected = servers.selectedServer();
    const QList<ServerModel> &list = servers.servers();
    const auto lookOf = [&](const ServerModel &server) {
        if (status == VpnStatus::connected && current && current->id() == server.id())
            return ServerRow::Look::connected;
        return selected && selected->id() == server.id() ? ServerRow::Look::selected : ServerRow::Look::plain;
    };

    // The connection holder speaks every second while connected: rows are rebuilt only
    // when what they show changed, the rest is updated in place.
    QByteArray shown;
    for (const ServerModel &server : list)
        shown += (server.id() + u'\x1f' + server.region() + u'\x1f' + server.flag_emoji().value_or(QString()) + u'\x1f' +
                  server.country_code().value_or(QString()) + u'\x1e')
                     .toUtf8();
    if (shown != _shownServers || _rowWidgets.size() != list.size()) {
        while (QLayoutItem *item = _rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        _rowWidgets.clear();
        for (const ServerModel &server : list) {
            _rowWidgets.append(buildRow(server, lookOf(server)));
            _rows->addWidget(_rowWidgets.last());
        }
        _rows->addStretch();
        _shownServers = shown;
    } else {
        for (qsizetype i = 0; i < list.size(); ++i) {
            const ServerRow::Look look = lookOf(list[i]);
            if (look == _rowWidgets[i]->look())
                continue;
            ServerRow *fresh = buildRow(list[i], look);
            delete _rows->replaceWidget(_rowWidgets[i], fresh);
            delete _rowWidgets[i];
            _rowWidgets[i] = fresh;
        }
    }
    for (ServerRow *row : std::as_const(_rowWidgets))
        applyBusy(row, busy);
}

void ServersScreen::applyBusy(ServerRow *row, bool busy)
{
    if (row->isClickable() == busy)
        row->setClickable(!busy);
    const bool dimmed = busy && row->look() != ServerRow::Look::connected;
    if (dimmed == (row->graphicsEffect() != nullptr))
        return;
    if (dimmed) {
        auto *dim = new QGraphicsOpacityEffect(row);
        dim->setOpacity(0.6);
        row->setGraphicsEffect(dim);
    } else {
        row->setGraphicsEffect(nullptr);
    }
}

ServerRow *ServersScreen::buildRow(const ServerModel &server, ServerRow::Look look)
{
    // A row outlives changes it does not show (latency, favourite): the server is looked
    // up as the list holds it when the row is tapped.
    return new ServerRow(server, look, [this, id = server.id()] {
        ServerProvider &provider = _app.serverProvider();
        for (const ServerModel &listed : provider.servers())
            if (listed.id() == id)
                return provider.selectServer(listed);
    });
}
