// quedral FILE...: the files named on the command line (a file manager's double click too) open
// as File > Open opens them, one after another in the order given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "base/datetime.h"
#include "chart/chartmodel.h"
#include "files/graphfile.h"
#include "files/textfiles.h"
#include "graph/chartsetup.h"
#include "graph/ui/graphwindow.h"
#include "graph/ui/listwindow.h"
#include "logger/ui/dataloggercontroller.h"
#include "mainwindowfixture.h"
#include "meter/loggedmemory.h"
#include "shell/commandlinefiles.h"
#include "shell/readingpresenter.h"

using namespace quedral;

namespace {

class CommandLineFilesTest : public test::MainWindowTest {
protected:
    // Three points a second apart from 10:00 on 14 March 2026, at 60, 61 and 62 dB.
    static ChartModel threePoints()
    {
        ChartModel chart;
        const double t0 = toDays(QDate(2026, 3, 14), QTime(10, 0, 0));
        newChart(chart, 1, 3, t0, t0 + 3 * kSecondInDays, 30, 130);
        for (int i = 0; i < 3; ++i) {
            chart.setXDataII(0, i, t0 + i * kSecondInDays);
            chart.setYData(0, i, 60.0f + static_cast<float>(i));
        }
        return chart;
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(data.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QString graphText(const QString& name, QChar separator)
    {
        const ChartModel chart = threePoints();
        QFile f(data.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(writeGraphText(f, chart, TextRange{1, 3}, separator), 3);
        return f.fileName();
    }
    // The child windows opened after the first `before`, oldest first.
    QList<QMdiSubWindow*> opened(qsizetype before) const
    {
        return main->mdiArea()->subWindowList(QMdiArea::CreationOrder).mid(before);
    }
};

} // namespace

TEST(commandLineFileKind, ByTheExtensionInAnyCase)
{
    const struct {
        const char* name;
        CommandLineFileKind kind;
    } cases[] = {
        {"/data/survey.ghf", CommandLineFileKind::Graph},   {"SURVEY.GHF", CommandLineFileKind::Graph},
        {"site.rec", CommandLineFileKind::Collection},      {"SITE.REC", CommandLineFileKind::Collection},
        {"levels.txt", CommandLineFileKind::Text},          {"levels.CSV", CommandLineFileKind::Text},
        {"report.pdf", CommandLineFileKind::Unknown},       {"site", CommandLineFileKind::Unknown},
        {"site.rec.bak", CommandLineFileKind::Unknown},     {"ghf", CommandLineFileKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandLineFileKind(c.name), c.kind) << c.name;
}

TEST_F(CommandLineFilesTest, EachFileOpensAsFileOpenOpensItInTheOrderGiven)
{
    ChartModel chart = threePoints();
    const QString ghf = data.file("survey.ghf");
    ASSERT_TRUE(saveChartState(chart, ghf));
    const QString rec = write("SITE.REC", encodeMemoryImage({LoggedSet{QDateTime(QDate(2026, 3, 14), QTime(9, 0)), 1,
                                                                       0x0F, "00000000", {550, 600, 650, 700}}}));
    const QString txt = graphText("levels.txt", QLatin1Char('\t'));
    const QString csv = graphText("levels.csv", QLatin1Char(','));
    const QString pdf = write("report.pdf", "%PDF-1.4\n");

    const qsizetype before = main->mdiArea()->subWindowList().size(); // the panel and the real-time graph
    openCommandLineFiles(*main, {ghf, rec, txt, pdf, csv, data.file("missing.ghf")});
    QApplication::processEvents(); // the opening starts once the event loop runs
    finishFileJob();               // the text file's reading, then the CSV file's
    QApplication::processEvents();

    // The graph file in its window, the collection in the DataLogger window, each text file in a
    // list window; the PDF and the missing file in none.
    const auto windows = opened(before);
    QStringList titles;
    for (const QMdiSubWindow* s : windows)
        titles << s->widget()->windowTitle();
    EXPECT_EQ(titles.join(" | ").toStdString(), QStringList({ghf, "DataLogger", txt, csv}).join(" | ").toStdString());
    ASSERT_EQ(windows.size(), 4);
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), windows.back()) << "the last file opened is in front";
    auto* graph = qobject_cast<GraphWindow*>(windows[0]->widget());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->model().points(), 3);
    EXPECT_EQ(graph->statisticTexts().dataNo, "3");
    ASSERT_NE(main->dataLogger().window(), nullptr);
    EXPECT_EQ(main->dataLogger().window()->statisticTexts().dataNo, "4");
    for (int i : {2, 3}) {
        auto* list = qobject_cast<ListWindow*>(windows[i]->widget());
        ASSERT_NE(list, nullptr) << i;
        EXPECT_EQ(list->table().rowCount(), 3) << i;
    }
    ASSERT_EQ(prompts.messages.size(), 1) << prompts.messages.join('\n').toStdString();
    EXPECT_TRUE(prompts.messages[0].startsWith(pdf + " was not opened: ")) << prompts.messages[0].toStdString();
    EXPECT_TRUE(main->readings().messageLabel().text().startsWith(data.file("missing.ghf") + " was not opened"))
        << main->readings().messageLabel().text().toStdString();
}
