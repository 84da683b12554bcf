// Date/time values (days since 30 Dec 1899) and back, including the values a damaged file
// can hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/datetime.h"
#include "support/testenv.h"

using namespace quedral;

namespace {

TEST(DateTime, DaysAndBack)
{
    const struct {
        double days;
        QDateTime expected;
    } cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {46014.5, QDateTime(QDate(2025, 12, 23), QTime(12, 0))},
        {46014.0 + 3723.25 * kSecondInDays, QDateTime(QDate(2025, 12, 23), QTime(1, 2, 3, 250))},
        {46014.0 + 86399.9996 * kSecondInDays, QDateTime(QDate(2025, 12, 24), QTime(0, 0))}, // rounds into the next day
        {-1.25, QDateTime(QDate(1899, 12, 28), QTime(18, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(fromDays(c.days), c.expected);
        EXPECT_NEAR(toDays(c.expected), c.days, 0.001 * kSecondInDays);
    }
}

// A graph file may hold any double as a time; one that no date can have gives no date and
// time (an invalid QDateTime, shown as missing) instead of a conversion out of range.
TEST(DateTime, ValuesNoDateCanHaveGiveNoDate)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             8.54994e23,
                             -9.3729e252,
                             std::numeric_limits<double>::max(),
                             1e12};
    for (const double days : values) {
        SCOPED_TRACE(days);
        EXPECT_FALSE(fromDays(days).isValid());
    }
}

// Where the local clock changes, every value still names one moment. Berlin: summer time from
// 29 Mar 2026 01:00 UTC (02:00 -> 03:00) to 25 Oct 2026 01:00 UTC (03:00 -> 02:00); New York:
// 8 Mar 2026 07:00 UTC (02:00 -> 03:00) to 1 Nov 2026 06:00 UTC (02:00 -> 01:00).
TEST(DateTime, TimesAroundClockChangesNameOneMoment)
{
    const struct {
        const char* zone;
        double days;
        const char* text; // as printed
        bool readsBack;   // parseLocalTime takes the text back to the same value
    } cases[] = {
        {"Europe/Berlin", test::days(2026, 3, 29, 1, 59, 59), "2026-03-29T01:59:59", true},
        {"Europe/Berlin", test::days(2026, 3, 29, 2, 0, 0), "2026-03-29T02:00:00+01:00", false},
        {"Europe/Berlin", test::days(2026, 3, 29, 2, 40, 0), "2026-03-29T02:40:00+01:00", false},
        {"Europe/Berlin", test::days(2026, 3, 29, 3, 0, 0), "2026-03-29T03:00:00", true},
        {"Europe/Berlin", test::days(2026, 7, 1, 12, 0, 0), "2026-07-01T12:00:00", true},
        {"Europe/Berlin", test::days(2026, 10, 25, 1, 59, 59), "2026-10-25T01:59:59", true},
        {"Europe/Berlin", test::days(2026, 10, 25, 2, 0, 0), "2026-10-25T02:00:00+02:00", true},
        {"Europe/Berlin", test::days(2026, 10, 25, 2, 59, 59), "2026-10-25T02:59:59+02:00", true},
        {"Europe/Berlin", test::days(2026, 10, 25, 3, 0, 0), "2026-10-25T03:00:00", true},
        {"America/New_York", test::days(2026, 3, 8, 2, 30, 0), "2026-03-08T02:30:00-05:00", false},
        {"America/New_York", test::days(2026, 11, 1, 1, 30, 0), "2026-11-01T01:30:00-04:00", true},
        {"America/New_York", test::days(2026, 11, 1, 2, 0, 0), "2026-11-01T02:00:00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        const test::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(localTimeText(c.days, QStringLiteral("yyyy-MM-ddTHH:mm:ss")), c.text);
        EXPECT_TRUE(fromDays(c.days).isValid());
        QString why;
        const std::optional<double> back = parseLocalTime(QString::fromLatin1(c.text), &why);
        EXPECT_EQ(back.has_value(), c.readsBack) << why.toStdString();
        if (back)
            EXPECT_NEAR(*back, c.days, 1e-9);
    }
    // The moment a skipped reading names: 02:40 on a clock still at +01:00 is 01:40 UTC.
    const test::ScopedTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(fromDays(test::days(2026, 3, 29, 2, 40, 0)).toUTC(), QDateTime(QDate(2026, 3, 29), QTime(1, 40), Qt::UTC));
}

// What --from and --to take: a local date and time, to the millisecond; a UTC offset only
// where it is the local time's own there.
TEST(DateTime, LocalTimesAsTyped)
{
    const test::ScopedTimeZone zone("Europe/Berlin");
    const struct {
        const char* text;
        std::optional<double> days;
        const char* why; // part of the reason given when refused
    } cases[] = {
        {"2026-12-01", test::days(2026, 12, 1, 0, 0, 0), ""},
        {"2026-12-01T08:00", test::days(2026, 12, 1, 8, 0, 0), ""},
        {"2026-12-01 08:00:05.5", test::days(2026, 12, 1, 8, 0, 5, 500), ""},
        {"2026-12-01T08:00:05.125+01:00", test::days(2026, 12, 1, 8, 0, 5, 125), ""},
        {"2026-12-01T08:00:010", std::nullopt, "\"2026-12-01T08:00:010\" is not of that form"},
        {"2026-12-01T08:00:00+05:00", std::nullopt, "local time there is UTC+01:00"},
        {"2026-12-01T08:00:00Z", std::nullopt, "local time there is UTC+01:00"},
        {"2026-12-01+01:00", std::nullopt, "not of that form"},
        {"2026-02-30", std::nullopt, "2026-02-30 is no date and time"},
        {"2026-12-01T24:00:00", std::nullopt, "no date and time"},
        {"yesterday", std::nullopt, "not of that form"},
        {"2026-03-29T02:40:00", std::nullopt, "2026-03-29T02:40:00 does not exist in local time"},
        {"2026-10-25T02:30:00+01:00", std::nullopt, "they mean the first (2026-10-25T02:30:00+02:00)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        const std::optional<double> got = parseLocalTime(QString::fromLatin1(c.text), &why);
        ASSERT_EQ(got.has_value(), c.days.has_value()) << why.toStdString();
        if (got)
            EXPECT_NEAR(*got, *c.days, 1e-9);
        else
            EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
    }
}

} // namespace
