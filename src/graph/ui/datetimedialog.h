#pragma once
// The "Date Time" dialog: a date and a time of day for a data set's new start.
#include <QDialog>
#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace quedral {

class DateTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateTimeDialog(QWidget* parent = nullptr);

    QDateEdit* DatePicker = nullptr;
    QTimeEdit* TimePicker = nullptr;

    // How the dialog is run; tests replace it to pick and press a button. Returns Accepted or
    // Rejected.
    using Runner = std::function<int(DateTimeDialog&)>;
    static void setRunner(Runner runner);
    static int runModal(DateTimeDialog& dialog);

    // OK takes the date and time only while both are whole: a half-typed field is refused and
    // left as typed for the user to correct.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool typedValid() const;
    // The warning shows while a typed date or time is not valid, and only then.
    void updateWarning();

    QLabel* lblTitle = nullptr;   // what the dialog asks for
    QLabel* lblInvalid = nullptr; // "is not valid, Please correct it."
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace quedral
