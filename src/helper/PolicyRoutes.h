#pragma once

#include <optional>

#include <QString>

struct nl_sock;

// The helper's policy-routing rule and table, through rtnetlink in process (libnl): packets
// with the divert mark are looked up in a table of its own that delivers everything
// locally, IPv4 and IPv6, so that the transparent inbound receives them. The mark and the
// table number are chosen so that no rule present before uses either. Only what it added
// is ever removed.
class PolicyRoutes
{
public:
    struct Numbers
    {
        quint32 divertMark = 0;
        quint32 coreMark = 0;
        quint32 ownMark = 0; // the client's own checks, told in the output chain, let out after it
        quint32 table = 0;
    };

    PolicyRoutes();
    ~PolicyRoutes();
    PolicyRoutes(const PolicyRoutes &) = delete;
    PolicyRoutes &operator=(const PolicyRoutes &) = delete;

    // Numbers no rule of the system uses; none when the rules cannot be read.
    std::optional<Numbers> chooseNumbers(QString *error);
    // Adds the rule and the local route for both families. False with `error` set (and
    // whatever was added removed) when it cannot.
    bool add(const Numbers &numbers, QString *error);
    // Removes what add() added; nothing when nothing was.
    void remove();
    bool isAdded() const { return _added.has_value(); }

private:
    bool connected(QString *error);

    nl_sock *_socket = nullptr;
    std::optional<Numbers> _added;
};
