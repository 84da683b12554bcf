// The same Leq through every path. For each input `quedral-cli leq`, `stats` and `report` (read
// back with pdftotext) and the graph window's Noise statistics panel give the same Leq, worked
// out apart (python: 10*log10(sum(10**(x/10) for x in xs)/len(xs)) over the levels that count,
// 20.0 to 140.0 dB), or refuse alike. leq ends at the first empty sample: where levels follow
// it, leq says so and gives the Leq of the samples before it, which stats gives up to there.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "base/datetime.h"
#include "chart/chartmodel.h"
#include "cli/clirunner.h"
#include "files/graphfile.h"
#include "graph/chartsetup.h"
#include "graph/graphformat.h"
#include "graph/ui/graphwindow.h"
#include "graph/ui/noisepanel.h"
#include "logger/ui/dataloggercontroller.h"
#include "meter/loggedmemory.h"
#include "shell/mainwindowfixture.h"

using namespace quedral;

namespace {

constexpr double kSec = 1.0 / 86400.0;

class CrossCheck : public test::MainWindowTest {
protected:
    test::CliResult cli(QStringList args) { return test::runCli(std::move(args), data.path()); }

    // A graph file of these levels, one a second from t0, but `pauseAt` (an index) and after it
    // ten minutes later.
    QString graphFile(const QString& name, const std::vector<float>& levels, int pauseAt = -1)
    {
        ChartModel chart;
        const int n = static_cast<int>(levels.size());
        const double t0 = toDays(QDate(2026, 3, 14), QTime(10, 0, 0));
        newChart(chart, 1, n, t0, t0 + (n + 600) * kSec, 30, 130);
        for (int i = 0; i < n; ++i) {
            chart.setXDataII(0, i, t0 + (i + (pauseAt >= 0 && i >= pauseAt ? 600 : 0)) * kSec);
            chart.setYData(0, i, levels[static_cast<std::size_t>(i)]);
        }
        const QString file = data.file(name);
        EXPECT_TRUE(saveChartState(chart, file));
        return file;
    }
    // The graph's text, as the program writes it (tab for .txt, comma for .csv).
    QString textFile(const QString& name, const std::vector<float>& levels, int pauseAt = -1)
    {
        const QString ghf = graphFile(name + ".ghf", levels, pauseAt);
        const test::CliResult r = cli({"export", ghf, "-o", data.file(name)});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return data.file(name);
    }
    QString collection(const QString& name, const std::vector<std::uint16_t>& tenths, qsizetype keptSamples = -1)
    {
        return collection(name, tenths, QDateTime(QDate(2026, 3, 14), QTime(9, 0)), 1, keptSamples);
    }
    // One set of these levels, recorded from `start` (the meter's clock) every `interval` s.
    QString collection(const QString& name, const std::vector<std::uint16_t>& tenths, const QDateTime& start,
                       int interval, qsizetype keptSamples = -1)
    {
        QByteArray image = encodeMemoryImage({LoggedSet{start, interval, 0x0F, "00000000", tenths}});
        if (keptSamples >= 0)
            image.chop((static_cast<qsizetype>(tenths.size()) - keptSamples) * BytesPerSample + 2);
        QFile f(data.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
        return f.fileName();
    }

    // stats' Leq with one decimal; empty when it refuses (the message in err).
    QString statsLeq(const QString& file, QStringList extra, QString* err = nullptr)
    {
        const test::CliResult r = cli(QStringList{"stats", file} + extra);
        if (err)
            *err = r.err;
        if (r.status != 0)
            return {};
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        return QString::number(o["leq"].toDouble(), 'f', 1);
    }
    // The whole graph's Leq on the report's first page; empty when it refuses.
    QString reportLeq(const QString& file, QStringList extra, QString* err = nullptr, QString* page = nullptr)
    {
        const QString pdf = data.file("report.pdf");
        const test::CliResult r = cli(QStringList{"report", file, "-o", pdf, "--force"} + extra);
        if (err)
            *err = r.err;
        if (r.status != 0)
            return {};
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
        p.waitForFinished(-1);
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        if (page)
            *page = text;
        static const QRegularExpression leq(QStringLiteral("Leq (\\d+\\.\\d) dB"));
        return leq.match(text).captured(1);
    }
    // The file opened in the program as a user opens it, and the Leq its panel shows.
    GraphWindow* open(const QString& file)
    {
        if (file.endsWith(".rec")) {
            prompts.fileNames = {file};
            main->dataLogger().openCollectionFile();
            return main->dataLogger().window();
        }
        if (file.endsWith(".ghf")) {
            if (!main->files().openGraphFile(file))
                return nullptr;
        } else {
            if (!main->files().importTextFile(file, file.endsWith(".csv") ? QLatin1Char(',') : QLatin1Char('\t')))
                return nullptr;
            finishFileJob();
            main->files().outputToGraph(); // Output Tabular to graph
            finishFileJob();
        }
        QMdiSubWindow* s = main->mdiArea()->activeSubWindow();
        return s ? qobject_cast<GraphWindow*>(s->widget()) : nullptr;
    }
    static QString panelLeq(GraphWindow& w)
    {
        if (w.noisePanel().isHidden())
            w.findChild<QAction*>("actNoiseStatistics")->trigger();
        QApplication::processEvents(); // the panel works its figures out once the loop is free
        return w.noisePanel().statisticCell(0, 0);
    }
};

#define SKIP_WITHOUT_PDFTOTEXT()                                                                                   \
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())                                                     \
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: scripts/deps.sh installs it"

} // namespace

