// The live measurement's seconds, from replies built by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "base/datetime.h"
#include "graph/graphformat.h"
#include "leq/leqmeasurement.h"
#include "leq/leqrunner.h"
#include "meter/meterlink.h"
#include "meter/simulator/simulatedtransport.h"
#include "support/testenv.h"

using namespace quedral;

namespace {

const QDateTime kNow(QDate(2026, 12, 10), QTime(14, 0, 7));

// A reply at 2026-12-10 13:45:<second> with the level in tenths of a dB.
LeqReply reply(std::uint8_t secondTag, int tenths)
{
    LeqReply r{};
    r[0] = 0x02;
    r[31] = 0x03;
    r[5] = static_cast<std::uint8_t>(tenths >> 8);
    r[6] = static_cast<std::uint8_t>(tenths & 0xFF);
    r[15] = secondTag;
    r[16] = 0x45;
    r[17] = 0x13;
    r[19] = 0x12;
    r[20] = 0x10;
    r[21] = 0x26;
    return r;
}

struct Feed {
    LeqMeasurement m;
    std::vector<LeqRow> rows;
    LeqTick last;
    explicit Feed(int seconds) { m.start(seconds); }
    void read(std::uint8_t tag, int tenths)
    {
        last = m.tick(true, reply(tag, tenths), kNow);
        rows.insert(rows.end(), last.rows.begin(), last.rows.end());
    }
    void fail() { last = m.tick(false, LeqReply{}, kNow); }
};

TEST(LeqMeasurement, EveryReadingCountsInItsOwnSecond)
{
    Feed f(100);
    f.read(0x05, 700); // the first reading opens second 05 and counts in it
    EXPECT_TRUE(f.rows.empty());
    EXPECT_EQ(f.last.logLine, formatLongTime(QTime(13, 45, 5)) + "\t70.0");
    f.read(0x05, 800);
    f.read(0x05, 801);
    EXPECT_TRUE(f.rows.empty());
    f.read(0x06, 900); // opens second 06 and counts in it
    f.read(0x07, 600);
    ASSERT_EQ(f.rows.size(), 2u);
    const LeqRow& first = f.rows[0];
    EXPECT_EQ(first.row, 1);
    EXPECT_EQ(first.time, formatLongTime(QTime(13, 45, 5)));
    EXPECT_EQ(first.date, formatShortDate(QDate(2026, 12, 10)));
    EXPECT_DOUBLE_EQ(first.when, toDays(QDate(2026, 12, 10), QTime(13, 45, 5)));
    EXPECT_TRUE(first.hasLevels);
    EXPECT_EQ(first.readings, 3);
    // 10 log10((10^7 + 10^8 + 10^8.01) / 3), worked out apart.
    EXPECT_NEAR(first.spl, 78.4989f, 1e-3);
    EXPECT_FLOAT_EQ(first.leq, first.spl);
    EXPECT_EQ(f.rows[1].readings, 1);
    EXPECT_FLOAT_EQ(f.rows[1].spl, 90.0f);
    EXPECT_EQ(f.last.secondsLeft, 98);
}

// A second's SPL is the energy mean of its readings (its 1-second Leq), not their mean in dB;
// the running Leq is the energy mean over the seconds. The references are worked out apart:
// 10 log10 of the mean of 10^(L/10).
TEST(LeqMeasurement, ASecondsSplAndTheLeqAreEnergyMeans)
{
    const struct {
        const char* what;
        std::vector<std::vector<int>> seconds; // readings (tenths of a dB) per second
        float spl;                             // the last second's SPL
        float leq;                             // the Leq after it
    } cases[] = {
        {"constant readings within a second", {{650, 650, 650, 650}}, 65.0f, 65.0f},
        {"60.0 and 80.0 in one second", {{600, 800}}, 77.0329f, 77.0329f},
        {"80.0 then 90.0", {{800}, {900}}, 90.0f, 87.4036f},
        {"80.0 in four readings then 90.0", {{800, 800, 800, 800}, {900}}, 90.0f, 87.4036f},
        {"60.0 and 80.0, then 90.0", {{600, 800}, {900}}, 90.0f, 87.2037f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Feed f(100);
        std::uint8_t tag = 0x10;
        for (const std::vector<int>& second : c.seconds) {
            for (int tenths : second)
                f.read(tag, tenths);
            ++tag;
        }
        f.read(tag, 500); // closes the last second
        ASSERT_EQ(f.rows.size(), c.seconds.size());
        EXPECT_NEAR(f.rows.back().spl, c.spl, 1e-3);
        EXPECT_NEAR(f.rows.back().leq, c.leq, 1e-3);
        EXPECT_EQ(f.rows.back().readings, int(c.seconds.back().size()));
    }
}

// A clock second the meter gave no reading in (the tags jump), or whose readings do not count,
// is a row without levels; it is not counted in the Leq.
TEST(LeqMeasurement, SecondsWithoutAReadingGetARowAndAreNotCounted)
{
    Feed f(100);
    f.read(0x00, 800);
    f.read(0x02, 0); // second 01 had no reading; 0.0 dB does not count
    f.read(0x03, 900);
    f.read(0x04, 500);
    ASSERT_EQ(f.rows.size(), 4u);
    const bool levels[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.rows[i].row, i + 1);
        EXPECT_EQ(f.rows[i].hasLevels, levels[i]) << i;
        EXPECT_EQ(f.rows[i].time, formatLongTime(QTime(13, 45, i)));
        EXPECT_DOUBLE_EQ(f.rows[i].when, toDays(QDate(2026, 12, 10), QTime(13, 45, i)));
        EXPECT_EQ(f.rows[i].date, formatShortDate(QDate(2026, 12, 10)));
    }
    EXPECT_EQ(QString::number(f.rows[3].leq, 'f', 1), "87.4") << "80.0 then 90.0, the empty seconds left out";
    EXPECT_EQ(f.m.state().SecondsMissing, 2);
    EXPECT_EQ(leqSecondsWithoutReading(f.rows), 2);
    EXPECT_EQ(f.last.secondsLeft, 96);

    // A meter clock set back leaves no seconds to fill.
    Feed g(3);
    g.read(0x58, 700);
    g.read(0x59, 700);
    g.read(0x05, 700);
    EXPECT_EQ(g.rows.size(), 2u);
    EXPECT_EQ(leqSecondsWithoutReading(g.rows), 0);

    // Missing seconds count toward the duration: it ends with them.
    Feed h(3);
    h.read(0x10, 700);
    h.read(0x20, 700); // ten seconds later: the two left are missing, the reading is not counted
    ASSERT_EQ(h.rows.size(), 3u);
    EXPECT_TRUE(h.last.durationReached);
    EXPECT_FALSE(h.rows[1].hasLevels);
    EXPECT_FALSE(h.rows[2].hasLevels);
    EXPECT_TRUE(h.last.logLine.isEmpty()) << "a reading after the last second is not logged";
}

TEST(LeqMeasurement, DurationAndFailuresEndTheMeasurement)
{
    Feed f(3);
    f.read(0x00, 600);
    for (std::uint8_t tag = 1; tag <= 3; ++tag) {
        f.read(tag - 1, 600);
        f.read(tag, 600);
    }
    EXPECT_TRUE(f.last.durationReached);
    EXPECT_EQ(f.last.secondsLeft, 0);
    EXPECT_EQ(LeqMeasurement::timeLeftText(0), "0:0:0");
    EXPECT_EQ(LeqMeasurement::timeLeftText(3725), "1:2:5");

    Feed g(100);
    for (int i = 0; i < 50; ++i) {
        g.fail();
        EXPECT_FALSE(g.last.failedOut);
        g.read(0x00, 600); // good reads in between do not reset the count
    }
    g.fail();
    EXPECT_TRUE(g.last.failedOut);
    EXPECT_TRUE(g.last.logLine.isEmpty());
}

// A reply whose level the meter cannot show (a garbled level byte) is a failed read: it is
// neither logged nor averaged, and counts toward the 51 that end the measurement.
TEST(LeqMeasurement, ALevelTheMeterCannotShowIsAFailedRead)
{
    const struct {
        int tenths;
        bool possible;
        bool counted;
    } cases[] = {{0, true, false},       {650, true, true},      {1400, true, true},     {1401, false, false},
                 {6485 * 10 + 0, false, false}, {0xFD8A, false, false}, {0xFFFF, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tenths);
        Feed f(10);
        f.read(0x00, 600);
        f.read(0x00, 600);
        f.read(0x00, c.tenths);
        EXPECT_EQ(f.last.readFailed, !c.possible);
        EXPECT_EQ(f.last.logLine.isEmpty(), !c.possible);
        EXPECT_EQ(f.m.state().ReadFailures, c.possible ? 0 : 1);
        f.read(0x01, 600);
        ASSERT_EQ(f.rows.size(), 1u);
        // Only a level that counts is averaged into the second.
        EXPECT_EQ(f.rows[0].readings, c.counted ? 3 : 2);
        if (!c.counted)
            EXPECT_FLOAT_EQ(f.rows[0].spl, 60.0f);
    }

    // Fifty are survived, the 51st ends the measurement with "LEQ fail".
    Feed g(100);
    g.read(0x00, 600);
    for (int i = 0; i < 50; ++i) {
        g.read(0x00, 64850);
        EXPECT_FALSE(g.last.failedOut);
    }
    g.read(0x00, 64850);
    EXPECT_TRUE(g.last.failedOut);
}

TEST(LeqMeasurement, UnreadableMeterClockGivesTheComputersTime)
{
    QString date, time;
    double when = 0;
    LeqReply r = reply(0x05, 600);
    r[19] = 0x1A; // month
    LeqMeasurement::readingTexts(r, kNow, date, time, &when);
    EXPECT_EQ(date, formatShortDate(kNow.date()));
    EXPECT_EQ(time, formatLongTime(kNow.time()));
    EXPECT_DOUBLE_EQ(when, toDays(kNow));

    r = reply(0x05, 600);
    r[20] = 0x31; // 31 December is fine, 31 of month 12 ... and month 02 is not
    r[19] = 0x02;
    LeqMeasurement::readingTexts(r, kNow, date, time, &when);
    EXPECT_EQ(time, formatLongTime(kNow.time()));
}

// A tick over the link reads the computer's time (which stands in for a meter clock it cannot
// read) before its exchange: a slow reply that ends in the next second does not move the
// reading into it.
TEST(LeqMeasurement, AReadingIsTimedWhenItsExchangeBegan)
{
    test::ScopedDataDir dir;
    ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(14, 0, 7, 950)));
    test::ScopedClock clockGuard(clock);
    SimulatedTransport transport(std::make_unique<SimulatedMeter>(QString(), 2));
    transport.faults.alterByteIndex = 15; // the meter's seconds byte is not BCD
    transport.faults.alterByteValue = 0xAA;
    transport.faults.delayMsPerExchange = 80; // within the 100 ms time-out, into the next second
    MeterLink link(transport);
    openLeqLink(link);
    LeqMeasurement m;
    m.start(10);
    const LeqTick t = leqExchange(link, m, nullptr);
    ASSERT_FALSE(t.readFailed);
    EXPECT_EQ(m.state().LastTimeText, formatLongTime(QTime(14, 0, 7)));
    EXPECT_DOUBLE_EQ(m.state().LastWhen, toDays(QDateTime(QDate(2026, 12, 10), QTime(14, 0, 7))));
}

