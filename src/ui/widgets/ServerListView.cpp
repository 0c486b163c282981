/*
 * Mouse, keyboard and assistive technology all act on a row through chooseRow and
 * toggleFavoriteRow, which check the request and emit the server's id; the view changes nothing in
 * the model itself. The delegate says where a row's card and star lie, and the model's roles
 * supply the texts and marks. For assistive technology, a factory wraps the view in a list
 * interface whose children are row interfaces, made on demand and cached in the view by row
 * number. A row interface knows its row only by that number, so the cache is emptied whenever the
 * model is replaced or its rows are added, removed or reordered.
 */
#include "ui/widgets/ServerListView.h"

#include <QCoreApplication>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include "providers/ServerListModel.h"
#include "ui/widgets/ServerItemDelegate.h"
#include "ui/utils/LatencyText.h"

namespace {
const QString favoriteAction = QStringLiteral("favorite");

// One row of the list to assistive technology.
class ServerRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // Holds a row number, not a model index, so it stands for whatever server is at that row now.
    ServerRowAccessible(ServerListView *view, int row) : _view(view), _row(row) {}

    // Checked before the model is read: the view may be gone, have no model, or have fewer rows
    // than when this interface was made.
    bool isValid() const override { return _view && _view->model() && _row < _view->model()->rowCount(); }
    // A row is painted, not a widget, so there is no object to give. Qt therefore cannot tie this
    // interface's lifetime to one, and the view has to delete it.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _view ? _view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return _view->rowName(_row);
        if (t == QAccessible::Description) {
            // What the row shows besides its name: the address, the star, and why a server
            // does not work when it does not.
            const QModelIndex index = _view->model()->index(_row, 0);
            // The address comes first and the other parts are added only when they apply: a
            // favourite row with no failure reason reads as the host, a comma and "в избранном".
            QStringList parts{index.data(ServerListModel::HostRole).toString()};
            if (index.data(ServerListModel::FavoriteRole).toBool())
                parts << QCoreApplication::translate("ServerListView", "в избранном");
            const QString reason = index.data(ServerListModel::RealDelayReasonRole).toString();
            if (!reason.isEmpty())
                parts << QCoreApplication::translate("ServerListView", "не работает: ") + reason;
            return parts.join(QStringLiteral(", "));
        }
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect answers in viewport coordinates, so the corner is mapped through the
        // viewport, not the view, whose margins would shift it. The gap under the card is left
        // out.
        const QRect area = ServerItemDelegate::cardRect(_view->visualRect(_view->model()->index(_row, 0)));
        return QRect(_view->viewport()->mapToGlobal(area.topLeft()), area.size());
    }

    // Selected and focused are separate things here: selected is the server marked in the model,
    // focused is the view's current row while the view has the keyboard focus.
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex index = _view->model()->index(_row, 0);
        state.selectable = true;
        state.focusable = true;
        state.selected = index.data(ServerListModel::SelectedRole).toBool();
        state.focused = _view->hasFocus() && _view->currentIndex() == index;
        state.disabled = !_view->isClickable();
        const QRect area = _view->visualRect(index);
        // A row scrolled wholly out of the viewport counts as invisible even though the view
        // itself is shown; one that is partly in view does not.
        state.invisible = !_view->isVisible() || !_view->viewport()->rect().intersects(area);
        state.offscreen = state.invisible;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must be to the action base before the pointer becomes void: with two base
        // classes the address may differ, and the caller casts it straight back to that type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        if (_view && _view->hasFavoriteAction())
            names << favoriteAction;
        return names;
    }

    QString localizedActionName(const QString &name) const override
    {
        if (name == favoriteAction) {
            // The label names what the action would do next, so a row already in the favourites
            // offers removal. An invalid row falls back to the wording for adding.
            const bool on = isValid() && _view->model()->index(_row, 0).data(ServerListModel::FavoriteRole).toBool();
            return on ? QCoreApplication::translate("ServerListView", "Удалить из избранного") : QCoreApplication::translate("ServerListView", "Добавить в избранное");
        }
        return QAccessibleActionInterface::localizedActionName(name);
    }

    // What a screen reader says of an action (Qt's AT-SPI bridge gives this and the
    // action's plain name, never the localized name).
    QString localizedActionDescription(const QString &name) const override
    {
        if (name == favoriteAction)
            return localizedActionName(name);
        if (name == pressAction())
            return QCoreApplication::translate("ServerListView", "Выбрать сервер");
        return QAccessibleActionInterface::localizedActionDescription(name);
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == favoriteAction)
            return {QStringLiteral("Ctrl+D")};
        return {QStringLiteral("Return")};
    }

    void doAction(const QString &name) override
    {
        // The call into the view comes last and nothing of this object is used after it: a slot on
        // the emitted signal may change the rows, which deletes this interface.
        if (!isValid())
            return;
        if (name == pressAction())
            _view->chooseRow(_row);
        else if (name == favoriteAction)
            _view->toggleFavoriteRow(_row);
    }

