#include "base/filewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quedral {

namespace {
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Why a write failed. A write that is cut short part-way (the disk filled up during it) leaves
// no error on the device, only in errno, which is cleared before each step and read right after.
QString systemReason(const QFileDevice& out, int savedErrno)
{
    if (savedErrno != 0)
        return QString::fromLocal8Bit(std::strerror(savedErrno));
    return out.errorString();
}

// Runs the fill, then flushes; the reason in *reason when either fails.
bool fillAndFlush(QFileDevice& out, const FileFiller& fill, QString* reason)
{
    QString why;
    errno = 0;
    const bool filled = fill(out, &why);
    const int fillErrno = errno;
    if (!filled) {
        *reason = why.isEmpty() ? systemReason(out, fillErrno) : why;
        return false;
    }
    if (out.error() != QFileDevice::NoError) {
        *reason = systemReason(out, fillErrno);
        return false;
    }
    errno = 0;
    const bool flushed = out.flush() && out.error() == QFileDevice::NoError;
    if (!flushed) {
        *reason = systemReason(out, errno);
        return false;
    }
    return true;
}

// Whether anything at all has the name, a link that leads nowhere included.
bool nameTaken(const QString& fileName)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(fileName).constData(), &st) == 0;
}

// A file beside the target that nothing else uses: NAME.part, NAME.part2, ... Opened as a new
// file (O_EXCL), which never follows a link of that name.
bool openPart(const QString& fileName, QFile& part)
{
    for (int n = 1; n <= 100; ++n) {
        part.setFileName(fileName + (n == 1 ? QStringLiteral(".part") : QStringLiteral(".part%1").arg(n)));
        if (part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!nameTaken(part.fileName()))
            return false;
    }
    return false;
}

// Fills the part file, flushes it to the disk and closes it; the reason when any step fails.
bool writePart(QFile& part, const FileFiller& fill, QString* reason)
{
    bool ok = fillAndFlush(part, fill, reason);
    if (ok && ::fsync(part.handle()) != 0) {
        ok = false;
        *reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    part.close();
    if (ok && part.error() != QFileDevice::NoError) {
        ok = false;
        *reason = part.errorString();
    }
    return ok;
}

// The part file takes the target's name. rename() puts it in the name's place: a link that
// turned up there meanwhile is replaced itself, never written through.
bool replaceWhole(const QString& fileName, const FileFiller& fill, QString* error)
{
    struct stat old {};
    const bool existed = ::lstat(QFile::encodeName(fileName).constData(), &old) == 0;
    QFile part;
    if (!openPart(fileName, part))
        return fail(error, part.errorString());
    QString reason;
    bool ok = writePart(part, fill, &reason);
    if (ok && existed && S_ISREG(old.st_mode))
        ::chmod(QFile::encodeName(part.fileName()).constData(), old.st_mode & 07777); // keeps its permissions
    if (ok && ::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(fileName).constData()) != 0) {
        ok = false;
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!ok) {
        QFile::remove(part.fileName());
        return fail(error, reason);
    }
    return true;
}

bool keepWhole(const QString& fileName, const FileFiller& fill, QString* error)
{
    if (nameTaken(fileName))
        return fail(error, QStringLiteral("%1 already exists").arg(QDir::toNativeSeparators(fileName)));
    QFile part;
    if (!openPart(fileName, part))
        return fail(error, part.errorString());
    QString reason;
    bool ok = writePart(part, fill, &reason);
    // rename() refuses an existing target, so a file that appeared meanwhile is kept too.
    if (ok && !QFile::rename(part.fileName(), fileName)) {
        ok = false;
        reason = nameTaken(fileName) ? QStringLiteral("%1 already exists").arg(QDir::toNativeSeparators(fileName))
                                     : part.errorString();
    }
    if (!ok) {
        QFile::remove(part.fileName());
        return fail(error, reason);
    }
    return true;
}
} // namespace

QString symbolicLinkProblem(const QString& fileName)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(fileName).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return QStringLiteral("it is a symbolic link, and no file is written through a link");
    return {};
}

bool openForAppending(QFile& file, const QString& fileName, QString* error, bool truncate)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : O_APPEND);
    const int fd = ::open(QFile::encodeName(fileName).constData(), flags, 0666);
    if (fd < 0) {
        const int e = errno;
        const QString link = symbolicLinkProblem(fileName);
        return fail(error, e == ELOOP && !link.isEmpty() ? link : QString::fromLocal8Bit(std::strerror(e)));
    }
    const QIODevice::OpenMode mode = truncate ? QIODevice::WriteOnly | QIODevice::Unbuffered
                                              : QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(error, file.errorString());
    }
    return true;
}

bool writeFileWhole(const QString& fileName, const FileFiller& fill, QString* error, ExistingFile existing)
{
    if (const QString link = symbolicLinkProblem(fileName); !link.isEmpty())
        return fail(error, link);
    return existing == ExistingFile::Replace ? replaceWhole(fileName, fill, error) : keepWhole(fileName, fill, error);
}

bool writeFileWhole(const QString& fileName, const QByteArray& body, QString* error, ExistingFile existing)
{
    return writeFileWhole(
        fileName, [&body](QIODevice& out, QString*) { return out.write(body) == body.size(); }, error, existing);
}

bool copyFileWhole(const QString& from, const QString& to, QString* error, ExistingFile existing)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, in.errorString());
    const auto copy = [&in](QIODevice& out, QString* why) {
        char block[64 * 1024];
        for (;;) {
            const qint64 n = in.read(block, sizeof block);
            if (n < 0) {
                *why = in.errorString();
                return false;
            }
            if (n == 0)
                return true;
            if (out.write(block, n) != n)
                return false;
        }
    };
    return writeFileWhole(to, copy, error, existing);
}

} // namespace quedral