TEST_F(CrossCheck, EveryPathGivesTheSameLeq)
{
    SKIP_WITHOUT_PDFTOTEXT();
    // The days the clocks change: the meter's clock runs on through the hour the local clock
    // skips in spring and through the one it repeats in autumn.
    const test::ScopedTimeZone berlin("Europe/Berlin");
    const auto rising = [](int first, int step) {
        std::vector<std::uint16_t> tenths;
        for (int k = 0; k < 64; ++k)
            tenths.push_back(static_cast<std::uint16_t>(first + step * k));
        return tenths;
    };
    const float null = kDefaultNullDataValueY;
    const struct {
        const char* name;
        QString file;
        QString leq;        // over the levels that count
        QString leqBefore;  // leq's: up to the first empty sample with levels after it, if any
        const char* stopAt; // that sample's time
    } cases[] = {
        {"collection: a level out of range (the decode's 0.0) at the end",
         collection("range.rec", {550, 600, 650, 700, 750, 800, 100}), "73.9", {}, nullptr},
        {"graph file: a recording stopped early, nulls after its points",
         graphFile("stopped.ghf", {60.0f, 62.5f, 70.2f, 58.1f, null, null, null, null}), "65.4", {}, nullptr},
        {"text: a pause of ten minutes, then 12.5 dB (below the range) at the end",
         textFile("pause.txt", {50.0f, 55.0f, 60.0f, 65.0f, 12.5f}, 2), "60.6", {}, nullptr},
        {"CSV: an empty sample between levels",
         textFile("gap.csv", {70.0f, 71.0f, 72.0f, null, 80.0f, 81.0f}), "77.2", "71.1", "2026-03-14T10:00:03"},
        {"collection: from 01:59:50 on the spring day in Berlin, a minute apart, across the skipped hour"
         " (50.0, 50.5 .. 81.5 dB)",
         collection("spring.rec", rising(500, 5), QDateTime(QDate(2026, 3, 29), QTime(1, 59, 50)), 60), "73.1", {},
         nullptr},
        {"collection: from 01:59:50 on the autumn day in Berlin, a minute apart, across 02:00 to 03:00"
         " (60.0, 60.3 .. 78.9 dB)",
         collection("autumn.rec", rising(600, 3), QDateTime(QDate(2026, 10, 25), QTime(1, 59, 50)), 60), "72.5", {},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::CliResult leq = cli({"leq", c.file});
        ASSERT_EQ(leq.status, 0) << leq.err.toStdString();
        EXPECT_EQ(statsLeq(c.file, {}), c.leq);
        EXPECT_EQ(reportLeq(c.file, {}), c.leq);
        GraphWindow* w = open(c.file);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isHidden()) << "the window is shown with its graph";
        EXPECT_EQ(panelLeq(*w), c.leq);
        if (!c.stopAt) {
            EXPECT_EQ(leq.out.trimmed(), c.leq);
            EXPECT_EQ(leq.err, QString());
            continue;
        }
        EXPECT_EQ(leq.out.trimmed(), c.leqBefore);
        EXPECT_TRUE(leq.err.contains(QStringLiteral("stops at the empty sample at %1").arg(c.stopAt)))
            << leq.err.toStdString();
        EXPECT_EQ(statsLeq(c.file, {"--to", c.stopAt}), c.leqBefore);
    }
}

