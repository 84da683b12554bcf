#include "leq/leqmeasurement.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

#include "base/datetime.h"
#include "base/filewrite.h"
#include "files/textfiles.h"
#include "chart/chartmodel.h"
#include "graph/graphformat.h"
#include "graph/leqchart.h"
#include "stats/noisestats.h"
#include "meter/reading.h"

namespace quedral {

void LeqMeasurement::start(int durationSeconds)
{
    m_state = LeqState{};
    m_state.SecondsLeft = durationSeconds;
}

void LeqMeasurement::readingTexts(const LeqReply& reply, const QDateTime& now, QString& date, QString& time,
                                  double* when)
{
    const int year = bcdValue(reply[21]), month = bcdValue(reply[19]), day = bcdValue(reply[20]);
    const int hour = bcdValue(reply[17]), minute = bcdValue(reply[16]), second = bcdValue(reply[15]);
    const QDate d(2000 + year, month, day);
    const QTime t(hour, minute, second);
    const bool readable = year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0;
    if (readable && d.isValid() && t.isValid()) {
        date = formatShortDate(d);
        time = formatLongTime(t);
        if (when)
            *when = toDays(d, t);
    } else {
        const QTime whole(now.time().hour(), now.time().minute(), now.time().second());
        date = formatShortDate(now.date());
        time = formatLongTime(whole);
        if (when)
            *when = toDays(now.date(), whole);
    }
}

QString leqRowText(const LeqRow& row, int column, const QLocale& locale)
{
    QLocale numbers(locale);
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (column) {
    case 0: return QString::number(row.row);
    case 1: return row.date;
    case 2: return row.time;
    case 3: return row.hasLevels ? numbers.toString(double(row.spl), 'f', 1) : QString();
    case 4: return row.hasLevels ? numbers.toString(double(row.leq), 'f', 1) : QString();
    default: return {};
    }
}

std::int64_t writeLeqTable(QIODevice& out, const std::vector<LeqRow>& rows, const QLocale& locale)
{
    const auto cell = [&](int r, int c) { return leqRowText(rows[static_cast<size_t>(r - 1)], c, locale); };
    return writeGridText(out, cell, 4, TextRange{1, static_cast<int>(rows.size())}, QLatin1Char('\t'));
}

bool saveLeqTable(const QString& fileName, const std::vector<LeqRow>& rows, QString* error)
{
    const auto fill = [&rows](QIODevice& out, QString*) {
        writeLeqTable(out, rows);
        return true;
    };
    return writeFileWhole(fileName, fill, error);
}

void putLeqTable(ChartModel& chart, const std::vector<LeqRow>& rows)
{
    const int n = static_cast<int>(rows.size());
    newSplLeqChart(chart, n, rows.front().when, rows.back().when);
    for (int r = 0; r < n; ++r) {
        chart.setXDataII(0, r, rows[r].when);
        chart.setXDataII(1, r, rows[r].when);
        if (rows[r].hasLevels) {
            chart.setYData(0, r, rows[r].spl);
            chart.setYData(1, r, rows[r].leq);
        }
    }
}

QString LeqMeasurement::timeLeftText(int seconds)
{
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg((seconds / 60) % 60).arg(seconds % 60);
}

namespace {
// The row of a second from its date/time value alone (days, a whole second), without time
// zone work: the meter's clock has none.
LeqRow rowAt(double days)
{
    double whole = std::floor(days);
    std::int64_t seconds = std::llround((days - whole) * 86400.0);
    if (seconds >= 86400) {
        whole += 1;
        seconds -= 86400;
    }
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    LeqRow row;
    row.date = formatShortDate(date);
    row.time = formatLongTime(time);
    row.when = toDays(date, time);
    return row;
}
} // namespace

int leqSecondsWithoutReading(const std::vector<LeqRow>& rows)
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const LeqRow& r) { return !r.hasLevels; }));
}

LeqTick LeqMeasurement::tick(bool readOk, const LeqReply& reply, const QDateTime& now)
{
    LeqTick out;
    LeqState& s = m_state;
    const int raw = reply[5] * 256 + reply[6];
    // A level the meter cannot show is a garbled reply: a failed read, neither logged nor averaged.
    if (!readOk || !isPossibleLevel(raw)) {
        out.readFailed = true;
        ++s.ReadFailures;
        out.failedOut = s.ReadFailures > kFailureLimit;
        return out;
    }
    QString date, time;
    double when = 0;
    readingTexts(reply, now, date, time, &when);
    const std::uint8_t tag = reply[15];
    const float level = static_cast<float>(raw) * 0.1f;
    const QString logLine = time + QLatin1Char('\t') + QString::number(level, 'f', 1);

    // Every reading counts in its own second: the first one opens the first second.
    const auto openSecond = [&] {
        s.LastSecondTag = tag;
        s.LastDateText = date;
        s.LastTimeText = time;
        s.LastWhen = when;
        s.SecondReadings = 0;
        s.SecondEnergy = 0;
    };
    const auto count = [&] {
        out.logLine = logLine;
        if (isCountedLevel(level)) {
            ++s.SecondReadings;
            s.SecondEnergy += levelEnergy(level);
        }
    };
    if (!s.Started) {
        s.Started = true;
        openSecond();
        count();
        return out;
    }
    if (tag == s.LastSecondTag) {
        count();
        return out;
    }

    // A new second: finish the previous one, with its level when it had counted readings.
    LeqRow row;
    row.row = s.Row++;
    row.date = s.LastDateText;
    row.time = s.LastTimeText;
    row.when = s.LastWhen;
    if (s.SecondReadings > 0) {
        row.hasLevels = true;
        row.readings = s.SecondReadings;
        const double secondMean = s.SecondEnergy / s.SecondReadings;
        row.spl = static_cast<float>(levelOfEnergy(secondMean, 1));
        // The running Leq over the seconds with levels: 10 log10 of the mean of their energy
        // means, that is L_n = 10 log10((n - 1)/n 10^(L_(n-1)/10) + 1/n 10^(SPL_n/10)).
        ++s.SecondsCounted;
        s.LeqEnergy += secondMean;
        row.leq = static_cast<float>(levelOfEnergy(s.LeqEnergy, s.SecondsCounted));
        s.LastLeq = row.leq;
    } else {
        ++s.SecondsMissing;
    }
    out.rows.push_back(row);
    --s.SecondsLeft;

    // Clock seconds between the finished second and this reading's that had no reading (a meter
    // slower than a reply a second): a row each, without levels, as far as the duration goes.
    const std::int64_t gap = std::llround((when - s.LastWhen) * 86400.0);
    for (std::int64_t k = 1; k < gap && s.SecondsLeft > 0; ++k) {
        LeqRow missing = rowAt(s.LastWhen + static_cast<double>(k) * kSecondInDays);
        missing.row = s.Row++;
        out.rows.push_back(missing);
        ++s.SecondsMissing;
        --s.SecondsLeft;
    }
    out.secondsLeft = s.SecondsLeft;
    out.durationReached = s.SecondsLeft < 1;
    // The reading opens the new second, unless the measurement ends here: a reading after the
    // last second is neither counted nor logged, so the log holds what the table is made of.
    openSecond();
    if (!out.durationReached)
        count();
    return out;
}

} // namespace quedral
