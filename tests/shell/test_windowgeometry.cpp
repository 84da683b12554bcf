// Where the child windows go and what of them stays in reach: Tile, Cascade, Run over a
// maximised window, a newly opened file, Ctrl+F4, and the noise statistics on a small screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include "base/datetime.h"
#include "chart/chartmodel.h"
#include "chart/ui/chartwidget.h"
#include "files/graphfile.h"
#include "graph/chartsetup.h"
#include "graph/ui/graphwindow.h"
#include "graph/ui/noisepanel.h"
#include "logger/ui/dataloggercontroller.h"
#include "mainwindowfixture.h"
#include "realtime/ui/realtimecontroller.h"
#include "realtime/ui/realtimesetupdialog.h"
#include "shell/filecommands.h"
#include "shell/mainactions.h"
#include "shell/windowmanager.h"

namespace quedral::test {
namespace {

class WindowGeometryTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ChartModel chart;
        const double t0 = toDays(QDate(2026, 3, 14), QTime(13, 5, 7));
        newChart(chart, 1, 20, t0, t0 + 20 * kSecondInDays, 30, 130);
        for (int i = 0; i < 20; ++i) {
            chart.setXDataII(0, i, t0 + i * kSecondInDays);
            chart.setYData(0, i, 60.0f + 0.5f * i);
        }
        file = data.file("a.ghf");
        ASSERT_TRUE(saveChartState(chart, file));
    }
    // The main window as a user's, un-maximised, on a screen of this size.
    void screen(QSize size)
    {
        main->showNormal();
        main->resize(size);
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
    QMdiArea& area() { return *main->mdiArea(); }
    QMdiSubWindow* openFile()
    {
        const auto before = area().subWindowList();
        EXPECT_TRUE(main->files().openGraphFile(file));
        settle();
        for (QMdiSubWindow* s : area().subWindowList())
            if (!before.contains(s))
                return s;
        return nullptr;
    }
    // How much of the widget shows: its rectangle cut by every parent's, up to the main window.
    static QRect shown(QWidget* w)
    {
        QRect r = w->rect();
        for (QWidget* p = w; p->parentWidget() && !p->isWindow(); p = p->parentWidget())
            r = QRect(p->mapToParent(r.topLeft()), r.size()).intersected(p->parentWidget()->rect());
        return r;
    }
    // A control is in reach when it shows whole, or when it lies inside the content of a scroll
    // area that itself shows whole.
    static bool reachable(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
                QWidget* content = scroll->widget();
                const QRect inContent(w->mapTo(content, QPoint(0, 0)), w->size());
                return content->rect().contains(inContent) && reachable(scroll);
            }
        return shown(w).size() == w->size() && !w->size().isEmpty();
    }

    QString file;
};

// Eight windows tiled on a 1,280 x 800 screen: the main window keeps its size, and each
// window picked from the Window menu shows in the area.
TEST_F(WindowGeometryTest, TileKeepsTheMainWindowOnTheScreen)
{
    screen({1280, 800});
    const QSize before = main->size();
    while (area().subWindowList().size() < 8)
        ASSERT_NE(openFile(), nullptr);
    main->action(MainAction::Tile)->trigger();
    settle();
    EXPECT_EQ(main->size(), before);

    QMenu& menu = *main->menu(MainMenu::Window);
    emit menu.aboutToShow();
    const QRect viewport = area().viewport()->rect();
    for (QAction* a : menu.actions()) {
        if (a->isSeparator() || a == main->action(MainAction::Tile) || a == main->action(MainAction::Cascade))
            continue;
        a->trigger();
        settle();
        QMdiSubWindow* sub = area().activeSubWindow();
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(viewport.contains(sub->geometry().topLeft())) << a->text().toStdString();
    }
}

// Cascaded, every graph window keeps a chart with room to draw and its tool rows.
TEST_F(WindowGeometryTest, CascadeLeavesEveryChartRoomToDraw)
{
    screen({1280, 800});
    while (area().subWindowList().size() < 8)
        ASSERT_NE(openFile(), nullptr);
    main->action(MainAction::Cascade)->trigger();
    settle();
    for (QMdiSubWindow* s : area().subWindowList())
        if (auto* g = qobject_cast<GraphWindow*>(s->widget())) {
            EXPECT_GE(g->chart().height(), 120) << s->geometry().height();
            EXPECT_GE(g->chart().width(), 200);
            EXPECT_GT(g->toolArea()->height(), 0);
        }
}