private:
    // Becomes null by itself when the view is destroyed, which isValid relies on.
    QPointer<ServerListView> _view;
    int _row;
};

// The list itself: its rows as children.
class ServerListAccessible : public QAccessibleWidget
{
public:
    explicit ServerListAccessible(ServerListView *view) : QAccessibleWidget(view, QAccessible::List) {}

    ServerListView *view() const { return static_cast<ServerListView *>(widget()); }
    int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index >= 0 && index < childCount() ? view()->rowAccessible(index) : nullptr;
    }
    // Comparing pointers works because rowAccessible returns the same interface for a row until
    // the cache is emptied. The search also creates the interfaces of the rows it passes.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int row = 0; row < childCount(); ++row)
            if (view()->rowAccessible(row) == child)
                return row;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        return index.isValid() ? view()->rowAccessible(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? view()->rowAccessible(current.row()) : nullptr;
    }
};

QAccessibleInterface *createAccessible(const QString &className, QObject *object)
{
    // Returning null leaves other classes to Qt's remaining factories. The class name check is
    // what makes the downcast valid.
    if (className == QLatin1String("ServerListView") && object && object->isWidgetType())
        return new ServerListAccessible(static_cast<ServerListView *>(object));
    return nullptr;
}
} // namespace

ServerListView::ServerListView(ServerItemDelegate *delegate, QWidget *parent)
    : QListView(parent)
    , _delegate(delegate)
{
    // A static local runs its initializer once, so the factory is installed with the first view
    // and not again for later ones.
    static const bool installed = (QAccessible::installFactory(createAccessible), true);
    Q_UNUSED(installed);
    // setItemDelegate does not take ownership, so the view becomes the parent and deletes the
    // delegate. A delegate must therefore not be null or shared between views.
    delegate->setParent(this);
    setItemDelegate(delegate);
    setObjectName(QStringLiteral("serverList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The selected server is a role of the model, drawn by the delegate, so Qt's own selection is
    // off; the current index still moves for the keyboard.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Lets the view use one row's size hint for all, so the delegate must not give rows different
    // heights.
    setUniformItemSizes(true);
    // Without tracking, move events would come only while a button is held, and the cursor could
    // not follow the star.
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
}

ServerListView::~ServerListView()
{
    forgetRowAccessibles();
}

void ServerListView::resizeEvent(QResizeEvent *event)
{
    const int before = viewport()->width();
    QListView::resizeEvent(event);
    // The second test catches rows still laid out for an older width although the viewport's own
    // width did not change in this event.
    if (viewport()->width() != before || (model() && model()->rowCount() > 0
                                          && visualRect(model()->index(0, 0)).width() != viewport()->width())) {
        scheduleDelayedItemsLayout();
        // Runs the layout just scheduled instead of leaving it to the event loop, so visualRect is
        // right as soon as this returns.
        executeDelayedItemsLayout();
    }
}

QSize ServerListView::sizeHint() const
{
    return {360, 400};
}

void ServerListView::setModel(QAbstractItemModel *model)
{
    // Cuts only the connections made below. Left in place, the old model's changes would go on
    // emptying the cache built for the new one.
    for (const QMetaObject::Connection &connection : std::as_const(_modelConnections))
        disconnect(connection);
    _modelConnections.clear();
    forgetRowAccessibles();
    QListView::setModel(model);
    if (!model)
        return;
    const auto forget = [this] { forgetRowAccessibles(); };
    _modelConnections << connect(model, &QAbstractItemModel::modelReset, this, forget)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, forget)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, forget)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, forget)
                      << connect(model, &QAbstractItemModel::rowsMoved, this, forget)
                      << connect(model, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex &from, const QModelIndex &to) {
                                     // Changed data keeps the row numbers, so the interfaces stay
                                     // and only a name change is announced. Rows nobody has asked
                                     // about have no interface and are skipped.
                                     for (int row = from.row(); row <= to.row(); ++row) {
                                         if (!_rowAccessibles.contains(row))
                                             continue;
                                         QAccessibleEvent event(QAccessible::queryAccessibleInterface(this)->child(row),
                                                                QAccessible::NameChanged);
                                         QAccessible::updateAccessibility(&event);
                                     }
                                 });
}

