#pragma once

#include <QDBusConnection>
#include <QString>

// Asks polkit whether the sender of a call may take the helper's action, with the sender's
// bus name as the subject (the race-free form: polkit itself resolves it to a process and
// a user). Waits for the answer, which may come after the user has typed a password.
class Authority
{
public:
    static constexpr const char *action = "org.vexlora.helper.protect";

    explicit Authority(QDBusConnection bus) : _bus(std::move(bus)) {}

    // True when authorised. Otherwise false with `error` set: the D-Bus error name in
    // `errorName` ("…NotAuthorized" for a refusal, "…Failed" when polkit did not answer).
    bool check(const QString &sender, QString *errorName, QString *error);

private:
    QDBusConnection _bus;
};
