/*
 * Presents the provider's servers as a flat Qt list model read by role. It keeps its own copy of
 * the rows, the measured delays and the selected and connected ids; data() answers largely from
 * these, and follow() compares them with the providers on their changed signals to announce what
 * differs. The row copy must be set before takeDelays() runs, because that collects delays for the
 * rows held.
 */
#include "providers/ServerListModel.h"

#include <QDateTime>
#include <QLocale>

#include <limits>

#include "models/PingQuality.h"
#include "providers/ServerProvider.h"
#include "providers/VpnProvider.h"
#include "utils/country_flags.h"

namespace {
// Gives the English name of a two-letter code in either case: "de" becomes "DE" and then
// "Germany". An unknown code yields AnyTerritory, which is turned into an empty string so that its
// generic name is not shown as a country.
QString countryName(const QString &code)
{
    if (code.size() != 2)
        return {};
    const QLocale::Territory territory = QLocale::codeToTerritory(code.toUpper());
    return territory == QLocale::AnyTerritory ? QString() : QLocale::territoryToString(territory);
}

// The server's country code, else the one its flag emoji spells.
QString countryCode(const ServerModel &server)
{
    return server.country_code() ? *server.country_code()
                                 : country_flags::countryCodeFromFlagEmoji(server.flag_emoji()).value_or(QString());
}

// What a row shows of a server, besides selection and connection.
bool sameLook(const ServerModel &a, const ServerModel &b)
{
    // A server field newly shown by data() has to be compared here as well, or follow() would not
    // announce a change in it.
    return a.region() == b.region() && a.ping() == b.ping() && a.is_favorite() == b.is_favorite()
           && a.address() == b.address() && a.flag_emoji() == b.flag_emoji() && a.country_code() == b.country_code();
}
} // namespace

ServerListModel::ServerListModel(ServerProvider &servers, VpnProvider *connection, QObject *parent)
    : QAbstractListModel(parent)
    , _servers(servers)
    , _connection(connection)
    , _rows(servers.servers())
    , _selectedId(servers.selectedServer() ? servers.selectedServer()->id() : QString())
    , _connectedId(connectedNow())
{
    takeDelays();
    connect(&_servers, &ServerProvider::changed, this, &ServerListModel::follow);
    if (_connection)
        connect(_connection, &VpnProvider::changed, this, &ServerListModel::follow);
}

QString ServerListModel::connectedNow() const
{
    if (!_connection || !_connection->isConnected())
        return {};
    const std::optional<ServerModel> current = _connection->currentServer();
    return current ? current->id() : QString();
}

void ServerListModel::takeDelays()
{
    _delays.clear();
    for (const ServerModel &server : _rows)
        if (const std::optional<RealDelay> delay = _servers.realDelay(server.id()))
            _delays.insert(server.id(), *delay);
}

void ServerListModel::follow()
{
    const QList<ServerModel> &fresh = _servers.servers();
    const QString selected = _servers.selectedServer() ? _servers.selectedServer()->id() : QString();
    const QString connected = connectedNow();
    // The same ids in the same order allow updates row by row, which let a view keep its selection
    // and scroll position. Any other difference, such as a, b, c becoming a, c, b, resets the
    // model.
    bool sameServers = fresh.size() == _rows.size();
    for (qsizetype i = 0; sameServers && i < fresh.size(); ++i)
        sameServers = fresh[i].id() == _rows[i].id();
    if (!sameServers) {
        beginResetModel();
        _rows = fresh;
        takeDelays();
        _selectedId = selected;
        _connectedId = connected;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        const QString &id = fresh[i].id();
        const std::optional<RealDelay> delay = _servers.realDelay(id);
        const auto shown = _delays.constFind(id);
        // The right-hand side is reached with a delay only when both sides have one, so shown is
        // not the end iterator where it is dereferenced.
        const bool delayChanged = delay.has_value() != (shown != _delays.constEnd())
            || (delay && (delay->outcome != shown->outcome || delay->milliseconds != shown->milliseconds));
        if (delayChanged) {
            if (delay)
                _delays.insert(id, *delay);
            else
                _delays.remove(id);
        }
        const bool lookChanged = delayChanged || !sameLook(fresh[i], _rows[i]);
        // Each half is true when this row gains or loses the mark: if the selection moves from a
        // to b, rows a and b are announced and c is not.
        const bool markChanged = (id == selected) != (id == _selectedId) || (id == connected) != (id == _connectedId);
        _rows[i] = fresh[i];
        if (lookChanged || markChanged)
            emit dataChanged(index(int(i)), index(int(i)));
    }
    _selectedId = selected;
    _connectedId = connected;
}

