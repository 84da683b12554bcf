// Opening outside files for reading: regular files only, after following links, with a bound.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "base/inputfile.h"

using namespace quedral;

namespace {

class InputFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(name); }
    QString write(const char* name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir dir;
};

} // namespace

// What is not a regular file is refused before a byte is read: a device that never ends, a FIFO
// nobody writes to (opening it must not wait) and a folder; links are followed.
TEST_F(InputFileTest, OnlyRegularFilesAreRead)
{
    const QString regular = write("ten.bin", "0123456789");
    ASSERT_TRUE(QFile::link(regular, path("link.bin")));
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero.rec")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.txt")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ghf"));
    const struct {
        const char* name;
        qint64 maxBytes;
        const char* errorContains; // nullptr: read
    } cases[] = {
        {"ten.bin", 10, nullptr},
        {"ten.bin", kAnySize, nullptr},
        {"link.bin", 10, nullptr},
        {"ten.bin", 9, "more than the 9"},
        {"zero.rec", kAnySize, "not a regular file"},
        {"zero.rec", 1 << 20, "not a regular file"},
        {"fifo.txt", kAnySize, "not a regular file"},
        {"folder.ghf", kAnySize, "folder"},
        {"missing.txt", kAnySize, "No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<QByteArray> bytes = readInputFile(path(c.name), c.maxBytes, &error);
        QFile file;
        QString openError;
        const bool opened = openInputFile(file, path(c.name), c.maxBytes, &openError);
        if (!c.errorContains) {
            ASSERT_TRUE(bytes.has_value()) << error.toStdString();
            EXPECT_EQ(*bytes, QByteArray("0123456789"));
            EXPECT_TRUE(opened);
            EXPECT_EQ(file.readAll(), QByteArray("0123456789"));
        } else {
            EXPECT_FALSE(bytes.has_value());
            EXPECT_TRUE(error.contains(c.errorContains)) << error.toStdString();
            EXPECT_FALSE(opened);
            EXPECT_FALSE(file.isOpen());
            EXPECT_EQ(openError, error);
        }
    }
}

TEST_F(InputFileTest, AnEmptyFileIsReadAsEmpty)
{
    const std::optional<QByteArray> bytes = readInputFile(write("empty", {}), 0);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->isEmpty());
}

// A file may hold more than its size said when it was opened: a /proc file says 0 bytes and
// then gives its text. Past the bound it is refused, never handed back cut to the bound; within
// the bound it is read whole.
TEST_F(InputFileTest, AFileThatGrowsPastTheBoundIsRefusedNotCut)
{
    const QString proc = QStringLiteral("/proc/self/status");
    if (!QFile::exists(proc))
        GTEST_SKIP() << "no /proc here";
    const std::optional<QByteArray> whole = readInputFile(proc, kAnySize);
    ASSERT_TRUE(whole.has_value());
    ASSERT_GT(whole->size(), 64) << "a /proc status is more than a line";
    for (const qint64 bound : {qint64(0), qint64(1), qint64(16), qint64(63)}) {
        SCOPED_TRACE(bound);
        QString error;
        const std::optional<QByteArray> cut = readInputFile(proc, bound, &error);
        EXPECT_FALSE(cut.has_value()) << "handed back " << (cut ? cut->size() : 0) << " bytes";
        EXPECT_TRUE(error.contains("grew past")) << error.toStdString();
    }
    const std::optional<QByteArray> roomy = readInputFile(proc, qint64(1) << 20);
    ASSERT_TRUE(roomy.has_value());
    EXPECT_TRUE(roomy->startsWith("Name:")) << roomy->left(40).toStdString();
    EXPECT_TRUE(roomy->endsWith('\n'));
}
