#pragma once
#include <QDateTime>

#include <optional>

namespace quedral {

// Date/time values are doubles counting days since 30 December 1899 (local time),
// the fraction being the time of day; one second is 1/86400.
//
// A value is a local wall-clock reading, as the meter's clock and the files carry it. Where the
// local clock changes, a reading the change repeats (the autumn hour) means its first
// occurrence, i.e. summer time, as a clock that has not been put back yet shows it; a reading
// the change skips (the spring hour) is taken at the offset in force before the change, as a
// clock that has not been put forward yet shows it.
constexpr double kSecondInDays = 1.0 / 86400.0;

double toDays(const QDateTime& t);
// The same from a date and a time of day (no time zone work: cheap in bulk).
double toDays(const QDate& d, const QTime& t);
// An invalid QDateTime for a value no date can have (NaN, infinite, beyond 100 million days).
// Every other value gives a real time: local time, or a fixed UTC offset for a reading the
// local clock skips (see above).
QDateTime fromDays(double days);

// How often the local clock shows a date and time: once, never (a clock change skips it) or
// twice (a clock change repeats it); and the UTC offset (seconds east) the reading means: its
// only one, or for the other two the one in force before the change.
struct LocalReading {
    enum Kind { Once, Skipped, Repeated } kind = Once;
    int offsetSeconds = 0;
};
LocalReading localReading(const QDate& d, const QTime& t);
// "+02:00", "-03:30", "+00:00".
QString utcOffsetText(int offsetSeconds);

// A value as text in a QDateTime format ("yyyy-MM-ddTHH:mm:ss"), followed by its UTC offset
// ("+02:00") where the local clock shows it twice or never, so that every printed time names
// one moment. Empty for a value no date can have.
QString localTimeText(double days, const QString& format);

// A local date and time as typed for a span's end: YYYY-MM-DD, optionally followed by T (or a
// blank) and hh:mm, hh:mm:ss or hh:mm:ss.sss, optionally followed by the UTC offset the value
// means there (Z or +hh:mm): every time localTimeText prints reads back. Nothing, with the
// reason in *why, for text of another form, a date or time that does not exist, a reading
// the local clock skips and an offset the local time does not have there.
std::optional<double> parseLocalTime(const QString& text, QString* why = nullptr);

// Seconds as a number with at most three decimals, trailing zeros dropped: "12", "0.5".
QString secondsText(double seconds);

} // namespace quedral
