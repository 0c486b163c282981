#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include "ui/widgets/ServerRow.h"
#include "utils/DeferredCall.h"

class IconButton;
class MyApp;
class QStackedWidget;
class QVBoxLayout;
class ScreenContext;
class ServerModel;

// The servers tab: the list in stored order, which server is selected and which is
// connected; placeholders while loading, an empty state, refresh from the subscription
// (the bar's button, F5). While a connection is up or being set up the rows are dimmed
// (the connected one excepted) and ignore taps.
class ServersScreen : public QWidget
{
    Q_OBJECT

public:
    ServersScreen(MyApp &app, std::shared_ptr<ScreenContext> context, QWidget *parent = nullptr);

    enum class Body { loading, empty, list };
    Body body() const;
    IconButton *refreshButton() const { return _refresh; }
    void redraw();

private:
    void scheduleRedraw();
    ServerRow *buildRow(const ServerModel &server, ServerRow::Look look);
    // Rows of other servers are dimmed and no row takes taps while a connection is up or
    // being set up.
    static void applyBusy(ServerRow *row, bool busy);

    MyApp &_app;
    std::shared_ptr<ScreenContext> _context;
    IconButton *_refresh;
    QStackedWidget *_body;
    QVBoxLayout *_rows;
    DeferredCall _deferredRedraw{this, [this] { redraw(); }};
    QByteArray _shownServers; // what the rows show of each server, to tell a new list
    QList<ServerRow *> _rowWidgets;
};
