#include "graph/ui/datetimedialog.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "base/modalseam.h"

namespace quedral {

DateTimeDialog::DateTimeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmDateTime");
    setWindowTitle("Date Time");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    lblTitle = new QLabel("New start date and time of the data set:", this);
    lblTitle->setObjectName("lblTitle");
    lblInvalid = new QLabel("is not valid, Please correct it.", this);
    lblInvalid->setObjectName("lblInvalid");
    // Hidden until a typed date needs correcting; its place is kept so that nothing moves.
    QSizePolicy keepPlace = lblInvalid->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    lblInvalid->setSizePolicy(keepPlace);
    lblInvalid->hide();
    DatePicker = new QDateEdit(this);
    DatePicker->setObjectName("DatePicker");
    DatePicker->setCalendarPopup(true);
    TimePicker = new QTimeEdit(this);
    TimePicker->setObjectName("TimePicker");
    TimePicker->setDisplayFormat("HH:mm:ss");
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    grid->addWidget(lblTitle, 0, 0, 1, 2);
    grid->addWidget(lblInvalid, 1, 0, 1, 2);
    grid->addWidget(DatePicker, 2, 0);
    grid->addWidget(TimePicker, 2, 1);
    grid->addWidget(btnOK, 3, 0);
    grid->addWidget(btnCancel, 3, 1);
    // A click on a button leaves the focus in the field, so that a half-typed date is seen as
    // typed rather than put back to the last whole one when the field loses the focus.
    btnOK->setFocusPolicy(Qt::TabFocus);
    btnCancel->setFocusPolicy(Qt::TabFocus);
    for (QAbstractSpinBox* picker : {static_cast<QAbstractSpinBox*>(DatePicker), static_cast<QAbstractSpinBox*>(TimePicker)}) {
        picker->installEventFilter(this);
        if (auto* edit = picker->findChild<QLineEdit*>())
            connect(edit, &QLineEdit::textChanged, this, [this] { updateWarning(); });
    }
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool DateTimeDialog::typedValid() const
{
    return DatePicker->hasAcceptableInput() && TimePicker->hasAcceptableInput();
}

void DateTimeDialog::updateWarning() { lblInvalid->setVisible(!typedValid()); }

void DateTimeDialog::accept()
{
    if (!typedValid()) {
        updateWarning();
        return;
    }
    QDialog::accept();
}

bool DateTimeDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a field would first put a half-typed value back to the last whole one.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !typedValid()) {
            updateWarning();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DateTimeDialog::setRunner(Runner r) { ModalSeam<DateTimeDialog>::set(std::move(r)); }

int DateTimeDialog::runModal(DateTimeDialog& dialog) { return ModalSeam<DateTimeDialog>::run(dialog); }

} // namespace quedral