// A meter slower than a reply a second, through the link and the simulated meter: every
// reading counts in its own clock second, a second with readings has its levels, a second
// without is a row without them, and the Leq is the energy mean over the seconds with readings,
// worked out here from the log lines.
TEST(LeqMeasurement, ASlowMeterLeavesNoSecondWithReadingsBlank)
{
    const struct {
        int delayMs;
        std::vector<int> readings; // readings in each of the ten seconds, 0: no reading
        int firstSecond;           // the clock second of the first row
    } cases[] = {
        // Replies at 0.9 s, 1.8 s, .. after 14:00:00: one a second, two in the tenth.
        {900, {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 0},
        // Replies at 1.3 s, 2.6 s, ..: seconds 4 and 8 get none.
        {1300, {1, 1, 1, 0, 1, 1, 1, 0, 1, 1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delayMs);
        test::ScopedDataDir dir;
        ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(14, 0, 0)));
        test::ScopedClock clockGuard(clock);
        SimulatedTransport transport(std::make_unique<SimulatedMeter>(QString(), 29));
        transport.faults.delayMsPerExchange = c.delayMs;
        MeterLink link(transport);
        openLeqLink(link);
        LeqMeasurement m;
        m.start(10);
        std::vector<LeqRow> rows;
        std::vector<std::vector<double>> logged(60); // the logged levels by clock second
        for (int i = 0; i < 100; ++i) {
            // The reply is made once the delay has passed: its clock second is the meter's.
            const int second = clock.now().addMSecs(c.delayMs).time().second();
            const LeqTick t = leqExchange(link, m, nullptr);
            ASSERT_FALSE(t.readFailed);
            if (!t.logLine.isEmpty()) {
                EXPECT_TRUE(t.logLine.startsWith(formatLongTime(QTime(14, 0, second)) + "\t")) << t.logLine.toStdString();
                logged[second].push_back(t.logLine.section('\t', 1).toDouble());
            }
            rows.insert(rows.end(), t.rows.begin(), t.rows.end());
            if (t.durationReached)
                break;
        }
        ASSERT_EQ(rows.size(), 10u);
        double energySum = 0;
        int counted = 0;
        for (int r = 0; r < 10; ++r) {
            SCOPED_TRACE(r);
            const int second = c.firstSecond + r;
            EXPECT_EQ(rows[r].time, formatLongTime(QTime(14, 0, second)));
            EXPECT_EQ(int(logged[second].size()), c.readings[r]);
            EXPECT_EQ(rows[r].hasLevels, c.readings[r] > 0);
            EXPECT_EQ(rows[r].readings, c.readings[r]);
            if (c.readings[r] == 0)
                continue;
            double energy = 0;
            for (double level : logged[second])
                energy += std::pow(10.0, level / 10.0);
            energy /= double(logged[second].size());
            energySum += energy;
            ++counted;
            EXPECT_NEAR(rows[r].spl, 10.0 * std::log10(energy), 1e-3);
            EXPECT_NEAR(rows[r].leq, 10.0 * std::log10(energySum / counted), 1e-3);
        }
        EXPECT_EQ(m.state().SecondsMissing, 10 - counted);
        EXPECT_EQ(leqSecondsWithoutReading(rows), 10 - counted);
    }
}

