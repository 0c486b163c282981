/*
 * Builds a page that stacks three bodies (placeholders, an empty state, the server list) under a
 * bar and two optional messages, and keeps it in step with three providers. The constructor wires
 * everything once; afterwards each provider's changed signal leads to redraw(), which reads the
 * providers afresh and picks the body. User actions go the other way: refresh and sign-out run as
 * detached coroutines, and a chosen row is handed to ServerChoice::pick. The page order of the
 * stack must match the Body enum, since redraw() and body() cast between the two.
 */
#include "ui/screens/ServersScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "providers/ServerListModel.h"
#include "providers/AuthProvider.h"
#include "providers/ServerProvider.h"
#include "ui/widgets/RealDelayBar.h"
#include "providers/VpnProvider.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/Pages.h"
#include "ui/utils/ServerChoice.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/AppBar.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ServerItemDelegate.h"
#include "ui/widgets/ServerListView.h"
#include "ui/widgets/SkeletonServerCard.h"
#include "utils/DetachedTask.h"

namespace {
constexpr auto tx = translatedBy<ServersScreen>;

QLabel *picture(const QString &path, ColorRole color, int size)
{
    return Widgets::icon(path, color, size);
}

} // namespace

ServersScreen::ServersScreen(ServerProvider &servers, VpnProvider &connection, AuthProvider &auth, Pages &pages,
                             QWidget *parent)
    : QWidget(parent)
    , _servers(servers)
    , _vpn(connection)
    , _auth(auth)
    , _pages(pages)
    , _model(new ServerListModel(servers, &connection, this))
    , _refresh(new IconButton(QStringLiteral("assets/icons/refresh-cw.svg"), VpnColors::textPrimary,
                              tx(QT_TR_NOOP("Обновить список серверов"))))
    , _body(new QStackedWidget)
    , _list(new ServerListView(new ServerItemDelegate(ServerItemDelegate::Look::tab)))
{
    setObjectName(QStringLiteral("ServersScreen"));
    // A refresh always shows its outcome: the list, or a notice.
    const auto refresh = [this] {
        // The lambda captures nothing and takes the guarded pointer as a parameter: a coroutine
        // copies its parameters into its own frame, while captures would go away with the lambda
        // object.
        DetachedTask::start([](QPointer<ServersScreen> self) -> QCoro::Task<> {
            const bool refreshed = co_await self->_servers.refreshServers();
            // The screen may be destroyed while the request is awaited, so `self` is tested first.
            // A rejected key gets no notice because _keyNotice already reports it.
            if (self && !refreshed && !self->_auth.isKeyRejected())
                self->_pages.showNotice(tr("Не удалось обновить список серверов"), VpnColors::dangerStrong, std::chrono::seconds(3));
        }(QPointer(this)), QStringLiteral("refresh"));
    };
    auto *bar = new AppBar(tx(QT_TR_NOOP("Серверы")));
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    connect(_refresh, &QToolButton::clicked, this, refresh);
    bar->addAction(_refresh);
    // The desktop's pull-to-refresh.
    auto *shortcut = new QShortcut(QKeySequence::Refresh, this);
    // Limits the key to focus inside this page, so it does nothing while the user is elsewhere in
    // the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, refresh] {
        // The shortcut does not go through the button, so the disabled state set in redraw()
        // cannot hold it back; this test keeps a second refresh from starting during a load.
        if (!_servers.isLoading())
            refresh();
    });

    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setContentsMargins(VpnSpacing::xl, VpnSpacing::lg, VpnSpacing::xl, VpnSpacing::lg);
    loadingColumn->setSpacing(VpnSpacing::sm + 2);
    for (int i = 0; i < 5; ++i)
        loadingColumn->addWidget(new SkeletonServerCard);
    loadingColumn->addStretch();

    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(VpnSpacing::sm);
    emptyColumn->addStretch();
    emptyColumn->addWidget(picture(QStringLiteral("assets/icons/cloud-off.svg"), VpnColors::textSecondary, 64), 0,
                           Qt::AlignHCenter);
    auto *none = Widgets::text(tx(QT_TR_NOOP("Нет доступных серверов")), VpnText::titleSection);
    auto *hint = Widgets::text(tx(QT_TR_NOOP("Попробуйте обновить список")), VpnText::bodySecondary);
    none->setAlignment(Qt::AlignCenter);
    hint->setAlignment(Qt::AlignCenter);
    auto *again = new QPushButton(SvgIcons::qicon(QStringLiteral("assets/icons/refresh-cw.svg"), VpnColors::onPrimary(), 18), QString());
    Looks::text(again, tx(QT_TR_NOOP("Обновить")));
    again->setObjectName(QStringLiteral("emptyRefreshButton"));
    // Has no loading test of its own: redraw() puts the placeholders in place of this page while a
    // load runs.
    connect(again, &QPushButton::clicked, this, refresh);
    emptyColumn->addWidget(none);
    emptyColumn->addWidget(hint);
    emptyColumn->addSpacing(VpnSpacing::sm);
    emptyColumn->addWidget(again, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();

    _list->setModel(_model);
    Looks::accessibleName(_list, tx(QT_TR_NOOP("Серверы")));
    _list->setMargins(VpnSpacing::xl, VpnSpacing::lg, VpnSpacing::xl, VpnSpacing::xl);
    // The row gives only an id. The server is looked up at the moment of choice, and an id the
    // provider does not know is ignored.
    connect(_list, &ServerListView::serverChosen, this, [this](const QString &id) {
        if (const std::optional<ServerModel> server = _servers.server(id))
            ServerChoice::pick(_servers, &_vpn, *server);
    });
    // While connected, a word on what picking a row does.
    _switchHint = Widgets::text(tx(QT_TR_NOOP("Выберите сервер, чтобы переключиться на него")), VpnText::bodySecondary,
                                nullptr, true);
    _switchHint->setObjectName(QStringLiteral("switchHint"));
    _switchHint->setContentsMargins(VpnSpacing::xl, VpnSpacing::md, VpnSpacing::xl, 0);

    // Indices 0, 1 and 2 are Body::loading, Body::empty and Body::list; a page added or moved here
    // needs the same change in the enum.
    _body->addWidget(loading);
    _body->addWidget(empty);
    _body->addWidget(_list);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(new RealDelayBar(_servers));
    layout->addWidget(_switchHint);
    // The key no longer accepted: said above whatever the list shows.
    _keyNotice = new QWidget;
    _keyNotice->setObjectName(QStringLiteral("keyNotice"));
    auto *keyRow = new QVBoxLayout(_keyNotice);
    keyRow->setContentsMargins(VpnSpacing::xl, VpnSpacing::md, VpnSpacing::xl, 0);
    keyRow->addWidget(Widgets::text(tx(QT_TR_NOOP("Ключ доступа больше не действует")), VpnText::labelLarge,
                                    VpnColors::warningText, true));
    auto *signInAgain = new QPushButton;
    signInAgain->setObjectName(QStringLiteral("signInAgainButton"));
    signInAgain->setProperty("kind", QStringLiteral("text"));
    Looks::text(signInAgain, tx(QT_TR_NOOP("Войти с другим ключом")));
    connect(signInAgain, &QPushButton::clicked, this,
            [this] { DetachedTask::start(_auth.logout(), QStringLiteral("sign out")); });
    keyRow->addWidget(signInAgain, 0, Qt::AlignLeft);
    layout->addWidget(_keyNotice);
    layout->addWidget(_body, 1);

    // Connected only after _switchHint and _keyNotice exist, as redraw() uses both without a null
    // test. The signals report later changes, hence the direct call for the first state.
    connect(&_servers, &ServerProvider::changed, this, &ServersScreen::redraw);
    connect(&_vpn, &VpnProvider::changed, this, &ServersScreen::redraw);
    connect(&_auth, &AuthProvider::changed, this, &ServersScreen::redraw);
    redraw();
}

ServersScreen::Body ServersScreen::body() const
{
    return Body(_body->currentIndex());
}

// What holds for every body is set first, then the body is chosen by priority. Loading wins over a
// list already there, so a refresh shows the placeholders even when servers are stored.
void ServersScreen::redraw()
{
    _refresh->setEnabled(!_servers.isLoading());
    // Hidden up front so that both early returns leave it hidden; only the list body can turn it
    // on again, at the end.
    _switchHint->setVisible(false);
    _keyNotice->setVisible(_auth.isKeyRejected());
    // Only while a connect or disconnect runs do rows not react (whatever the body shows).
    _list->setClickable(!_vpn.isActionInProgress());
    if (_servers.isLoading()) {
        _body->setCurrentIndex(int(Body::loading));
        return;
    }
    if (!_servers.hasServers()) {
        _body->setCurrentIndex(int(Body::empty));
        return;
    }
    _body->setCurrentIndex(int(Body::list));
    _switchHint->setVisible(_vpn.status() == VpnStatus::connected);
}
