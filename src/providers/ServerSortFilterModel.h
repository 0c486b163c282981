#pragma once

#include <QSortFilterProxyModel>

#include "models/ServerSortMode.h"

// One ordering of a ServerListModel (its only source), narrowed by a search text:
// - stored: the subscription's order;
// - ping: servers with a latency by latency, then the others;
// - favorites: favourites first, each group as by ping;
// - name: by region, compared by UTF-16 code unit (so "Zeta" comes before "alpha").
// Ties keep the stored order. The search matches the region or the country's name,
// ignoring case, with "ё" taken as "е".
class ServerSortFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ServerSortFilterModel(ServerSortMode order = ServerSortMode::stored, QObject *parent = nullptr);

    ServerSortMode order() const { return _order; }
    void setOrder(ServerSortMode order);
    QString searchText() const { return _search; }
    void setSearchText(const QString &text);

    // The text as the search compares it.
    static QString folded(const QString &text);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    ServerSortMode _order;
    QString _search; // folded
};
