// The crawl's question about lost work: every kind of window whose data were read or saved,
// changed in every way a user changes them, closed in every way a user closes it, asks before
// the change is gone. Cancel keeps the window and its change; No lets it go. A window without a
// change goes without a question.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "base/datetime.h"
#include "chart/chartmodel.h"
#include "files/collectionfile.h"
#include "files/graphfile.h"
#include "graph/chartsetup.h"
#include "graph/ui/datetimedialog.h"
#include "graph/ui/graphwindow.h"
#include "logger/ui/dataloggercontroller.h"
#include "mainwindowfixture.h"
#include "meter/simulator/simulatedmemory.h"
#include "shell/filecommands.h"

using namespace quedral;

namespace {

enum class Window { GraphFromFile, SavedRecording, DataLoggerFromRec };
enum class Change { None, Annotation, Title, DataSetStart };
enum class Closing { Exit, ChildClose, MainClose };

struct UnsavedCase {
    Window window;
    Change change;
    Closing closing;
};

std::string caseName(const ::testing::TestParamInfo<UnsavedCase>& info)
{
    static const char* windows[] = {"GraphFromFile", "SavedRecording", "DataLoggerFromRec"};
    static const char* changes[] = {"None", "Annotation", "Title", "DataSetStart"};
    static const char* closings[] = {"Exit", "ChildClose", "MainClose"};
    return std::string(windows[int(info.param.window)]) + "_" + changes[int(info.param.change)] + "_" +
           closings[int(info.param.closing)];
}

class CrawlUnsavedTest : public test::MainWindowTest, public ::testing::WithParamInterface<UnsavedCase> {
protected:
    void TearDown() override
    {
        DateTimeDialog::setRunner({});
        test::MainWindowTest::TearDown();
    }
    // The window of the case, its data as read or as just saved.
    GraphWindow* openWindow()
    {
        switch (GetParam().window) {
        case Window::GraphFromFile: {
            ChartModel chart;
            const double t0 = toDays(QDate(2026, 3, 14), QTime(13, 5, 7));
            newChart(chart, 1, 20, t0, t0 + 20 * kSecondInDays, 30, 130);
            for (int i = 0; i < 20; ++i) {
                chart.setXDataII(0, i, t0 + i * kSecondInDays);
                chart.setYData(0, i, 60.0f + 0.5f * i);
            }
            const QString file = data.file("a.ghf");
            EXPECT_TRUE(saveChartState(chart, file));
            EXPECT_TRUE(main->files().openGraphFile(file));
            for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
                if (auto* g = qobject_cast<GraphWindow*>(s->widget()); g && g->caption() == file)
                    return g;
            return nullptr;
        }
        case Window::SavedRecording: {
            GraphWindow* w = main->state().RealTimeGraphWindow;
            prompts.fileNames = {data.file("recording.ghf")};
            EXPECT_TRUE(main->files().saveCommand(*w));
            EXPECT_TRUE(QFile::exists(data.file("recording.ghf")));
            return w;
        }
        case Window::DataLoggerFromRec: {
            const QByteArray image = encodeMemoryImage(defaultLoggedSets());
            const int last = (static_cast<unsigned char>(image[11]) << 16) |
                             (static_cast<unsigned char>(image[12]) << 8) | static_cast<unsigned char>(image[13]);
            EXPECT_TRUE(writeCollectionFile(data.file("d.rec"), image, last));
            prompts.fileNames = {data.file("d.rec")};
            main->dataLogger().openCollectionFile();
            return main->dataLogger().window();
        }
        }
        return nullptr;
    }
    void change(GraphWindow& w)
    {
        switch (GetParam().change) {
        case Change::None: break;
        case Change::Annotation: {
            GraphAnnotation a;
            a.x = w.model().xDataII(0, 5);
            a.y = 70.0;
            a.text = QStringLiteral("gate");
            w.model().setGraphAnnotation(3, a); // the first text a user places
            break;
        }
        case Change::Title: w.model().mainTitle = QStringLiteral("Site 4, north fence"); break; // Graph Option
        case Change::DataSetStart:
            DateTimeDialog::setRunner([](DateTimeDialog& d) {
                d.DatePicker->setDate(QDate(2025, 6, 1));
                d.TimePicker->setTime(QTime(8, 0, 0));
                return int(QDialog::Accepted);
            });
            main->dataLogger().askDataSetStart(0);
            break;
        }
        w.refreshChart();
    }
    // Closes as the case closes; false when the program (or window) refused.
    void close(GraphWindow& w)
    {
        switch (GetParam().closing) {
        case Closing::Exit:
            main->exitProgram();
            if (!main->isVisible()) {
                // Exit asked the application to leave its event loop; let that loop end.
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
                QCoreApplication::exec();
            }
            break;
        case Closing::ChildClose:
            if (auto* frame = qobject_cast<QMdiSubWindow*>(w.parentWidget()))
                frame->close();
            break;
        case Closing::MainClose: main->close(); break;
        }
        QApplication::processEvents();
    }
};

TEST_P(CrawlUnsavedTest, NoUnsavedChangeDisappearsWithoutAQuestion)
{
    QPointer<GraphWindow> w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(prompts.questions.isEmpty()) << prompts.questions.join("; ").toStdString();
    change(*w);

    if (GetParam().change == Change::None) {
        close(*w);
        EXPECT_TRUE(prompts.questions.isEmpty()) << "nothing changed, nothing to ask: "
                                                 << prompts.questions.join("; ").toStdString();
        EXPECT_FALSE(w);
        return;
    }
    prompts.answers = {Answer::Cancel};
    close(*w);
    ASSERT_EQ(prompts.questions.size(), 1) << "the change went without a question";
    EXPECT_TRUE(w) << "Cancel keeps the window and its change";
    const QString expected = GetParam().window == Window::DataLoggerFromRec ? QStringLiteral("Save DataLogger Data ?")
                             : GetParam().window == Window::SavedRecording
                                 ? QStringLiteral("Save Real-Time Graph ?")
                                 : QStringLiteral("Save changes to %1 ?").arg(data.file("a.ghf"));
    EXPECT_EQ(prompts.questions.first(), expected);
    if (!w)
        return;

    prompts.answers = {Answer::No};
    close(*w);
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_FALSE(w) << "No lets the window go";
}

class CrawlSavedTest : public test::MainWindowTest {};

TEST_F(CrawlSavedTest, AChangeIsAskedAboutUntilItIsSaved)
{
    QPointer<GraphWindow> w = main->state().RealTimeGraphWindow.data();
    ASSERT_TRUE(w);
    prompts.fileNames = {data.file("first.ghf"), data.file("second.ghf")};
    ASSERT_TRUE(main->files().saveCommand(*w));
    w->model().mainTitle = QStringLiteral("Site 4");
    prompts.answers = {Answer::Cancel};
    EXPECT_FALSE(main->close());
    EXPECT_EQ(prompts.questions, QStringList({"Save Real-Time Graph ?"}));
    ASSERT_TRUE(w);
    // Saved again: what it shows now is in a file, and it goes without a question.
    ASSERT_TRUE(main->files().saveCommand(*w));
    EXPECT_TRUE(main->close());
    EXPECT_EQ(prompts.questions.size(), 1);
    QApplication::processEvents();
    EXPECT_FALSE(w);
}

std::vector<UnsavedCase> unsavedCases()
{
    std::vector<UnsavedCase> out;
    for (Window w : {Window::GraphFromFile, Window::SavedRecording, Window::DataLoggerFromRec})
        for (Change c : {Change::None, Change::Annotation, Change::Title, Change::DataSetStart})
            for (Closing k : {Closing::Exit, Closing::ChildClose, Closing::MainClose})
                if (c != Change::DataSetStart || w == Window::DataLoggerFromRec) // only data sets have a start
                    out.push_back({w, c, k});
    return out;
}

INSTANTIATE_TEST_SUITE_P(WindowsChangesClosings, CrawlUnsavedTest, ::testing::ValuesIn(unsavedCases()), caseName);

} // namespace
