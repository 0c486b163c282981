#include "helper/Firewall.h"

#include <nftables/libnftables.h>

#include "utils/Json.h"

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

bool Firewall::hasTable(const char *table)
{
    const QByteArray command = QByteArrayLiteral("list table inet ") + table;
    const int code = nft_run_cmd_from_buffer(_context, command.constData());
    nft_ctx_get_output_buffer(_context);
    nft_ctx_get_error_buffer(_context);
    return code == 0;
}

std::optional<QHash<QString, quint64>> Firewall::counters(const char *table)
{
    const unsigned int flags = nft_ctx_output_get_flags(_context);
    nft_ctx_output_set_flags(_context, flags | NFT_CTX_OUTPUT_JSON);
    const QByteArray command = QByteArrayLiteral("list table inet ") + table;
    const int code = nft_run_cmd_from_buffer(_context, command.constData());
    const std::string listed = nft_ctx_get_output_buffer(_context);
    nft_ctx_get_error_buffer(_context);
    nft_ctx_output_set_flags(_context, flags);
    if (code != 0)
        return std::nullopt;
    const Json document = Json::parse(listed, nullptr, false);
    if (!document.is_object() || !document.contains("nftables"))
        return std::nullopt;
    QHash<QString, quint64> found;
    for (const Json &entry : document["nftables"]) {
        const auto rule = entry.find("rule");
        if (rule == entry.end() || !rule->contains("comment"))
            continue;
        for (const Json &statement : rule->value("expr", Json::array())) {
            if (const auto count = statement.find("counter"); count != statement.end() && count->is_object())
                found.insert(QString::fromStdString(rule->value("comment", std::string())), count->value("packets", quint64(0)));
        }
    }
    return found;
}