// A smaller rank is better, and a real measurement outweighs the ping. A working server measured
// at 80 ms ranks 80 even if its ping is 40; one with neither value gets the maximum less one, and
// one whose measurement failed gets the maximum, so failures come after the unknown.
qint64 ServerListModel::latencyRank(int row) const
{
    const ServerModel &server = _rows.at(row);
    const auto delay = _delays.constFind(server.id());
    if (delay != _delays.constEnd())
        return delay->works() ? delay->milliseconds : std::numeric_limits<qint64>::max();
    return server.ping() ? *server.ping() : std::numeric_limits<qint64>::max() - 1;
}

int ServerListModel::rowCount(const QModelIndex &parent) const
{
    // Qt asks for the children of a valid index too; a nonzero answer there would make each row a
    // parent of the whole list.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    // This also rejects indexes of another model or past the last row, so the at() below stays in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ServerModel &server = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case RegionRole:
        return server.region();
    case Qt::ToolTipRole: {
        const auto delay = _delays.constFind(server.id());
        if (delay == _delays.constEnd())
            return server.region();
        // Whole minutes, rounded down: 59 s counts as just now, 150 s as 2 minutes.
        const qint64 minutes = delay->measuredAt.secsTo(QDateTime::currentDateTime()) / 60;
        const QString age = minutes < 1 ? tr("измерено только что")
                                        : tr("измерено %1 мин назад").arg(minutes);
        // The texts go into one arg() call, so a percent sign and digit in a region or reason is
        // not taken for a placeholder.
        return delay->works() ? QStringLiteral("%1\n%2").arg(server.region(), age)
                              : tr("%1\nНе работает: %2\n%3").arg(server.region(), delay->reason, age);
    }
    case RealDelayRole: {
        const auto delay = _delays.constFind(server.id());
        return delay != _delays.constEnd() && delay->works() ? QVariant(delay->milliseconds) : QVariant();
    }
    case WorksRole: {
        const auto delay = _delays.constFind(server.id());
        // Three answers are possible: an invalid value when not measured, else true or false.
        // RealDelayRole alone cannot tell unmeasured from failed.
        return delay != _delays.constEnd() ? QVariant(delay->works()) : QVariant();
    }
    case UnsupportedRole:
        return !_servers.isSupported(server);
    case RealDelayReasonRole: {
        const auto delay = _delays.constFind(server.id());
        return delay != _delays.constEnd() && !delay->works() ? delay->reason : QString();
    }
    case IdRole:
        return server.id();
    case FlagEmojiRole:
        return server.flag_emoji().value_or(QString());
    case CountryCodeRole:
        return countryCode(server);
    case CountryNameRole:
        return countryName(countryCode(server));
    case HostRole:
        return server.address();
    case LatencyRole:
        return server.ping() ? QVariant(*server.ping()) : QVariant();
    case QualityRole:
        return int(pingQuality(server.ping()));
    case FavoriteRole:
        return server.is_favorite();
    case SelectedRole:
        return server.id() == _selectedId;
    case ConnectedRole:
        return !_connectedId.isEmpty() && server.id() == _connectedId;
    case StoredOrderRole:
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    // The base names stay, so built-in roles such as display remain reachable by name. QML
    // delegates refer to roles by these strings, so renaming one breaks the delegates that use it.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(QHash<int, QByteArray>{{IdRole, "id"},
                  {RegionRole, "region"},
                  {FlagEmojiRole, "flagEmoji"},
                  {CountryCodeRole, "countryCode"},
                  {CountryNameRole, "countryName"},
                  {HostRole, "host"},
                  {LatencyRole, "latency"},
                  {QualityRole, "quality"},
                  {FavoriteRole, "favorite"},
                  {SelectedRole, "selected"},
                  {ConnectedRole, "connected"},
                  {StoredOrderRole, "storedOrder"},
                  {RealDelayRole, "realDelay"},
                  {WorksRole, "works"},
                  {RealDelayReasonRole, "realDelayReason"},
                  {UnsupportedRole, "unsupported"}});
    return names;
}
