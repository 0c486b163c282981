#pragma once

#include <chrono>

#include <QString>

// How the window writes a connection's duration: whole hours (two digits at least),
// minutes and seconds, "01:02:05", "100:00:00". Home and the status tab both use it.
namespace DurationText {
QString clock(std::chrono::milliseconds duration);
}
