/*
 * Picks a text decoder from the Content-Type and applies it to the whole body at once. An empty
 * body gives empty text, which differs from none.
 */
#include "utils/HttpText.h"

#include <QList>
#include <QStringDecoder>

std::optional<QString> HttpText::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    QByteArray charset;
    for (const QByteArray &parameter : contentType.split(';').mid(1)) {
        const QByteArray trimmed = parameter.trimmed();
        // Only the comparison ignores case; 8 is the length of "charset=". If the parameter is
        // repeated, the last one counts.
        if (trimmed.toLower().startsWith("charset="))
            charset = trimmed.mid(8).trimmed().replace('"', "");
    }
    std::optional<QStringDecoder> decoder;
    if (!charset.isEmpty())
        decoder.emplace(charset.constData(), QStringDecoder::Flag::Stateless);
    // UTF-8 is the fallback only when no charset was named: JSON with an unknown charset is read
    // as Latin-1.
    if (!decoder || !decoder->isValid())
        decoder.emplace(charset.isEmpty() && mediaType == "application/json" ? QStringDecoder::Utf8
                                                                             : QStringDecoder::Latin1,
                        QStringDecoder::Flag::Stateless);
    QString text = decoder->decode(body);
    if (decoder->hasError())
        return std::nullopt;
    return text;
}