// A set whose header says 1,000 samples (500 at 50 dB, then 500 at 90 dB: 87.0 dB in all), cut
// after the first 500: every command refuses it as decode does; accepted, every path gives
// 50.0 dB and says that the set is damaged.
TEST_F(CrossCheck, ADamagedSetIsRefusedAlikeOrSaidToBeDamagedEverywhere)
{
    SKIP_WITHOUT_PDFTOTEXT();
    std::vector<std::uint16_t> tenths(500, 500);
    tenths.resize(1000, 900);
    const QString rec = collection("cut.rec", tenths, 500);
    EXPECT_EQ(cli({"decode", rec}).status, 1);

    const test::CliResult leq = cli({"leq", rec});
    QString statsErr, reportErr;
    EXPECT_EQ(leq.status, 1);
    EXPECT_EQ(statsLeq(rec, {}, &statsErr), QString());
    EXPECT_EQ(reportLeq(rec, {}, &reportErr), QString());
    for (const QString& err : {leq.err, statsErr, reportErr})
        EXPECT_TRUE(err.contains("decode code 34") && err.contains("data set 1 is damaged")) << err.toStdString();

    const test::CliResult accepted = cli({"leq", rec, "--accept-damaged"});
    EXPECT_EQ(accepted.out, "50.0\n");
    EXPECT_TRUE(accepted.err.contains("(decode code 34)"));
    EXPECT_EQ(statsLeq(rec, {"--accept-damaged"}), "50.0");
    QString page;
    EXPECT_EQ(reportLeq(rec, {"--accept-damaged"}, nullptr, &page), "50.0");
    EXPECT_TRUE(page.contains("Damaged data set")) << page.toStdString();
    GraphWindow* w = open(rec);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(panelLeq(*w), "50.0");
    const auto* damaged = w->findChild<QLabel*>("lblDamagedDataSet");
    ASSERT_NE(damaged, nullptr);
    EXPECT_FALSE(damaged->isHidden());
}

