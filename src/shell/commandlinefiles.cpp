#include "shell/commandlinefiles.h"

#include <QEvent>
#include <QFileInfo>
#include <QObject>
#include <QTimer>

#include "base/prompter.h"
#include "files/graphtext.h"
#include "logger/ui/dataloggercontroller.h"
#include "shell/filecommands.h"
#include "shell/filejob.h"
#include "shell/mainwindow.h"

namespace quedral {

CommandLineFileKind commandLineFileKind(const QString& file)
{
    if (FileCommands::isGraphFile(file))
        return CommandLineFileKind::Graph;
    if (QFileInfo(file).suffix().compare(QLatin1String("rec"), Qt::CaseInsensitive) == 0)
        return CommandLineFileKind::Collection;
    if (graphTextSeparator(file))
        return CommandLineFileKind::Text;
    return CommandLineFileKind::Unknown;
}

namespace {

// Opens the files in turn; lives as a child of the main window until the last one is open.
class FileOpener : public QObject {
public:
    FileOpener(MainWindow& main, const QStringList& files) : QObject(&main), m_main(main), m_files(files)
    {
        // A text file's reading ends with the file job: the next file follows it.
        connect(&m_main.files().job(), &FileJob::jobFinished, this, [this] {
            if (m_waiting) {
                m_waiting = false;
                openNext();
            }
        });
    }

    // Opens the files once the main window is active: a desktop activates it a moment after it
    // shows, and the window that had the focus then comes back to the front, over the files
    // just opened. A desktop that does not activate it (no window manager) gets them all the same.
    void start()
    {
        if (m_main.isActiveWindow()) {
            openNext();
            return;
        }
        m_main.installEventFilter(this);
        QTimer::singleShot(kActivationWaitMs, this, [this] { begin(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The focus goes back to its window right after the activation: open after that.
        if (watched == &m_main && event->type() == QEvent::WindowActivate)
            QTimer::singleShot(0, this, [this] { begin(); });
        return false;
    }

    void openNext()
    {
        while (!m_files.isEmpty()) {
            const QString file = m_files.takeFirst();
            switch (commandLineFileKind(file)) {
            case CommandLineFileKind::Graph:
                m_main.files().openGraphFile(file);
                break;
            case CommandLineFileKind::Collection:
                m_main.dataLogger().openCollectionFile(file);
                break;
            case CommandLineFileKind::Text:
                if (m_main.files().job().running()) {
                    m_files.prepend(file); // its turn comes when the running job ends
                    m_waiting = true;
                    return;
                }
                if (m_main.files().importTextFile(file, *graphTextSeparator(file))) {
                    m_waiting = true;
                    return;
                }
                break;
            case CommandLineFileKind::Unknown:
                Prompter::instance().message(
                    QStringLiteral("%1 was not opened: Quedral opens graph files (.ghf), data set collections "
                                   "(.rec) and text files (.txt, .csv).")
                        .arg(file));
                break;
            }
        }
        deleteLater();
    }

private:
    static constexpr int kActivationWaitMs = 2000;

    void begin()
    {
        if (m_started)
            return;
        m_started = true;
        m_main.removeEventFilter(this);
        openNext();
    }

    MainWindow& m_main;
    bool m_started = false;
    QStringList m_files;
    bool m_waiting = false; // for the file job reading a text file
};

} // namespace

void openCommandLineFiles(MainWindow& main, const QStringList& files)
{
    if (files.isEmpty())
        return;
    auto* opener = new FileOpener(main, files);
    // Once the main window is up and the event loop runs.
    QTimer::singleShot(0, opener, [opener] { opener->start(); });
}

} // namespace quedral
