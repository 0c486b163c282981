#pragma once

#include <memory>

#include <QWidget>

#include "models/ServerSortMode.h"
#include "utils/DeferredCall.h"

class IconButton;
class MyApp;
class ProgressRing;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ScreenContext;

// The page the home screen opens to choose a server: three orders (favourites first,
// by latency, by name; favourites each time it opens), favourite stars, a latency
// re-measure, and it closes as soon as a server is picked.
class ServerListScreen : public QWidget
{
    Q_OBJECT

public:
    explicit ServerListScreen(MyApp &app, QWidget *parent = nullptr);

    ServerSortMode sortMode() const { return _sortMode; }
    void setSortMode(ServerSortMode mode);
    // The regions of the rows, top to bottom (for tests and the accessibility tree).
    QStringList rowRegions() const;
    QToolButton *sortButton() const { return _sortButton; }
    void redraw();

private:
    QWidget *buildRow(const class ServerModel &server, bool selected);

    MyApp &_app;
    std::shared_ptr<ScreenContext> _context;
    ServerSortMode _sortMode = ServerSortMode::favorites;
    IconButton *_pingButton;
    ProgressRing *_pingSpinner;
    QToolButton *_sortButton;
    QStackedWidget *_body;
    QVBoxLayout *_rows;
    bool _entered = false;
    DeferredCall _deferredRedraw{this, [this] { redraw(); }};
};