// The statistic boxes above and below the chart, `graph-info`, `decode` and `stats` count the
// same samples: a null (9999) or the decode's 0.0 is never averaged nor an extreme. Ten levels
// count in each input, 56.0, eight times 60.0 and 64.0: mean 60.0 (600 / 10), max 64.0, min
// 56.0; the ten 0.0 and the null are left out (counting them made the graph's mean 504.7 and its
// extremes 9999.0 and 0.0). With no level that counts every one of them is empty.
TEST_F(CrossCheck, TheStatisticBoxesCountWhatStatsCounts)
{
    const float null = kDefaultNullDataValueY;
    std::vector<float> levels{0.0f, 56.0f, 60.0f, 60.0f, 60.0f, 60.0f};
    levels.insert(levels.end(), 9, 0.0f);
    levels.insert(levels.end(), {null, 60.0f, 60.0f, 60.0f, 60.0f, 64.0f});
    std::vector<std::uint16_t> tenths;
    for (float l : levels)
        tenths.push_back(l == null ? 100 : static_cast<std::uint16_t>(l * 10 + 0.5f)); // 10.0 dB: out of range
    const struct {
        const char* name;
        QString file;
        const char *mean, *max, *min; // nullptr: none
    } cases[] = {
        {"graph file: 0.0 and a null among the levels", graphFile("mixed.ghf", levels), "60.0", "64.0", "56.0"},
        {"collection: levels out of range (the decode's 0.0)", collection("mixed.rec", tenths), "60.0", "64.0",
         "56.0"},
        {"graph file: no level counts", graphFile("empty.ghf", {0.0f, null, 0.0f}), nullptr, nullptr, nullptr},
        {"collection: no level counts", collection("empty.rec", {100, 0, 1500}), nullptr, nullptr, nullptr},
    };
    // As std::string, for readable failures.
    const auto one = [](const QJsonValue& v) {
        return v.isNull() ? std::string() : QString::number(v.toDouble(), 'f', 1).toStdString();
    };
    const auto text = [](const char* v) { return std::string(v ? v : ""); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::CliResult stats = cli({"stats", c.file});
        ASSERT_EQ(stats.status, 0) << stats.err.toStdString();
        const QJsonObject s = QJsonDocument::fromJson(stats.out.toUtf8()).object();
        EXPECT_EQ(one(s["mean"]), text(c.mean));
        EXPECT_EQ(one(s["lmax"]), text(c.max));
        EXPECT_EQ(one(s["lmin"]), text(c.min));

        const bool graph = c.file.endsWith(".ghf");
        const test::CliResult info = cli({graph ? "graph-info" : "decode", c.file});
        ASSERT_EQ(info.status, 0) << info.err.toStdString();
        QJsonObject o = QJsonDocument::fromJson(info.out.toUtf8()).object();
        if (!graph)
            o = o["sets"].toArray()[0].toObject();
        EXPECT_EQ(one(o["average"]), text(c.mean));
        if (graph) {
            EXPECT_EQ(one(o["maximum"]), text(c.max));
            EXPECT_EQ(one(o["minimum"]), text(c.min));
            EXPECT_EQ(o["maximum_time"].toString().toStdString(), s["lmax_time"].toString().toStdString());
            EXPECT_EQ(o["minimum_time"].toString().toStdString(), s["lmin_time"].toString().toStdString());
        }

        GraphWindow* w = open(c.file);
        ASSERT_NE(w, nullptr);
        const auto boxTime = [](const QJsonValue& iso) {
            return iso.isNull() ? QString()
                                : formatDateTime(toDays(QDateTime::fromString(iso.toString(), Qt::ISODate)));
        };
        const auto boxes = [&](const QString& mean, const QString& max, const QString& maxTime, const QString& min,
                               const QString& minTime) {
            const auto box = [](const char* v) { return v ? formatLevel(QString(v).toDouble()) : QString(); };
            EXPECT_EQ(mean.toStdString(), box(c.mean).toStdString());
            EXPECT_EQ(max.toStdString(), box(c.max).toStdString());
            EXPECT_EQ(min.toStdString(), box(c.min).toStdString());
            EXPECT_EQ(maxTime.toStdString(), boxTime(s["lmax_time"]).toStdString());
            EXPECT_EQ(minTime.toStdString(), boxTime(s["lmin_time"]).toStdString());
        };
        w->placeCursors(0, static_cast<int>(levels.size())); // the whole graph between the cursors
        const StatisticTexts t = w->statisticTexts();
        {
            SCOPED_TRACE("the whole graph's boxes");
            boxes(t.average, t.maximum, t.maximumTime, t.minimum, t.minimumTime);
        }
        {
            SCOPED_TRACE("the boxes between the cursors");
            boxes(t.averageBetween, t.maxBetween, t.maxBetweenTime, t.minBetween, t.minBetweenTime);
        }
    }
}
