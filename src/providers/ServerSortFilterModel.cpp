#include "providers/ServerSortFilterModel.h"

#include "providers/ServerListModel.h"

ServerSortFilterModel::ServerSortFilterModel(ServerSortMode order, QObject *parent)
    : QSortFilterProxyModel(parent)
    , _order(order)
{
    setDynamicSortFilter(true);
    sort(0);
}

void ServerSortFilterModel::setOrder(ServerSortMode order)
{
    if (order == _order)
        return;
    _order = order;
    invalidate();
}

void ServerSortFilterModel::setSearchText(const QString &text)
{
    const QString search = folded(text.trimmed());
    if (search == _search)
        return;
    _search = search;
    invalidateFilter();
}

QString ServerSortFilterModel::folded(const QString &text)
{
    QString result = text.toCaseFolded();
    result.replace(QChar(0x0451), QChar(0x0435)); // ё → е
    return result;
}

bool ServerSortFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int leftRow = left.row();
    const int rightRow = right.row();
    const auto byPing = [&]() -> std::optional<bool> {
        const QVariant a = left.data(ServerListModel::LatencyRole);
        const QVariant b = right.data(ServerListModel::LatencyRole);
        if (a.isValid() != b.isValid())
            return a.isValid();
        if (a.isValid() && a.toInt() != b.toInt())
            return a.toInt() < b.toInt();
        return std::nullopt;
    };
    std::optional<bool> verdict;
    switch (_order) {
    case ServerSortMode::stored:
        break;
    case ServerSortMode::ping:
        verdict = byPing();
        break;
    case ServerSortMode::favorites: {
        const bool a = left.data(ServerListModel::FavoriteRole).toBool();
        const bool b = right.data(ServerListModel::FavoriteRole).toBool();
        verdict = a != b ? std::optional<bool>(a) : byPing();
        break;
    }
    case ServerSortMode::name: {
        const int order = QString::compare(left.data(ServerListModel::RegionRole).toString(),
                                           right.data(ServerListModel::RegionRole).toString(), Qt::CaseSensitive);
        if (order != 0)
            verdict = order < 0;
        break;
    }
    }
    return verdict.value_or(leftRow < rightRow);
}

bool ServerSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (_search.isEmpty())
        return true;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return folded(row.data(ServerListModel::RegionRole).toString()).contains(_search)
           || folded(row.data(ServerListModel::CountryNameRole).toString()).contains(_search);
}
