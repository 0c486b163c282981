/*
 * Speaks just enough HTTP/2 to send one gRPC request and collect the DATA of its reply. call()
 * connects if needed, writes the request in one piece, then alternates between waiting for bytes
 * and readFrames(), which consumes whole frames and says whether the call is pending, done or
 * failed. The buffer, stream number and window count belong to the connection and are reset
 * together by drop(). `_busy` keeps calls from overlapping, since they share `_reply` and
 * `_stream`.
 */
#include "utils/H2cChannel.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QPointer>

#include "utils/SignalWait.h"

namespace {
enum FrameType : quint8 { data = 0, headers = 1, rstStream = 3, settings = 4, ping = 6, goAway = 7, windowUpdate = 8 };
enum Flag : quint8 { ack = 0x1, endStream = 0x1, endHeaders = 0x4, padded = 0x8 };
// No WINDOW_UPDATE is sent for a single stream, so one reply, padding included, has to fit in this
// 1 MiB.
constexpr qint64 streamWindow = 1 << 20;     // announced for every stream
constexpr qint64 connectionWindow = 1 << 24; // the connection's, raised once at the start

// Prepends the nine-byte header: 24-bit length, type, flags and a 31-bit stream number whose top
// bit stays clear. The payload is not split, so it must fit the peer's frame size limit (16384
// bytes by default).
QByteArray frame(quint8 type, quint8 flags, quint32 stream, const QByteArray &payload)
{
    QByteArray out;
    const quint32 length = quint32(payload.size());
    out.append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    out.append(char(type)).append(char(flags));
    out.append(char((stream >> 24) & 0x7f)).append(char(stream >> 16)).append(char(stream >> 8)).append(char(stream));
    return out + payload;
}

QByteArray be32(quint32 value)
{
    QByteArray out;
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
    return out;
}

// An HPACK integer with an N-bit prefix; `first` holds the bits above the prefix.
void putInteger(QByteArray &out, quint8 first, int prefixBits, quint64 value)
{
    // A value below `max` fits in the prefix; otherwise the prefix is filled and the remainder
    // follows in 7-bit groups. Index 31 with a 4-bit prefix gives 0f 10, as 31 - 15 = 16.
    const quint64 max = (1u << prefixBits) - 1;
    if (value < max) {
        out.append(char(first | quint8(value)));
        return;
    }
    out.append(char(first | quint8(max)));
    value -= max;
    while (value >= 0x80) {
        out.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void putString(QByteArray &out, const QByteArray &text)
{
    putInteger(out, 0x00, 7, quint64(text.size())); // not Huffman-coded
    out.append(text);
}

// A literal field without indexing: a static table name (index > 0) or a literal one.
void putField(QByteArray &out, int nameIndex, const QByteArray &name, const QByteArray &value)
{
    putInteger(out, 0x00, 4, quint64(nameIndex));
    if (nameIndex == 0)
        putString(out, name);
    putString(out, value);
}
} // namespace

H2cChannel::H2cChannel(QString host, quint16 port, QObject *parent)
    : QObject(parent)
    , _host(std::move(host))
    , _port(port)
{
    _socket.setProxy(QNetworkProxy::NoProxy); // the system proxy may point at the core itself
}

QByteArray H2cChannel::requestHeaders(const QString &authority, const QString &path)
{
    // The pseudo-headers must come before the ordinary ones. Nothing here enters HPACK's dynamic
    // table, so the block does not depend on earlier calls and is valid on a new connection too.
    QByteArray block;
    block.append(char(0x83)); // :method POST (static table 3)
    block.append(char(0x86)); // :scheme http (static table 6)
    putField(block, 4, {}, path.toUtf8());       // :path
    putField(block, 1, {}, authority.toUtf8());  // :authority
    putField(block, 31, {}, QByteArrayLiteral("application/grpc")); // content-type
    putField(block, 0, QByteArrayLiteral("te"), QByteArrayLiteral("trailers"));
    return block;
}

void H2cChannel::drop()
{
    // `_busy` is not touched: call() clears it itself on its way out.
    _socket.abort();
    _buffer.clear();
    _stream = 0;
    _unacknowledged = 0;
}

H2cChannel::Step H2cChannel::readFrames()
{
    QByteArray answers;
    Step step = Step::pending;
    // Stops once the call is decided; frames after that stay in the buffer for the next call.
    while (_buffer.size() >= 9 && step == Step::pending) {
        const quint32 length = (quint32(quint8(_buffer[0])) << 16) | (quint32(quint8(_buffer[1])) << 8) | quint8(_buffer[2]);
        // The frame is still incomplete: the buffer is left as it is until more bytes arrive.
        if (_buffer.size() < 9 + qsizetype(length))
            break;
        const quint8 type = quint8(_buffer[3]);
        const quint8 flags = quint8(_buffer[4]);
        const quint32 stream = ((quint32(quint8(_buffer[5])) & 0x7f) << 24) | (quint32(quint8(_buffer[6])) << 16)
            | (quint32(quint8(_buffer[7])) << 8) | quint8(_buffer[8]);
        QByteArray payload = _buffer.mid(9, length);
        _buffer.remove(0, 9 + length);
        switch (type) {
        case data:
            // Counted for any stream and with the padding, because flow control charges the whole
            // payload to the connection.
            _unacknowledged += length;
            if (stream == _stream) {
                if (flags & padded) {
                    const int pad = payload.isEmpty() ? 0 : quint8(payload[0]);
                    // Drops the pad length byte and the padding: 10 bytes with a pad length of 3
                    // leave 10 - 1 - 3 = 6.
                    payload = payload.mid(1, payload.size() - 1 - pad);
                }
                _reply += payload;
                if (flags & endStream)
                    step = Step::done;
            }
            break;
        case headers:
            // A gRPC reply normally ends with trailers, a HEADERS frame that carries END_STREAM,
            // not with its last DATA frame.
            if (stream == _stream && (flags & endStream))
                step = Step::done;
            break;
        case rstStream:
            if (stream == _stream)
                step = Step::failed;
            break;
        case settings:
            if (!(flags & ack))
                answers += frame(settings, ack, 0, {});
            break;
        case ping:
            // A PING answer must return the same payload; frames with ACK set are not answered, or
            // the two sides would reply to each other endlessly.
            if (!(flags & ack))
                answers += frame(ping, ack, 0, payload);
            break;
        case goAway:
            step = Step::failed;
            break;
        default: // WINDOW_UPDATE (nothing large is sent), PRIORITY, CONTINUATION of headers nobody decodes
            break;
        }
    }
    // The connection's window: given back in large steps, so that it never runs out.
    if (_unacknowledged > connectionWindow / 2) {
        answers += frame(windowUpdate, 0, 0, be32(quint32(_unacknowledged)));
        _unacknowledged = 0;
    }
    if (!answers.isEmpty())
        _socket.write(answers);
    return step;
}

QCoro::Task<std::optional<QByteArray>> H2cChannel::call(QString path, QByteArray message, std::chrono::milliseconds timeout)
{
    if (_busy)
        co_return std::nullopt;
    _busy = true;
    // The channel may be destroyed while the coroutine is suspended, so `self` is checked after
    // every co_await before a member is touched.
    const QPointer<H2cChannel> self(this);
    // One deadline covers connecting and the reply; each wait gets only the time that is left.
    const QDeadlineTimer deadline(timeout);
    const auto remaining = [&deadline] { return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)); };
    QByteArray out;
    if (_socket.state() != QAbstractSocket::ConnectedState) {
        drop();
        _socket.connectToHost(_host, _port);
        // Connecting passes through several states (host lookup, connecting), so one state change
        // is not enough to go by.
        while (_socket.state() != QAbstractSocket::ConnectedState && _socket.state() != QAbstractSocket::UnconnectedState) {
            const bool changed = co_await SignalWait(&_socket, &QAbstractSocket::stateChanged, remaining());
            if (!self)
                co_return std::nullopt;
            if (!changed)
                break;
        }
        if (_socket.state() != QAbstractSocket::ConnectedState) {
            drop();
            _busy = false;
            co_return std::nullopt;
        }
        _socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QByteArray announce;
        // Each setting is a two-byte identifier followed by a four-byte value.
        announce += QByteArray(1, '\0') + char(0x2) + be32(0);                     // ENABLE_PUSH 0
        announce += QByteArray(1, '\0') + char(0x4) + be32(quint32(streamWindow)); // INITIAL_WINDOW_SIZE
        out += QByteArrayLiteral("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n");
        out += frame(settings, 0, 0, announce);
        // SETTINGS cannot change the connection's window, which starts at 65535, so only the
        // difference is added: 16777216 - 65535 = 16711681.
        out += frame(windowUpdate, 0, 0, be32(quint32(connectionWindow - 65535)));
        _stream = 1;
    } else {
        // A client's streams have odd, rising numbers that are never reused on a connection: 1, 3,
        // 5.
        _stream += 2;
    }
    _reply.clear();
    out += frame(headers, endHeaders, _stream, requestHeaders(QStringLiteral("%1:%2").arg(_host).arg(_port), path));
    out += frame(data, endStream, _stream, message);
    _socket.write(out);

    // Read before the first wait, because readyRead is not emitted again for bytes that have
    // already arrived.
    _buffer += _socket.readAll(); // what came between calls (SETTINGS, PING)
    Step step = readFrames();
    while (step == Step::pending) {
        if (remaining().count() == 0) {
            step = Step::failed;
            break;
        }
        const bool readable = co_await SignalWait(&_socket, &QIODevice::readyRead, remaining());
        if (!self)
            co_return std::nullopt;
        if (!readable || _socket.state() != QAbstractSocket::ConnectedState) {
            step = Step::failed;
            break;
        }
        _buffer += _socket.readAll();
        step = readFrames();
    }
    _busy = false;
    // A call that ended without DATA also gives none, but its stream finished normally, so the
    // connection is kept.
    if (step == Step::failed || _reply.isEmpty()) {
        if (step == Step::failed)
            drop();
        co_return std::nullopt;
    }
    co_return std::move(_reply);
}
