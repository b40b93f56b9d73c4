#pragma once

#include <QDate>
#include <QtGlobal>

// Reading dates and times out of the text an engine hands back, for the ways that read the
// engine's own library (libpq, SQLite's C API). One reading; what differs is how strict it is.
namespace platform::db::clock_text {

// The number written by the `n` decimal digits at p; -1 when one of them is not a digit. Inline:
// a date read from a row takes it five times.
inline int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Whose text a time of day is.
enum class TimeText {
    // The server's own output, "hh:mm:ss[.ffffff]": the fraction is read as far as it has digits
    // and anything after the seconds that is not a fraction is left alone (a zone, say).
    Server,
    // Whatever a text column holds: "hh:mm", "hh:mm:ss" or "hh:mm:ss.f...", nothing else after
    // it, minutes and seconds below 60.
    Stored,
};

// The time of day at p (n bytes) in milliseconds, from the first three digits of the fraction;
// -1 when it is none (an hour past 23 included: 24:00:00 is a time and not a moment of a day).
int timeOfDay(const char *p, qsizetype n, TimeText text);

// The moment of the date y-mo-d (any part -1: none) at the time of day at `time` (`length`
// bytes; midnight when `time` is null): false, and nothing written, when either is none.
bool moment(int y, int mo, int d, const char *time, qsizetype length, TimeText text, QDate *date, int *ms);

} // namespace platform::db::clock_text