// For random readings within and across seconds (some seconds without a reading, some readings
// that do not count), the final Leq is 10 log10 of the mean over the seconds with counted
// readings of each second's energy mean.
TEST(LeqMeasurement, TheLeqIsTheEnergyMeanOverTheSecondsOfTheReadingsEnergyMeans)
{
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> levelTenths(300, 1300), readingsInSecond(0, 6), percent(0, 99);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const int seconds = 1 + trial % 50;
        Feed f(seconds);
        double energySum = 0; // the seconds' energy means
        int counted = 0;      // seconds with counted readings
        int empty = 0;
        for (int s = 0; s < seconds; ++s) {
            // The first second always has a reading: a measurement starts at its first.
            int n = readingsInSecond(rng);
            if (s == 0)
                n = std::max(n, 1);
            double energy = 0;
            int inSecond = 0;
            for (int i = 0; i < n; ++i) {
                const int tenths = percent(rng) < 5 ? 0 : levelTenths(rng); // 0.0 dB does not count
                f.read(static_cast<std::uint8_t>((s / 10) << 4 | (s % 10)), tenths);
                if (tenths > 0) {
                    energy += std::pow(10.0, tenths / 100.0);
                    ++inSecond;
                }
            }
            if (inSecond > 0) {
                energySum += energy / inSecond;
                ++counted;
            } else {
                ++empty;
            }
        }
        f.read(static_cast<std::uint8_t>((seconds / 10) << 4 | (seconds % 10)), 700); // ends the last second
        ASSERT_TRUE(f.last.durationReached);
        ASSERT_EQ(int(f.rows.size()), seconds);
        EXPECT_EQ(leqSecondsWithoutReading(f.rows), empty);
        const auto last = std::find_if(f.rows.rbegin(), f.rows.rend(), [](const LeqRow& r) { return r.hasLevels; });
        if (counted == 0) {
            EXPECT_EQ(last, f.rows.rend());
            continue;
        }
        ASSERT_NE(last, f.rows.rend());
        EXPECT_NEAR(last->leq, 10.0 * std::log10(energySum / counted), 2e-4);
    }
}

} // namespace