// Run and the end of the recording bring the real-time graph forward without leaving the
// maximised view (the real-time graph shows maximised, and so does the file's window when it
// is picked again); a file opened afterwards comes to the front.
TEST_F(WindowGeometryTest, RunKeepsAMaximisedWindowMaximisedAndANewFileComesToTheFront)
{
    RealTimeSetupDialog::setRunner([](RealTimeSetupDialog& d) {
        d.edtRealTimeNo->setText("100");
        d.txtRate->setEditText("1");
        d.btnStart->click();
        return d.result();
    });
    screen({1280, 800});
    poll(); // connects
    QMdiSubWindow* fileWindow = openFile();
    ASSERT_NE(fileWindow, nullptr);
    fileWindow->showMaximized();
    settle();
    main->action(MainAction::Run)->trigger();
    settle();
    ASSERT_TRUE(main->state().RealTimeRunning);
    auto maximised = [this] { return area().activeSubWindow() && area().activeSubWindow()->isMaximized(); };
    EXPECT_TRUE(maximised());
    main->action(MainAction::Stop)->trigger();
    settle();
    EXPECT_TRUE(maximised());
    main->windows().restoreChild(*fileWindow->widget());
    settle();
    EXPECT_EQ(area().activeSubWindow(), fileWindow);
    EXPECT_TRUE(fileWindow->isMaximized());

    QMdiSubWindow* second = openFile();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(area().activeSubWindow(), second);
    EXPECT_TRUE(second->isMaximized());
    RealTimeSetupDialog::setRunner(nullptr);
}

TEST_F(WindowGeometryTest, CtrlF4ClosesTheActiveChildWindow)
{
    QMdiSubWindow* sub = openFile();
    ASSERT_NE(sub, nullptr);
    area().setActiveSubWindow(sub);
    const int before = static_cast<int>(area().subWindowList().size());
    QApplication::setActiveWindow(main);
    // The focus inside the child, as after a click in it: its system menu must not claim the keys.
    sub->widget()->setFocus();
    QTest::keyClick(main, Qt::Key_F4, Qt::ControlModifier);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(area().subWindowList().size(), before - 1);
    EXPECT_FALSE(area().subWindowList().contains(sub));
}

// On a 1,024 x 768 screen the DataLogger window fits the area, and every control of the noise
// statistics, on each of its pages, can be reached.
TEST_F(WindowGeometryTest, NoiseStatisticsAreInReachOnASmallScreen)
{
    screen({1024, 768});
    poll();
    QSignalSpy done(&main->dataLogger(), &DataLoggerController::loadFinished);
    main->dataLogger().loadData();
    ASSERT_TRUE(done.wait(30000));
    GraphWindow* w = main->dataLogger().window();
    ASSERT_NE(w, nullptr);
    w->findChild<QAction*>("actNoiseStatistics")->trigger();
    settle();
    QMdiSubWindow* sub = main->frameOf(w);
    EXPECT_LE(sub->width(), area().width());
    EXPECT_LE(sub->minimumSizeHint().width(), area().width());

    NoisePanel& panel = w->noisePanel();
    ASSERT_TRUE(panel.isVisible());
    auto* tabs = panel.findChild<QTabWidget*>("tabNoise");
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        settle();
        QList<QWidget*> controls;
        for (QWidget* c : tabs->widget(i)->findChildren<QWidget*>())
            if (c->isVisible() &&
                (qobject_cast<QAbstractButton*>(c) || qobject_cast<QAbstractSpinBox*>(c) || qobject_cast<QAbstractItemView*>(c)))
                controls << c;
        EXPECT_FALSE(controls.isEmpty());
        for (QWidget* c : controls)
            EXPECT_TRUE(reachable(c)) << tabs->tabText(i).toStdString() << " " << c->objectName().toStdString()
                                      << " shows " << shown(c).width() << "x" << shown(c).height() << " of "
                                      << c->width() << "x" << c->height();
    }
}

} // namespace
} // namespace quedral::test