void ServerListView::forgetRowAccessibles()
{
    // Deleting by id also removes the interface from Qt's registry, so pointers handed out earlier
    // must not be used after this.
    for (const QAccessible::Id id : std::as_const(_rowAccessibles))
        QAccessible::deleteAccessibleInterface(id);
    _rowAccessibles.clear();
}

QAccessibleInterface *ServerListView::rowAccessible(int row) const
{
    if (const auto known = _rowAccessibles.constFind(row); known != _rowAccessibles.constEnd())
        return QAccessible::accessibleInterface(*known);
    // Registering hands the interface to Qt, and the view keeps just its id. The const_cast is
    // needed because the row's actions call non-const methods of the view.
    auto *created = new ServerRowAccessible(const_cast<ServerListView *>(this), row);
    _rowAccessibles.insert(row, QAccessible::registerAccessibleInterface(created));
    return created;
}

void ServerListView::setClickable(bool clickable)
{
    if (_clickable == clickable)
        return;
    _clickable = clickable;
    _delegate->setDimmed(!clickable);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

// Needs a model and a row within it. The first case that applies wins: unsupported, known not to
// work, real delay, plain latency, then a dash. With a real delay of 120 and a latency of 40, the
// text is made from 120. An invalid WorksRole means no verdict, not a failure.
QString ServerListView::rowName(int row) const
{
    const QModelIndex index = model()->index(row, 0);
    const QVariant works = index.data(ServerListModel::WorksRole);
    const QVariant realDelay = index.data(ServerListModel::RealDelayRole);
    const QVariant latency = index.data(ServerListModel::LatencyRole);
    QString figure = QStringLiteral("—");
    if (index.data(ServerListModel::UnsupportedRole).toBool())
        figure = QCoreApplication::translate("ServerListView", "Не поддерживается этим ядром");
    else if (works.isValid() && !works.toBool())
        figure = QCoreApplication::translate("ServerListView", "Не работает");
    else if (realDelay.isValid())
        figure = LatencyText::of(realDelay.toInt());
    else if (latency.isValid())
        figure = LatencyText::of(latency.toInt());
    return index.data(ServerListModel::RegionRole).toString() + QStringLiteral(", ") + figure;
}

bool ServerListView::hasFavoriteAction() const
{
    return _delegate->look() == ServerItemDelegate::Look::page;
}

void ServerListView::chooseRow(int row)
{
    // Mouse, keys and accessibility actions all end here, so this one check blocks choosing while
    // the view is not clickable.
    if (!_clickable || !model() || row < 0 || row >= model()->rowCount())
        return;
    emit serverChosen(model()->index(row, 0).data(ServerListModel::IdRole).toString());
}

void ServerListView::toggleFavoriteRow(int row)
{
    // Does not ask for _clickable: a favourite can be toggled while choosing is blocked.
    if (!hasFavoriteAction() || !model() || row < 0 || row >= model()->rowCount())
        return;
    emit favoriteToggled(model()->index(row, 0).data(ServerListModel::IdRole).toString());
}

void ServerListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // Moves the current row even if the click lands in the gap under the card, where nothing is
    // emitted.
    setCurrentIndex(index);
    const QRect row = visualRect(index);
    // The star is tested before the card, so a click on it toggles the favourite without also
    // choosing the server. In the tab look its rectangle is empty and never matches.
    if (_delegate->starRect(row).contains(event->position().toPoint()))
        toggleFavoriteRow(index.row());
    else if (ServerItemDelegate::cardRect(row).contains(event->position().toPoint()))
        chooseRow(index.row());
    event->accept();
}

void ServerListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool overStar = index.isValid() && _delegate->starRect(visualRect(index)).contains(event->position().toPoint());
    // While choosing is blocked, the hand still appears over the star, because that click keeps
    // working.
    viewport()->setCursor(_clickable || overStar ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ServerListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        chooseRow(current.row());
        event->accept();
        return;
    }
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+D goes to the base class, as do the
    // arrows.
    if (current.isValid() && event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
        toggleFavoriteRow(current.row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ServerListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (current.isValid() && hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // The child number equals the row, matching ServerListAccessible::child.
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
}
