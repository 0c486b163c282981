/*
 * Re-sorts and narrows the rows of a server list without touching the source model. Sorting
 * compares the source's records by row number, while filtering reads region and country name
 * through model roles. The search text is folded once when set, and each row's texts are folded
 * the same way as they are tested, so both sides compare alike.
 */
#include "providers/ServerSortFilterModel.h"

#include "providers/ServerListModel.h"

ServerSortFilterModel::ServerSortFilterModel(ServerSortMode order, QObject *parent)
    : QSortFilterProxyModel(parent)
    , _order(order)
{
    // The proxy sorts only once sort() has named a column; column 0 does, since lessThan() looks
    // at rows alone.
    setDynamicSortFilter(true);
    sort(0);
}

void ServerSortFilterModel::setOrder(ServerSortMode order)
{
    if (order == _order)
        return;
    _order = order;
    // The order affects sorting, so the whole mapping is rebuilt; a new search text needs only the
    // filter run again.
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
    // Straight from the records: thousands of rows are compared on every re-sort.
    const auto *model = static_cast<const ServerListModel *>(sourceModel());
    const ServerModel &a = model->server(left.row());
    const ServerModel &b = model->server(right.row());
    // The real delay where measured, else the TCP figure; servers that do not work last.
    const auto byPing = [&]() -> std::optional<bool> {
        const qint64 rankA = model->latencyRank(left.row());
        const qint64 rankB = model->latencyRank(right.row());
        if (rankA != rankB)
            return rankA < rankB;
        return std::nullopt;
    };
    std::optional<bool> verdict;
    switch (_order) {
    case ServerSortMode::stored:
        break;
    case ServerSortMode::ping:
        verdict = byPing();
        break;
    case ServerSortMode::favorites:
        // A differing mark decides alone: a favourite with a worse rank still precedes a
        // non-favourite with a better one. Equal marks fall through to the latency rank.
        verdict = a.is_favorite() != b.is_favorite() ? std::optional<bool>(a.is_favorite()) : byPing();
        break;
    case ServerSortMode::name: {
        const int order = QString::compare(a.region(), b.region(), Qt::CaseSensitive);
        if (order != 0)
            verdict = order < 0;
        break;
    }
    }
    // An empty verdict means a tie, and the source row settles it, so no two different rows
    // compare as equal.
    return verdict.value_or(left.row() < right.row());
}

bool ServerSortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (_search.isEmpty())
        return true;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return folded(row.data(ServerListModel::RegionRole).toString()).contains(_search)
           || folded(row.data(ServerListModel::CountryNameRole).toString()).contains(_search);
}
