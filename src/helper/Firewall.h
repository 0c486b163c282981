#pragma once

#include <optional>

#include <QHash>
#include <QString>

struct nft_ctx;

// nftables in process (libnftables), through one context kept for the helper's life: the
// tables it makes with `flags owner` belong to that context's netlink socket, and the
// kernel removes them the moment the helper ends, however it ends.
class Firewall
{
public:
    Firewall();
    ~Firewall();
    Firewall(const Firewall &) = delete;
    Firewall &operator=(const Firewall &) = delete;

    // Runs one transaction of the helper's own text. False with `error` set when the kernel
    // refused it (nothing of it applied).
    bool run(const QString &text, QString *error);
    // The packets counted by the rules of `table` that carry a comment, by comment (one
    // listing of the table); none when it cannot be listed.
    std::optional<QHash<QString, quint64>> counters(const char *table);

private:
    nft_ctx *_context = nullptr;
};
