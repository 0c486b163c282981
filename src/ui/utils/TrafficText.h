#pragma once

#include <QString>

// An amount of traffic as the service words it ("1.2 GB", "0 B") in the interface's
// language: "1.2 ГБ" in Russian. Anything else is shown as it came.
class TrafficText
{
public:
    static QString of(const QString &amount);
};
