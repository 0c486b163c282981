/*
 * Encodes a statistics query and decodes its answer by hand, without a protobuf library. Both
 * directions rest on the varint helpers, since lengths, field keys and numbers are all varints.
 * Decoding moves a position through the bytes and checks every length against what is left before
 * using it. Anything malformed makes the whole result none, never a partial set of counters.
 */
#include "utils/GrpcStats.h"

namespace {
// Writes seven bits per byte, lowest first, with the top bit set on all but the last: 300 becomes
// ac 02.
void putVarint(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char(value & 0x7f) | char(0x80));
        value >>= 7;
    }
    out.append(char(value));
}

// Reads a varint at `pos`, advancing it; none when the bytes end first or it is too long.
std::optional<quint64> readVarint(const QByteArray &in, qsizetype &pos)
{
    quint64 value = 0;
    // Ten bytes at most (shifts 0 to 63), which is what a 64-bit value can need; a negative int64
    // takes all ten.
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= in.size())
            return std::nullopt;
        const quint8 byte = quint8(in[pos++]);
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

// Skips a field of this wire type; false on bytes that do not form one.
bool skipField(const QByteArray &in, qsizetype &pos, quint64 wireType)
{
    switch (wireType) {
    case 0:
        return readVarint(in, pos).has_value();
    case 1:
        pos += 8;
        return pos <= in.size();
    case 2: {
        const auto length = readVarint(in, pos);
        // Compared before the position moves, so a huge length cannot overflow it.
        if (!length || *length > quint64(in.size() - pos))
            return false;
        pos += qsizetype(*length);
        return true;
    }
    case 5:
        pos += 4;
        return pos <= in.size();
    default:
        return false;
    }
}
} // namespace

QByteArray GrpcStats::queryRequest(const QString &pattern, bool reset)
{
    QByteArray message;
    const QByteArray text = pattern.toUtf8();
    // An empty pattern and a false `reset` are left out: in proto3 a missing field means its
    // default.
    if (!text.isEmpty()) {
        message.append(char(0x0a)); // field 1, length-delimited
        putVarint(message, quint64(text.size()));
        message.append(text);
    }
    if (reset) {
        message.append(char(0x10)); // field 2, varint
        message.append(char(1));
    }
    QByteArray frame;
    frame.append(char(0)); // not compressed
    // The length is big-endian and excludes the five-byte prefix. Pattern "a" with reset gives the
    // message 0a 01 61 10 01, so the frame starts 00 00 00 00 05.
    const quint32 length = quint32(message.size());
    frame.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    return frame + message;
}

std::optional<QHash<QString, qint64>> GrpcStats::parseResponse(const QByteArray &frame)
{
    if (frame.size() < 5 || frame[0] != 0)
        return std::nullopt;
    const quint32 length = (quint32(quint8(frame[1])) << 24) | (quint32(quint8(frame[2])) << 16)
        | (quint32(quint8(frame[3])) << 8) | quint32(quint8(frame[4]));
    if (length != quint32(frame.size() - 5))
        return std::nullopt;
    const QByteArray message = frame.mid(5);
    QHash<QString, qint64> counters;
    qsizetype pos = 0;
    while (pos < message.size()) {
        const auto key = readVarint(message, pos);
        if (!key)
            return std::nullopt;
        // A key is (field number << 3) | wire type, so Stat entries have key 0x0a; other fields
        // are skipped to tolerate additions to the message.
        if ((*key >> 3) != 1 || (*key & 7) != 2) {
            if (!skipField(message, pos, *key & 7))
                return std::nullopt;
            continue;
        }
        const auto statLength = readVarint(message, pos);
        if (!statLength || *statLength > quint64(message.size() - pos))
            return std::nullopt;
        const QByteArray stat = message.mid(pos, qsizetype(*statLength));
        pos += qsizetype(*statLength);
        // These defaults stand when the entry omits a field, as proto3 does for a zero counter.
        QString name;
        qint64 value = 0;
        qsizetype at = 0;
        while (at < stat.size()) {
            const auto field = readVarint(stat, at);
            if (!field)
                return std::nullopt;
            if (*field == 0x0a) {
                const auto nameLength = readVarint(stat, at);
                if (!nameLength || *nameLength > quint64(stat.size() - at))
                    return std::nullopt;
                name = QString::fromUtf8(stat.mid(at, qsizetype(*nameLength)));
                at += qsizetype(*nameLength);
            } else if (*field == 0x10) {
                const auto number = readVarint(stat, at);
                if (!number)
                    return std::nullopt;
                value = qint64(*number);
            } else if (!skipField(stat, at, *field & 7)) {
                return std::nullopt;
            }
        }
        // A name that occurs twice keeps its last value.
        counters.insert(name, value);
    }
    return counters;
}
