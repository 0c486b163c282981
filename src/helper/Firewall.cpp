#include "helper/Firewall.h"

#include <cstdio>
#include <memory>

#include <nftables/libnftables.h>

#include <QRegularExpression>

Firewall::Firewall()
    : _context(nft_ctx_new(NFT_CTX_DEFAULT))
{
    nft_ctx_buffer_output(_context);
    nft_ctx_buffer_error(_context);
}

Firewall::~Firewall()
{
    nft_ctx_free(_context);
}

bool Firewall::run(const QString &text, QString *error)
{
    const QByteArray utf8 = text.toUtf8();
    const int code = nft_run_cmd_from_buffer(_context, utf8.constData());
    const QString said = QString::fromUtf8(nft_ctx_get_error_buffer(_context)).trimmed();
    nft_ctx_get_output_buffer(_context); // emptied for the next command
    if (code != 0 && error)
        *error = said.isEmpty() ? QStringLiteral("nftables refused the rules") : said;
    return code == 0;
}

std::optional<QHash<QString, quint64>> Firewall::counters(const char *table)
{
    // Listed as text into a file of its own: the context's memory buffer is a stream not
    // every C library wrapper (a sanitizer's) lets libnftables write, and its JSON output
    // stops at an owned table's flags there.
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::tmpfile(), &std::fclose);
    if (!file)
        return std::nullopt;
    nft_ctx_unbuffer_output(_context);
    nft_ctx_set_output(_context, file.get());
    const QByteArray command = QByteArrayLiteral("list table inet ") + table;
    const int code = nft_run_cmd_from_buffer(_context, command.constData());
    nft_ctx_get_error_buffer(_context);
    nft_ctx_set_output(_context, stdout);
    nft_ctx_buffer_output(_context);
    if (code != 0)
        return std::nullopt;
    QByteArray listed;
    std::rewind(file.get());
    char chunk[4096];
    for (size_t read; (read = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;)
        listed.append(chunk, qsizetype(read));
    // "... counter packets 6 bytes 551 return comment "core-to-server""
    static const QRegularExpression counted(QStringLiteral(R"re(counter packets (\d+) bytes \d+.*comment "([^"]+)")re"));
    QHash<QString, quint64> found;
    for (const QString &line : QString::fromUtf8(listed).split(u'\n')) {
        if (const QRegularExpressionMatch match = counted.match(line); match.hasMatch())
            found.insert(match.captured(2), match.captured(1).toULongLong());
    }
    return found;
}
