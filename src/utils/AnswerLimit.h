#pragma once

#include <QtGlobal>

class QNetworkReply;

// A cap on the size of an answer from outside (the subscription, the update check, the IP
// and location lookups, the connectivity check): past it the transfer is aborted, as soon as
// the declared length or the bytes received say so, so that no answer can fill the memory.
class AnswerLimit
{
public:
    static constexpr qint64 subscription = 32LL * 1024 * 1024;
    static constexpr qint64 small = 64LL * 1024;

    // Watches `reply` from now on; `*exceeded` turns true when it was aborted for its size.
    // `exceeded` must outlive the reply's transfer.
    static void watch(QNetworkReply *reply, qint64 maxBytes, bool *exceeded);
};
