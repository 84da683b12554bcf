// quedral-cli stats: the JSON object of each kind of file, the span, blocks, events and Lden,
// and its argument errors. tests/data/stats/evening.txt: ten seconds from 18:59:55 on
// 1 Dec 2026 (US dates), 50 60 70 72 dB, the chart's null, an out-of-range 0.0, 75 80 55 50 dB.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>
#include <variant>

#include "base/datetime.h"
#include "chart/chartmodel.h"
#include "clirunner.h"
#include "files/graphfile.h"
#include "meter/loggedmemory.h"
#include "support/testenv.h"

using namespace quedral;

namespace {

class CliStats : public ::testing::Test {
protected:
    test::CliResult run(QStringList args) { return test::runCli(std::move(args), dataDir.path()); }
    QString evening() const { return test::fixturePath("stats/evening.txt"); }

    test::ScopedDefaultLocale us{QLocale(QLocale::English, QLocale::UnitedStates)};
    test::ScopedDataDir dataDir;
};

// A key's expected value: a number (to the printed decimals), a text, or null.
using Expected = std::variant<double, const char*, std::nullptr_t>;

void expectFields(const QJsonObject& o, const std::map<QString, Expected>& fields)
{
    for (const auto& [key, value] : fields) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(o.contains(key));
        if (const double* d = std::get_if<double>(&value)) {
            ASSERT_TRUE(o[key].isDouble());
            EXPECT_NEAR(o[key].toDouble(), *d, 0.0051);
        } else if (const char* const* s = std::get_if<const char*>(&value)) {
            EXPECT_EQ(o[key].toString().toStdString(), *s);
        } else {
            EXPECT_TRUE(o[key].isNull());
        }
    }
}

QJsonObject parse(const test::CliResult& r)
{
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith('\n'));
    EXPECT_EQ(r.out.count('\n'), 1) << "one JSON object on one line";
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    return d.object();
}

} // namespace

TEST_F(CliStats, TheWholeFile)
{
    const QJsonObject o = parse(run({"stats", evening()}));
    expectFields(o, {{"leq", 72.98},
                     {"le", 82.01},
                     {"lmax", 80.0},
                     {"lmax_time", "2026-12-01T19:00:02"},
                     {"lmin", 50.0},
                     {"lmin_time", "2026-12-01T18:59:55"},
                     {"mean", 64.0},
                     {"l5", 80.0},
                     {"l10", 80.0},
                     {"l50", 60.0},
                     {"l90", 50.0},
                     {"l95", 50.0},
                     {"samples", 8.0},
                     {"missing", 2.0}});
    const QStringList keys{"leq", "le", "lmax", "lmax_time", "lmin", "lmin_time", "mean", "l5",
                           "l10", "l50", "l90", "l95", "samples", "missing"};
    EXPECT_EQ(o.keys().size(), keys.size()) << "no time_above, events, blocks or lden unasked or without whole days";
    for (const QString& k : keys)
        EXPECT_TRUE(o.contains(k)) << k.toStdString();
}

