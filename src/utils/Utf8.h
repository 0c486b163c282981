#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// UTF-8 bytes to text, keeping a leading U+FEFF. Qt's own decoding drops it as a byte
// order mark, which loses a character that was written (or percent-escaped) on purpose.
namespace Utf8 {
inline QString toText(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}
} // namespace Utf8
