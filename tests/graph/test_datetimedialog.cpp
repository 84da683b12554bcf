// The "Date Time" dialog as the user types into it: its warning shows only while the typed date
// is not a date, and a half-typed one is refused, never taken as some other date.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include "graph/ui/datetimedialog.h"

using namespace quedral;

TEST(DateTimeDialog, AHalfTypedYearIsRefusedAndOnlyThenWarned)
{
    DateTimeDialog d;
    d.DatePicker->setDisplayFormat("dd.MM.yyyy");
    d.DatePicker->setDate(QDate(2026, 3, 14));
    d.TimePicker->setTime(QTime(9, 30, 0));
    d.show();
    auto* invalid = d.findChild<QLabel*>("lblInvalid");
    auto* ok = d.findChild<QPushButton*>("btnOK");
    ASSERT_NE(invalid, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(invalid->isVisible()) << "nothing typed yet: nothing to correct";

    d.DatePicker->setFocus();
    d.DatePicker->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(d.DatePicker, "20");
    const QString halfTyped = d.DatePicker->findChild<QLineEdit*>()->text();
    ASSERT_EQ(halfTyped, "14.03.20");
    EXPECT_TRUE(invalid->isVisible());

    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible()) << "OK refuses the date";
    EXPECT_EQ(d.result(), 0);
    QTest::keyClick(d.DatePicker, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible()) << "Enter refuses the date";
    EXPECT_EQ(d.DatePicker->findChild<QLineEdit*>()->text(), halfTyped) << "the typed text is kept to correct";
    EXPECT_TRUE(invalid->isVisible());

    QTest::keyClicks(d.DatePicker, "27");
    EXPECT_FALSE(invalid->isVisible());
    QTest::keyClick(d.DatePicker, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.DatePicker->date(), QDate(2027, 3, 14));
    EXPECT_EQ(d.TimePicker->time(), QTime(9, 30, 0));
}
