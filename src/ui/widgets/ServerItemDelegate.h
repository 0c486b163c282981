#pragma once

#include <QStyledItemDelegate>

// Draws a row of a ServerListModel as a card, in one of two looks:
// - tab: the servers tab's row: a status badge, the round flag, the region cut with an
//   ellipsis, and a trailing mark for the selected (dot) or connected (check) server;
//   while the connection is busy, every row but the connected one is dimmed;
// - page: the server list page's row: a server icon, flag and region over the address
//   and the latency in its colour, the favourite star and a check on the selected one.
// Rows are separated by a gap under each card; the view's focus shows as a ring.
class ServerItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Look { tab, page };

    explicit ServerItemDelegate(Look look, QObject *parent = nullptr);

    Look look() const { return _look; }
    void setDimmed(bool dimmed) { _dimmed = dimmed; }
    bool isDimmed() const { return _dimmed; }

    // Where the favourite star of the row drawn in `rowRect` is; empty in the tab look.
    QRect starRect(const QRect &rowRect) const;
    // The card of a row, without the gap under it.
    static QRect cardRect(const QRect &rowRect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintTabRow(QPainter &painter, QRect area, const QModelIndex &index) const;
    void paintPageRow(QPainter &painter, QRect area, const QRect &rowRect, const QModelIndex &index) const;

    Look _look;
    bool _dimmed = false;
};