TEST_F(CliStats, SpansBlocksAndEvents)
{
    struct Case {
        const char* what;
        QStringList options;
        std::map<QString, Expected> fields;
    };
    const Case cases[] = {
        {"from 19:00", {"--from", "2026-12-01T19:00:00"}, {{"samples", 4.0}, {"missing", 1.0}, {"leq", 75.19}, {"lmin", 50.0}}},
        {"to 19:00, excluded", {"--to", "2026-12-01T19:00:00"}, {{"samples", 4.0}, {"missing", 1.0}, {"leq", 68.28}}},
        {"a span without samples", {"--from", "2026-12-02", "--to", "2026-12-03"},
         {{"samples", 0.0}, {"missing", 0.0}, {"leq", nullptr}, {"lmax_time", nullptr}, {"l50", nullptr}}},
        {"threshold", {"--threshold", "65"}, {{"time_above", 4.0}}},
        {"threshold and a duration no run lasts", {"--threshold", "65", "--min-duration", "3"}, {{"time_above", 4.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectFields(parse(run(QStringList{"stats", evening()} + c.options)), c.fields);
    }

    // Runs above 65 dB: 70 72 (ended by the null) and 75 80, two seconds each.
    QJsonObject o = parse(run({"stats", evening(), "--threshold", "65", "--min-duration", "2"}));
    QJsonArray events = o["events"].toArray();
    ASSERT_EQ(events.size(), 2);
    expectFields(events[0].toObject(),
                 {{"start", "2026-12-01T18:59:57"}, {"duration", 2.0}, {"lmax", 72.0}, {"leq", 71.11}, {"le", 74.12}});
    expectFields(events[1].toObject(),
                 {{"start", "2026-12-01T19:00:01"}, {"duration", 2.0}, {"lmax", 80.0}, {"leq", 78.18}, {"le", 81.19}});
    EXPECT_TRUE(parse(run({"stats", evening(), "--threshold", "65", "--min-duration", "3"}))["events"].toArray().isEmpty());

    o = parse(run({"stats", evening(), "--blocks", "1min"}));
    const QJsonArray blocks = o["blocks"].toArray();
    ASSERT_EQ(blocks.size(), 2);
    expectFields(blocks[0].toObject(), {{"start", "2026-12-01T18:59:00"}, {"leq", 68.28}, {"lmax", 72.0}, {"lmin", 50.0},
                                        {"l10", 72.0}, {"l90", 50.0}});
    expectFields(blocks[1].toObject(), {{"start", "2026-12-01T19:00:00"}, {"leq", 75.19}, {"lmax", 80.0}, {"lmin", 50.0},
                                        {"l10", 80.0}, {"l90", 50.0}});
    EXPECT_EQ(blocks[0].toObject().keys().size(), 6);
    EXPECT_EQ(parse(run({"stats", evening(), "--blocks", "1h"}))["blocks"].toArray().size(), 2) << "18:00 and 19:00";
    EXPECT_EQ(parse(run({"stats", evening(), "--blocks", "1d"}))["blocks"].toArray().size(), 1);
}

// A collection's data set: its own interval, and levels out of the meter's range as missing;
// a graph file of a whole day at 60 dB: Lden.
TEST_F(CliStats, DataSetsAndWholeDays)
{
    // 60, 70 dB and 10.0 dB (out of range) at 2 s.
    const QDateTime start(QDate(2026, 11, 23), QTime(9, 0, 0));
    QFile rec(dataDir.file("set.rec"));
    ASSERT_TRUE(rec.open(QIODevice::WriteOnly));
    rec.write(encodeMemoryImage({LoggedSet{start, 2, 0x0F, "00000000", {600, 700, 100}}}));
    rec.close();
    expectFields(parse(run({"stats", rec.fileName(), "--set", "1"})),
                 {{"samples", 2.0}, {"missing", 1.0}, {"leq", 67.40}, {"le", 73.42}, {"lmax_time", "2026-11-23T09:00:02"}});

    ChartModel chart;
    chart.setSubsets(1);
    chart.setPoints(1441);
    const double midnight = toDays(QDate(2026, 12, 1), QTime(0, 0));
    for (int i = 0; i < 1441; ++i) {
        chart.setXDataII(0, i, midnight + i * 60.0 * kSecondInDays);
        chart.setYData(0, i, 60.0f);
    }
    const QString ghf = dataDir.file("day.ghf");
    ASSERT_TRUE(saveChartState(chart, ghf));
    expectFields(parse(run({"stats", ghf})), {{"lden", 66.40}, {"leq", 60.0}, {"samples", 1441.0}});
    EXPECT_FALSE(parse(run({"stats", ghf, "--from", "2026-12-01T00:01:00"})).contains("lden"))
        << "no whole day from 00:01";
}

// A span's ends fall on the same samples whatever file carries them. Ten samples at 1 s from
// 10:00:00, 50 to 59 dB: a collection times them as start + k × 1 s, which for 10:00:02 and
// 10:00:07 lands a rounding error before the time read from text. Ends at samples 2 and 7 take
// samples 2 .. 6: 52 .. 56 dB (Leq of 52..56 dB worked apart: 54.23 dB).
TEST_F(CliStats, SpanEndsFallOnTheSameSamplesInEveryFile)
{
    QFile rec(dataDir.file("span.rec"));
    ASSERT_TRUE(rec.open(QIODevice::WriteOnly));
    rec.write(encodeMemoryImage({LoggedSet{QDateTime(QDate(2026, 11, 23), QTime(10, 0, 0)), 1, 0x0F, "00000000",
                                           {500, 510, 520, 530, 540, 550, 560, 570, 580, 590}}}));
    rec.close();
    QStringList inputs{rec.fileName()};
    for (const char* ext : {"ghf", "txt", "csv"}) {
        const QString out = dataDir.file(QStringLiteral("span.") + ext);
        ASSERT_EQ(run({"export", rec.fileName(), "-o", out}).status, 0);
        inputs << out;
    }
    const struct {
        const char* what;
        QStringList options;
        std::map<QString, Expected> fields;
    } boundaries[] = {
        {"from a sample", {"--from", "2026-11-23T10:00:02"},
         {{"samples", 8.0}, {"lmin", 52.0}, {"lmin_time", "2026-11-23T10:00:02"}, {"lmax", 59.0}}},
        {"to a sample", {"--to", "2026-11-23T10:00:07"},
         {{"samples", 7.0}, {"lmin", 50.0}, {"lmax", 56.0}, {"lmax_time", "2026-11-23T10:00:06"}}},
        {"both", {"--from", "2026-11-23T10:00:02", "--to", "2026-11-23T10:00:07"},
         {{"samples", 5.0}, {"lmin", 52.0}, {"lmax", 56.0}, {"leq", 54.23}}},
        {"between samples", {"--from", "2026-11-23T10:00:01.5", "--to", "2026-11-23T10:00:06.5"},
         {{"samples", 5.0}, {"lmin", 52.0}, {"lmax", 56.0}}},
        {"one sample", {"--from", "2026-11-23T10:00:07", "--to", "2026-11-23T10:00:08"},
         {{"samples", 1.0}, {"lmin", 57.0}, {"lmax", 57.0}}},
    };
    for (const QString& input : inputs)
        for (const auto& b : boundaries) {
            SCOPED_TRACE(QFileInfo(input).suffix().toStdString() + ", " + b.what);
            expectFields(parse(run(QStringList{"stats", input} + b.options)), b.fields);
        }
}

// Berlin's clock changes, with sets whose meter clock was not changed: 02:39:58 .. 02:40:01
// on 29 Mar 2026 (a local time the change skips: the meter still at +01:00) and 02:30:00 ..
// 02:30:03 on 25 Oct 2026 (the repeated hour: its first occurrence, +02:00); 50 60 70 80 dB.
TEST_F(CliStats, TimesAroundClockChanges)
{
    const test::ScopedTimeZone berlin("Europe/Berlin");
    const std::vector<std::uint16_t> tenths{500, 600, 700, 800};
    QFile rec(dataDir.file("dst.rec"));
    ASSERT_TRUE(rec.open(QIODevice::WriteOnly));
    rec.write(encodeMemoryImage({LoggedSet{QDateTime(QDate(2026, 3, 29), QTime(2, 39, 58)), 1, 0x0F, "00000000", tenths},
                                 LoggedSet{QDateTime(QDate(2026, 10, 25), QTime(2, 30, 0)), 1, 0x0F, "00000000", tenths}}));
    rec.close();

    expectFields(parse(run({"stats", rec.fileName(), "--set", "1"})),
                 {{"lmax_time", "2026-03-29T02:40:01+01:00"}, {"lmin_time", "2026-03-29T02:39:58+01:00"}});
    expectFields(parse(run({"stats", rec.fileName(), "--set", "2", "--threshold", "65"})),
                 {{"lmax_time", "2026-10-25T02:30:03+02:00"}, {"samples", 4.0}});
    // The repeated hour reads back, as printed or without its offset.
    for (const char* from : {"2026-10-25T02:30:02", "2026-10-25T02:30:02+02:00"})
        expectFields(parse(run({"stats", rec.fileName(), "--set", "2", "--from", from})), {{"samples", 2.0}, {"lmin", 70.0}});

    // A time the change skips is refused, by its name.
    for (const char* option : {"--from", "--to"}) {
        const test::CliResult r = run({"stats", rec.fileName(), "--set", "1", option, "2026-03-29T02:40:00"});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_TRUE(r.err.contains("2026-03-29T02:40:00 does not exist in local time")) << r.err.toStdString();
    }

    const test::CliResult decoded = run({"decode", rec.fileName()});
    EXPECT_TRUE(decoded.out.contains("\"start\":\"2026-03-29T02:39:58+01:00\"")) << decoded.out.toStdString();
    EXPECT_TRUE(decoded.out.contains("\"start\":\"2026-10-25T02:30:00+02:00\"")) << decoded.out.toStdString();

    const test::CliResult series = run({"leq", rec.fileName(), "--set", "1", "--series"});
    EXPECT_EQ(series.status, 0) << series.err.toStdString();
    EXPECT_EQ(series.out.section(QLatin1Char('\n'), 0, 0), "2026-03-29T02:39:58+01:00\t50.0\t50.0");
    EXPECT_EQ(series.out.section(QLatin1Char('\n'), 3, 3), "2026-03-29T02:40:01+01:00\t80.0\t74.4");
}

// leq and stats count the same levels: the meter's range, 20.0 to 140.0 dB. Levels outside it
// (0.0, 0.04, 19.9, 140.1, 200.0) are missing for stats and end leq's data; what ends leq
// with levels after it is said on stderr, and stats up to that sample gives leq's figure.
TEST_F(CliStats, LeqAndStatsCountTheSameLevels)
{
    // One sample a second from 19:00:00 on 1 Dec 2026, as graph text.
    const auto write = [this](const QString& name, const std::vector<float>& levels) {
        QFile f(dataDir.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (std::size_t i = 0; i < levels.size(); ++i)
            f.write(QStringLiteral("12/1/26\t19:00:%1.0\t%2\r\n")
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(levels[i], 0, 'f', 2)
                        .toLatin1());
        return f.fileName();
    };
    const auto repeat = [](float level, int n) { return std::vector<float>(static_cast<std::size_t>(n), level); };
    const auto join = [](std::vector<float> a, const std::vector<float>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Expected Leq: 10 log10 of the mean of 10^(L/10) over the counted levels, worked out apart
    // (python: 10*log10(sum(10**(x/10) for x in xs)/len(xs))).
    const struct {
        const char* name;
        std::vector<float> levels;
        double leq;
        int samples, missing;
    } cases[] = {
        {"60 x10 then 0.0 x10 (was 57.0 by leq)", join(repeat(60.0f, 10), repeat(0.0f, 10)), 60.00, 10, 10},
        {"60 x5, 70 x5, then 200.0", join(join(repeat(60.0f, 5), repeat(70.0f, 5)), {200.0f}), 67.40, 10, 1},
        {"65 x4 then 0.04 x3", join(repeat(65.0f, 4), repeat(0.04f, 3)), 65.00, 4, 3},
        {"50 x2 then 19.9 and 140.1", join(repeat(50.0f, 2), {19.9f, 140.1f}), 50.00, 2, 2},
        {"20.0 and 140.0 both count", {20.0f, 140.0f}, 136.99, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write("cases.txt", c.levels);
        const test::CliResult leq = run({"leq", file});
        EXPECT_EQ(leq.status, 0) << leq.err.toStdString();
        EXPECT_EQ(leq.out.trimmed().toStdString(), QString::number(c.leq, 'f', 1).toStdString());
        EXPECT_FALSE(leq.err.contains("stops at")) << "no level follows the first empty sample";
        const QJsonObject o = parse(run({"stats", file}));
        expectFields(o, {{"leq", c.leq}, {"samples", double(c.samples)}, {"missing", double(c.missing)}});
        EXPECT_EQ(QString::number(o["leq"].toDouble(), 'f', 1), leq.out.trimmed());
    }

    // A gap with levels after it: leq stops there and says so, stats counts on past it.
    const QString gap = write("gap.txt", join(join(repeat(60.0f, 5), {0.0f}), repeat(70.0f, 5)));
    const test::CliResult leq = run({"leq", gap});
    EXPECT_EQ(leq.status, 0);
    EXPECT_EQ(leq.out, "60.0\n");
    EXPECT_TRUE(leq.err.contains("stops at the empty sample at 2026-12-01T19:00:05; 5 samples with a level after it"))
        << leq.err.toStdString();
    expectFields(parse(run({"stats", gap})), {{"leq", 67.40}, {"samples", 10.0}, {"missing", 1.0}});
    expectFields(parse(run({"stats", gap, "--to", "2026-12-01T19:00:05"})), {{"leq", 60.00}, {"samples", 5.0}});

    // An empty first sample: no data, and where the levels after it are.
    const test::CliResult none = run({"leq", write("first.txt", join({0.0f}, repeat(60.0f, 3)))});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.err.contains("no data (the first sample is empty)"));
    EXPECT_TRUE(none.err.contains("at 2026-12-01T19:00:00; 3 samples")) << none.err.toStdString();
}

// A data set whose header says 1,000 samples (500 at 50 dB, then 500 at 90 dB: the whole is
// 10 log10((500 x 10^5 + 500 x 10^9) / 1000) = 87.0 dB), the file cut after the first 500. Read
// as it stands it would give 50.0 dB: each command refuses it as decode does (code 34) unless
// --accept-damaged, which says so.
TEST_F(CliStats, ADamagedDataSetIsRefusedUnlessAccepted)
{
    std::vector<std::uint16_t> tenths(500, 500);
    tenths.resize(1000, 900);
    const QDateTime start(QDate(2026, 11, 23), QTime(9, 0, 0));
    const LoggedSet whole{start, 1, 0x0F, "00000000", std::vector<std::uint16_t>(10, 600)};
    const LoggedSet cut{start.addSecs(3600), 1, 0x0F, "00000000", tenths};
    const auto write = [this](const QString& name, const std::vector<LoggedSet>& sets, qsizetype keptSamples) {
        QByteArray image = encodeMemoryImage(sets);
        // The last set's samples end the image: keep only the first keptSamples of them.
        image.chop((static_cast<qsizetype>(sets.back().tenths.size()) - keptSamples) * BytesPerSample + 2);
        QFile f(dataDir.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
        return f.fileName();
    };
    const QString rec = write("cut.rec", {cut}, 500);
    const test::CliResult decode = run({"decode", rec});
    EXPECT_EQ(decode.status, 1);
    EXPECT_TRUE(decode.out.startsWith("{\"code\":34,")) << decode.out.toStdString();

    const QString out = dataDir.file("out.ghf");
    const QStringList commands[] = {
        {"stats", rec}, {"leq", rec}, {"export", rec, "-o", out}, {"wav-check", rec, "--set", "1"}};
    for (const QStringList& c : commands) {
        SCOPED_TRACE(c.join(' ').toStdString());
        const test::CliResult r = run(c);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains("decode code 34")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("data set 1 is damaged")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }

    const QJsonObject o = parse(run({"stats", rec, "--accept-damaged"}));
    expectFields(o, {{"leq", 50.0}, {"samples", 500.0}});
    EXPECT_TRUE(o["damaged"].toString().startsWith("data set 1: ")) << o["damaged"].toString().toStdString();
    EXPECT_TRUE(o["damaged"].toString().endsWith("(decode code 34)"));
    const test::CliResult leq = run({"leq", rec, "--accept-damaged"});
    EXPECT_EQ(leq.status, 0);
    EXPECT_EQ(leq.out, "50.0\n");
    EXPECT_TRUE(leq.err.contains("--accept-damaged")) << leq.err.toStdString();
    const test::CliResult exported = run({"export", rec, "-o", out, "--accept-damaged"});
    EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.err.contains("(decode code 34)"));
    EXPECT_TRUE(QFile::exists(out));

    // A whole set beside the damaged one is read as it is.
    const QString two = write("two.rec", {whole, cut}, 500);
    const QJsonObject first = parse(run({"stats", two, "--set", "1"}));
    expectFields(first, {{"leq", 60.0}, {"samples", 10.0}});
    EXPECT_FALSE(first.contains("damaged"));
    EXPECT_EQ(run({"stats", two, "--set", "2"}).status, 1);
}

TEST_F(CliStats, ArgumentErrors)
{
    const test::ScopedTimeZone utc("UTC"); // where +05:00 is never the local offset
    const struct {
        QStringList args;
        int status;
        const char* errContains;
    } cases[] = {
        {{}, 2, "usage: quedral-cli stats FILE [--set N] [--from ISO] [--to ISO] [--blocks 1min|5min|15min|1h|1d] "
                "[--threshold DB] [--min-duration S]"},
        {{"--blocks", "2min"}, 2, "--blocks takes 1min, 5min, 15min, 1h or 1d"},
        {{"--blocks"}, 2, "usage: quedral-cli stats"},
        {{"--from", "yesterday"}, 2, "--from needs a date and time"},
        {{"--to", "2026-13-01"}, 2, "--to needs a date and time"},
        {{"--from", "2026-12-01T08:00:010"}, 2, "--from needs a date and time as YYYY-MM-DDThh:mm:ss: \"2026-12-01T08:00:010\""},
        {{"--to", "2026-12-01T08:00"}, 0, ""},
        {{"--from", "2026-12-01T08:00:00+05:00"}, 2, "2026-12-01T08:00:00+05:00: times are local"},
        {{"--from", "2026-12-01T19:00:00", "--to", "2026-12-01T19:00:00"}, 2, "--from must come before --to"},
        {{"--from", "2026-12-01T19:00:01", "--to", "2026-12-01T19:00:00"}, 2, "--from must come before --to"},
        {{"--threshold", "loud"}, 2, "--threshold needs a level in dB"},
        {{"--threshold", "65", "--min-duration", "-1"}, 2, "--min-duration needs a number of seconds"},
        {{"--min-duration", "3"}, 2, "--min-duration goes with --threshold"},
        {{"--set", "x"}, 2, "--set needs a data set number"},
        {{"--set", "1"}, 1, "--set applies to collection files"},
        {{"--bogus"}, 2, "usage: quedral-cli stats"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const test::CliResult r = run(QStringList{"stats"} + (c.args.isEmpty() ? QStringList() : QStringList{evening()} + c.args));
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(c.errContains)) << r.err.toStdString();
        EXPECT_EQ(r.out.isEmpty(), c.status != 0) << r.out.toStdString();
    }
    const test::CliResult missing = run({"stats", dataDir.file("missing.txt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("no such file")) << missing.err.toStdString();
}
