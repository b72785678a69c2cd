/*
 * Sends Qt log messages through a Sys::LogFile into a temporary folder and then reads the files
 * back. One test looks at the line format, the file and folder permissions and the end of logging
 * when the object goes away; the other forces rotation and checks sizes, names and which lines
 * survive.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/sys/logfile.h"

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcPrueba, "zorvel.prueba")

// What the group and everyone else may do with a file.
constexpr QFile::Permissions ajenos = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
    | QFile::WriteOther | QFile::ExeOther;

QString contenido(const QString &archivo)
{
    QFile file(archivo);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(LogFile, WritesTimeCategoryLevelAndTextOnePerLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString carpeta = dir.filePath(u"estado/zorvel"_s);
    {
        // The inner block ends the log's life before the file is read. The warning sent after it
        // must not reach the file, so exactly two lines are expected.
        Sys::LogFile log(carpeta);
        EXPECT_EQ(log.fileName(), carpeta + u"/zorvel.log"_s);
        qCWarning(lcPrueba) << "impresora sin papel";
        qCInfo(lcPrueba) << "caja abierta";
    }
    qCWarning(lcPrueba) << "after the log is gone";
    const QStringList lineas = contenido(carpeta + u"/zorvel.log"_s).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_TRUE(lineas[0].endsWith(u" zorvel.prueba warning: impresora sin papel"_s)) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[1].endsWith(u" zorvel.prueba info: caja abierta"_s)) << lineas[1].toStdString();
    EXPECT_EQ(QFileInfo(carpeta + u"/zorvel.log"_s).permissions() & ajenos, QFile::Permissions());
    EXPECT_EQ(QFileInfo(carpeta).permissions() & ajenos, QFile::Permissions()) << "the folder too";
}

TEST(LogFile, RotatesBySizeKeepingAFixedNumberOfFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 maximo = 2000;
    {
        // Three old files plus the current one hold at most 4 x 2000 = 8000 bytes. Each line takes
        // at least 32 bytes even without its time, so 400 lines exceed that and the first must be
        // gone.
        Sys::LogFile log(dir.path(), maximo, 3);
        for (int i = 0; i < 400; ++i)
            qCWarning(lcPrueba).noquote() << u"linea"_s << i;
    }
    QStringList archivos = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(archivos, QStringList({ u"zorvel.log"_s, u"zorvel.log.1"_s, u"zorvel.log.2"_s, u"zorvel.log.3"_s }));
    for (const QString &archivo : archivos)
        EXPECT_LE(QFileInfo(dir.filePath(archivo)).size(), maximo) << archivo.toStdString();
    // The newest lines are in the current file, the ones just before in ".1".
    EXPECT_TRUE(contenido(dir.filePath(u"zorvel.log"_s)).contains(u"linea 399\n"_s));
    const QString anterior = contenido(dir.filePath(u"zorvel.log.1"_s));
    const QString actual = contenido(dir.filePath(u"zorvel.log"_s));
    // Takes the last word of the current file's first line, its number. The line numbered one
    // lower must be in ".1", which shows that rotation lost nothing in between.
    const int primeraActual = actual.section(u'\n', 0, 0).section(u' ', -1).toInt();
    EXPECT_TRUE(anterior.contains(u"linea %1\n"_s.arg(primeraActual - 1)));
    EXPECT_FALSE(contenido(dir.filePath(u"zorvel.log.3"_s)).contains(u"linea 0\n"_s)) << "the oldest were dropped";
    // Every file, the one a rotation made anew included, is the user's alone.
    for (const QString &archivo : archivos)
        EXPECT_EQ(QFileInfo(dir.filePath(archivo)).permissions() & ajenos, QFile::Permissions()) << archivo.toStdString();
}

} // namespace
