#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>

// The core's statistics messages in protobuf wire format, framed for gRPC:
//   QueryStatsRequest  { 1: string pattern; 2: bool reset; }
//   QueryStatsResponse { 1: repeated Stat stat; }   Stat { 1: string name; 2: int64 value; }
// (the same messages in Xray, xray.app.stats.command, and v2ray, v2ray.core.app.stats.command).
class GrpcStats
{
public:
    // A gRPC message frame (uncompressed) carrying a QueryStatsRequest.
    static QByteArray queryRequest(const QString &pattern, bool reset);
    // The counters of a QueryStatsResponse frame, by name; none when the bytes are not one.
    static std::optional<QHash<QString, qint64>> parseResponse(const QByteArray &frame);
};
