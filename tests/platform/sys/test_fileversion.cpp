/*
 * Checks that Sys::fileVersion finds the version note in programs of this build and gives an empty
 * string for files without a valid one. The test program serves as its own sample: its bytes are
 * read through /proc/self/exe, and altered copies are written to a temporary folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/sys/fileversion.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SELF = u"/proc/self/exe"_s;

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares the count written with the size, so a partial write is reported too.
QString written(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

/// This test program with the text of its version note changed.
QByteArray selfWithNote(const QByteArray &owner, const QByteArray &version)
{
    QByteArray bytes = bytesOf(SELF);
    // The note header (owner size, version size, type; little-endian words) and the owner.
    const QByteArray built(ZORVEL_VERSION);
    // The owner size of 7 is "Zorvel" with its NUL; the version's size counts its NUL as well.
    // Note fields are padded to four bytes, hence the extra zero after the owner.
    const char header[12] = { 7, 0, 0, 0, char(built.size() + 1), 0, 0, 0, 1, 0, 0, 0 };
    const QByteArray note = QByteArray(header, 12) + QByteArray("Zorvel", 7) + QByteArray(1, '\0') + built;
    qsizetype at = bytes.indexOf(note);
    // The note section comes before the program's own constants, which may hold the same bytes.
    if (at < 0) {
        ADD_FAILURE() << "the version note is not in this program";
        return bytes;
    }
    // Skips the 12 header bytes to reach the owner; the version starts 8 bytes later, after the
    // padded name. Replacements overwrite equal lengths, so no offset in the program moves, and an
    // empty argument changes nothing.
    at += 12;
    bytes.replace(at, owner.size(), owner);
    bytes.replace(at + 8, version.size(), version);
    return bytes;
}

} // namespace

TEST(FileVersion, ProgramsOfTheBuildCarryTheirVersion)
{
    EXPECT_EQ(Sys::fileVersion(QStringLiteral(ZORVEL_PROGRAM)), QStringLiteral(ZORVEL_VERSION));
    EXPECT_EQ(Sys::fileVersion(SELF), QStringLiteral(ZORVEL_VERSION));
}

TEST(FileVersion, FilesWithoutTheNoteGiveTheEmptyText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray self = bytesOf(SELF);
    ASSERT_FALSE(self.isEmpty());

    struct Case
    {
        const char *name;
        QString path;
    };
    const Case cases[] = {
        { "missing file", dir.filePath(u"nada"_s) },
        { "empty file", written(dir, u"vacio"_s, QByteArray()) },
        { "text file", written(dir, u"texto.txt"_s, "ZORVEL_VERSION=1.2.3.4\n") },
        { "program cut short", written(dir, u"cortado"_s, self.left(4096)) },
        { "note of another owner", written(dir, u"otro"_s, selfWithNote("Xorvel", {})) },
        { "note that is not four numbers", written(dir, u"malo"_s, selfWithNote({}, "1.2.x")) },
        { "folder", dir.path() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sys::fileVersion(c.path), QString());
    }
}
