/*
 * Reads and writes the user record as JSON, with its own parser for the expiry date. fromJson
 * takes each member with a default and passes the expiry text to parseDateTime, which walks it
 * once from left to right with a Scanner. Optional parts are tried and, if they do not fit, the
 * position is put back, so leftover text is caught by the check that the end was reached. toJson
 * writes the date in a form that the same parser accepts.
 */
#include "models/UserModel.h"

#include <string_view>

#include <QStringView>

#include "utils/FormatError.h"
#include "utils/JsonFields.h"
#include "utils/SecretText.h"

namespace {
// A small scanner over an ISO 8601 text (no regular expression: the form is fixed, and
// the first user record is read on the way to the first window).
class Scanner
{
public:
    explicit Scanner(QStringView text) : _text(text) {}

    // Exactly `count` ASCII digits, or -1 (and nothing read).
    int digits(int count)
    {
        // Checked before the loop, so the indexing below cannot run past the end of the text.
        if (_pos + count > _text.size())
            return -1;
        int value = 0;
        for (qsizetype i = _pos; i < _pos + count; ++i) {
            const char16_t c = _text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        // The position moves only after all digits have passed, which is what lets a failed call
        // leave the scanner where it was.
        _pos += count;
        return value;
    }
    // The next character when it is one of `choices`, else none (and nothing read).
    char16_t take(std::u16string_view choices)
    {
        if (_pos < _text.size() && choices.find(_text[_pos].unicode()) != std::u16string_view::npos)
            return _text[_pos++].unicode();
        // Zero converts to false, so callers can use the result directly as a condition.
        return 0;
    }
    // Up to `most` ASCII digits, scaled to milliseconds; -1 when there is none.
    int fraction(int most)
    {
        int milliseconds = 0;
        int read = 0;
        while (read < most && _pos < _text.size() && _text[_pos] >= u'0' && _text[_pos] <= u'9') {
            // Digits after the third are consumed but dropped, so the value is truncated, not
            // rounded: "123987" gives 123. Digits beyond `most` stay unread.
            if (read < 3)
                milliseconds = milliseconds * 10 + (_text[_pos].unicode() - u'0');
            ++read;
            ++_pos;
        }
        if (read == 0)
            return -1;
        // Pads short fractions: "5" is read as 5 and becomes 500, "25" becomes 250.
        for (int i = read; i < 3; ++i)
            milliseconds *= 10;
        return milliseconds;
    }
    void skipSpaces()
    {
        while (take(u" \t\n\v\f\r"))
            ;
    }
    qsizetype position() const { return _pos; }
    // Expects a value obtained earlier from position(); it is not range-checked.
    void rewind(qsizetype position) { _pos = position; }
    bool atEnd() const { return _pos == _text.size(); }

private:
    QStringView _text;
    qsizetype _pos = 0;
};
} // namespace

// YYYY-MM-DD, then optionally [Tt ]HH:MM[:SS[(.|,)fraction]], spaces, and Z or ±HH[:]MM.
QDateTime UserModel::parseDateTime(const QString &text)
{
    Scanner in(text);
    const int year = in.digits(4);
    // Each step runs only if the one before it succeeded, and a failure travels on as -1, so
    // testing `day` alone covers the whole date.
    const bool dashed1 = year >= 0 && in.take(u"-");
    const int month = dashed1 ? in.digits(2) : -1;
    const bool dashed2 = month >= 0 && in.take(u"-");
    const int day = dashed2 ? in.digits(2) : -1;
    if (day < 0)
        return {};
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    if (const qsizetype before = in.position(); in.take(u"Tt ")) {
        hour = in.digits(2);
        minute = hour >= 0 && in.take(u":") ? in.digits(2) : -1;
        if (minute < 0) {
            // Not a time: the separator was a space before the zone.
            in.rewind(before);
            // `hour` may be -1 or a half-read value here, so both go back to midnight. "2024-05-01
            // +03:00" takes this way: the space is restored, skipped below, and the zone is read.
            // After a "T" the restored letter fails the end check instead.
            hour = minute = 0;
        } else if (const qsizetype beforeSeconds = in.position(); in.take(u":")) {
            second = in.digits(2);
            if (second < 0) {
                // The restored colon matches nothing that follows, so "10:20:" is rejected in the
                // end rather than read as 10:20. A "." or "," without digits is handled the same
                // way below.
                in.rewind(beforeSeconds);
                second = 0;
            } else if (const qsizetype beforeFraction = in.position(); in.take(u".,")) {
                millisecond = in.fraction(9);
                if (millisecond < 0) {
                    in.rewind(beforeFraction);
                    millisecond = 0;
                }
            }
        }
    }
    in.skipSpaces();
    // Digits alone do not make a date: 30 February or hour 25 gets this far, and isValid() turns
    // it down in each branch below.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    if (in.take(u"Zz")) {
        if (!in.atEnd() || !date.isValid() || !time.isValid())
            return {};
        return QDateTime(date, time, Qt::UTC);
    }
    if (const char16_t sign = in.take(u"+-")) {
        const int hours = in.digits(2);
        // The result is ignored because the colon is optional: "+0530" and "+05:30" read alike.
        // The minutes are not optional, so "+05" fails.
        in.take(u":");
        const int minutes = hours >= 0 ? in.digits(2) : -1;
        if (minutes < 0 || !in.atEnd() || !date.isValid() || !time.isValid() || hours > 23 || minutes > 59)
            return {};
        // Seconds east of UTC: "-03:30" gives -(10800 + 1800) = -12600, so 10:00 at that offset
        // becomes 13:30 UTC.
        const int offset = (sign == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
        return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
    }
    if (!in.atEnd() || !date.isValid() || !time.isValid())
        return {};
    // No zone was given, so the fields are taken as local time and the instant depends on the
    // machine's time zone.
    return QDateTime(date, time);
}

QString UserModel::formatDateTime(const QDateTime &value)
{
    // Only UTC gets a suffix. parseDateTime returns either UTC or local values, so both come back
    // in the same kind when read again; a value with another offset would lose it here.
    const QString text = value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return value.timeSpec() == Qt::UTC ? text + u'Z' : text;
}

UserModel UserModel::fromJson(const Json &object)
{
    JsonFields::requireObject(object, "a user");
    Fields f;
    f.shortUuid = JsonFields::string(object, "shortUuid", {});
    f.daysLeft = JsonFields::integer(object, "daysLeft", 0);
    // These fallbacks replace the initialisers in Fields, so a default changed in one place must
    // be changed in the other too.
    f.trafficUsed = JsonFields::string(object, "trafficUsed", QStringLiteral("0 B"));
    f.trafficLimit = JsonFields::string(object, "trafficLimit", QStringLiteral("Unlimited"));
    f.lifetimeTrafficUsed = JsonFields::string(object, "lifetimeTrafficUsed", QStringLiteral("0 B"));
    f.lifetimeTrafficUsedBytes = JsonFields::string(object, "lifetimeTrafficUsedBytes", QStringLiteral("0"));
    f.trafficLimitBytes = JsonFields::string(object, "trafficLimitBytes", QStringLiteral("0"));
    f.trafficUsedBytes = JsonFields::string(object, "trafficUsedBytes", QStringLiteral("0"));
    f.username = JsonFields::string(object, "username", {});
    if (const auto expiresAt = JsonFields::optionalString(object, "expiresAt")) {
        f.expiresAt = parseDateTime(*expiresAt);
        // A text that is present but unreadable is an error; it does not fall back to the current
        // time.
        if (!f.expiresAt.isValid())
            throw FormatError(QStringLiteral("\"expiresAt\" is not a valid date: ") + *expiresAt);
    } else {
        // Two reads of the same JSON without an expiry can therefore compare unequal, and toJson
        // writes this moment out like a real date.
        f.expiresAt = QDateTime::currentDateTime();
    }
    f.isActive = JsonFields::boolean(object, "isActive", false);
    f.userStatus = JsonFields::string(object, "userStatus", QStringLiteral("UNKNOWN"));
    f.trafficLimitStrategy = JsonFields::string(object, "trafficLimitStrategy", QStringLiteral("MONTHLY"));
    return UserModel(std::move(f));
}

Json UserModel::toJson() const
{
    Json object = Json::object();
    object["shortUuid"] = JsonFields::toStd(d.shortUuid);
    object["daysLeft"] = d.daysLeft;
    object["trafficUsed"] = JsonFields::toStd(d.trafficUsed);
    object["trafficLimit"] = JsonFields::toStd(d.trafficLimit);
    object["lifetimeTrafficUsed"] = JsonFields::toStd(d.lifetimeTrafficUsed);
    object["lifetimeTrafficUsedBytes"] = JsonFields::toStd(d.lifetimeTrafficUsedBytes);
    object["trafficLimitBytes"] = JsonFields::toStd(d.trafficLimitBytes);
    object["trafficUsedBytes"] = JsonFields::toStd(d.trafficUsedBytes);
    object["username"] = JsonFields::toStd(d.username);
    object["expiresAt"] = JsonFields::toStd(formatDateTime(d.expiresAt));
    object["isActive"] = d.isActive;
    object["userStatus"] = JsonFields::toStd(d.userStatus);
    object["trafficLimitStrategy"] = JsonFields::toStd(d.trafficLimitStrategy);
    return object;
}

QString UserModel::toString() const
{
    // The identifier appears only in the form SecretText::mask returns.
    return QStringLiteral("UserModel(shortUuid: ") + SecretText::mask(d.shortUuid) + QStringLiteral(", username: ") + d.username
        + QStringLiteral(", daysLeft: ") + QString::number(d.daysLeft) + QStringLiteral(", status: ") + d.userStatus
        + QStringLiteral(", isActive: ") + (d.isActive ? QStringLiteral("true") : QStringLiteral("false")) + u')';
}

// The expiry dates compare as instants, so a UTC and a local value for the same moment are equal.
bool UserModel::operator==(const UserModel &o) const
{
    return d.shortUuid == o.d.shortUuid && d.daysLeft == o.d.daysLeft && d.trafficUsed == o.d.trafficUsed
        && d.trafficLimit == o.d.trafficLimit && d.lifetimeTrafficUsed == o.d.lifetimeTrafficUsed
        && d.lifetimeTrafficUsedBytes == o.d.lifetimeTrafficUsedBytes && d.trafficLimitBytes == o.d.trafficLimitBytes
        && d.trafficUsedBytes == o.d.trafficUsedBytes && d.username == o.d.username && d.expiresAt == o.d.expiresAt
        && d.isActive == o.d.isActive && d.userStatus == o.d.userStatus
        && d.trafficLimitStrategy == o.d.trafficLimitStrategy;
}

// Covers the same fields as operator==, split over two calls; the first result seeds the second,
// so both halves count. Add a new field to both functions.
size_t qHash(const UserModel &u, size_t seed) noexcept
{
    seed = qHashMulti(seed, u.shortUuid(), u.daysLeft(), u.trafficUsed(), u.trafficLimit(), u.lifetimeTrafficUsed(),
                      u.lifetimeTrafficUsedBytes(), u.trafficLimitBytes());
    return qHashMulti(seed, u.trafficUsedBytes(), u.username(), u.expiresAt(), u.isActive(), u.userStatus(),
                      u.trafficLimitStrategy());
}
