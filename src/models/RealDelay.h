#pragma once

#include <QDateTime>
#include <QString>

// What a measurement through the core found for one server: the time of a warm request
// through its tunnel, or why the tunnel did not carry one.
struct RealDelay
{
    enum class Outcome {
        works,       // `milliseconds` holds the figure
        coreRefused, // the core would not take the server's configuration
        noAnswer,    // nothing came back within the deadline
        tunnelError, // the tunnel answered with an error
    };

    Outcome outcome = Outcome::noAnswer;
    int milliseconds = 0;
    QString reason; // for a failure: what went wrong, in the user's words
    QDateTime measuredAt;

    bool works() const { return outcome == Outcome::works; }
};
