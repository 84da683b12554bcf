#include "base/datetime.h"

#include <QRegularExpression>

#include <cmath>

namespace quedral {

namespace {
const QDate kEpoch(1899, 12, 30);
// About 270,000 years either side of the epoch: far beyond any date and time a file means, well
// within what the integer day and millisecond counts hold.
constexpr double kMaxDays = 1e8;
constexpr qint64 kDayMs = 86400000;
// Days from the epoch above to 1 January 1970.
constexpr qint64 kUnixEpochDays = 25569;

// The date and the time of day of a value in range, to the millisecond.
void splitDays(double days, QDate& d, QTime& t)
{
    double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * static_cast<double>(kDayMs));
    if (ms >= kDayMs) {
        whole += 1;
        ms -= kDayMs;
    }
    d = kEpoch.addDays(static_cast<qint64>(whole));
    t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

// The local time's offset from UTC (seconds east) at a moment (ms since 1970 UTC).
int offsetAt(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime).offsetFromUtc();
}
} // namespace

double toDays(const QDateTime& t)
{
    return toDays(t.date(), t.time());
}

double toDays(const QDate& d, const QTime& t)
{
    const double day = static_cast<double>(kEpoch.daysTo(d));
    const double frac = t.msecsSinceStartOfDay() / 86400000.0;
    return day + frac;
}

QDateTime fromDays(double days)
{
    // A file may hold any double; a value no date can have (NaN, infinite, or millions of
    // years away) gives no date and time rather than an integer conversion out of range.
    if (!(std::fabs(days) < kMaxDays))
        return {};
    QDate d;
    QTime t;
    splitDays(days, d, t);
    const QDateTime local(d, t);
    if (local.isValid())
        return local;
    // A reading the local clock skips: the moment a clock not yet put forward meant by it.
    return QDateTime(d, t, Qt::OffsetFromUTC, localReading(d, t).offsetSeconds);
}

LocalReading localReading(const QDate& d, const QTime& t)
{
    // The reading as if it were UTC; the moments the local clock shows it lie within 15 hours
    // of that, and clock changes are months apart: the offsets at both ends of that window tell
    // whether one falls inside.
    constexpr qint64 kWindowMs = 15 * 3600 * qint64(1000);
    const qint64 naive = (kEpoch.daysTo(d) - kUnixEpochDays) * kDayMs + t.msecsSinceStartOfDay();
    const int before = offsetAt(naive - kWindowMs);
    const int after = offsetAt(naive + kWindowMs);
    if (before == after)
        return {LocalReading::Once, before};
    const bool atBefore = offsetAt(naive - before * qint64(1000)) == before;
    const bool atAfter = offsetAt(naive - after * qint64(1000)) == after;
    if (atBefore && atAfter)
        return {LocalReading::Repeated, before};
    if (atBefore || atAfter)
        return {LocalReading::Once, atBefore ? before : after};
    return {LocalReading::Skipped, before};
}

QString utcOffsetText(int offsetSeconds)
{
    const int minutes = std::abs(offsetSeconds) / 60;
    return QString::asprintf("%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

QString localTimeText(double days, const QString& format)
{
    if (!(std::fabs(days) < kMaxDays))
        return {};
    QDate d;
    QTime t;
    splitDays(days, d, t);
    const LocalReading r = localReading(d, t);
    // The digits as the value holds them: no zone work on the text itself.
    QString text = QDateTime(d, t, Qt::UTC).toString(format);
    if (r.kind != LocalReading::Once)
        text += utcOffsetText(r.offsetSeconds);
    return text;
}

std::optional<double> parseLocalTime(const QString& text, QString* why)
{
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?(Z|[+-]\\d{2}:\\d{2})?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return fail(QStringLiteral("\"%1\" is not of that form").arg(text));
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QString fraction = m.captured(7);
    while (!fraction.isEmpty() && fraction.size() < 3)
        fraction += QLatin1Char('0');
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    if (!d.isValid() || !t.isValid())
        return fail(QStringLiteral("%1 is no date and time").arg(text));
    const LocalReading r = localReading(d, t);
    const QString local = QDateTime(d, t, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (r.kind == LocalReading::Skipped)
        return fail(QStringLiteral("%1 does not exist in local time: the clock change that day skips it").arg(local));
    if (const QString zone = m.captured(8); !zone.isEmpty()) {
        const int offset = zone == QLatin1String("Z")
            ? 0
            : (zone[0] == QLatin1Char('-') ? -1 : 1) * (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60);
        if (offset != r.offsetSeconds) {
            if (r.kind == LocalReading::Repeated)
                return fail(QStringLiteral("%1%2: local times cannot tell the second %3 of the clock change from the "
                                           "first; they mean the first (%1%4)")
                                .arg(local, utcOffsetText(offset), t.toString(QStringLiteral("HH:mm:ss")),
                                     utcOffsetText(r.offsetSeconds)));
            return fail(QStringLiteral("%1%2: times are local, and local time there is UTC%3")
                            .arg(local, utcOffsetText(offset), utcOffsetText(r.offsetSeconds)));
        }
    }
    return toDays(d, t);
}

QString secondsText(double seconds)
{
    QString s = QString::number(seconds, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

} // namespace quedral
