/*
 * Runs Settings::Store against a real INI file in a temporary folder and checks both sides of it:
 * what the store reads back and which bytes are left on disk. Tests usually plant the file as raw
 * bytes, act through the store, then compare the file with the expected bytes, so the format
 * itself is pinned down along with the values. Another group puts links, pipes, folders or damaged
 * data where the settings or lock file belongs and expects a refusal with a message. The Spanish
 * wording of system and Qt errors, on which those messages rely, is tested here as well.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/settings/store.h"
#include "platform/settings/store_p.h"
#include "platform/text/systemerror.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Googletest builds a new fixture object for each test, so each one gets a folder of its own.
// m_path only names a file there: nothing exists at that path until a test or a store writes it.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on without
        // its folder.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(u"settings.ini"_s);
    }

    // Opening with WriteOnly truncates, so the bytes become the whole file. QFile closes and
    // flushes when it goes out of scope, hence the data is on disk once this returns. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened gives the same empty array as an empty one, so compare with
    // non-empty bytes when the file's existence matters.
    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(StoreTest, ValuesComeBackVerbatimFromAFreshStore)
{
    // Each value holds something an INI reader might trim, split, unescape or take for a comment
    // or a header. The null string has to come back as an empty value, not as "default". All cases
    // go to the same name in the same file, so each round also replaces the previous value.
    const QString cases[] = {
        u"  servidor-central  "_s,
        u"C:\\Archivos de programa\\Datos\\"_s,
        u"/var/lib/firebird/Año Contable/"_s,
        u"a=b;c # no es comentario"_s,
        u"=empieza con igual"_s,
        u"[no es sección]"_s,
        u"; tampoco comentario"_s,
        QString(),
        u"ñandú ÁÉÍÓÚ €"_s,
    };
    for (const QString &value : cases) {
        SCOPED_TRACE(value.toStdString());
        Settings::Store writer(m_path);
        ASSERT_TRUE(writer.writeString(u"Zorvel"_s, u"Directorio BD"_s, value)) << writer.errorString().toStdString();
        // A second store does the reading, so the value has to come from the file and not from
        // anything the writer remembers.
        const Settings::Store reader(m_path);
        EXPECT_EQ(reader.readString(u"Zorvel"_s, u"Directorio BD"_s, u"default"_s), value);
        EXPECT_TRUE(reader.valueExists(u"Zorvel"_s, u"Directorio BD"_s));
        // Other programs read the file as plain UTF-8 text: no escaping, no quoting.
        EXPECT_TRUE(fileBytes().contains((u"Directorio BD="_s + value + u'\n').toUtf8()));
    }
}

TEST_F(StoreTest, NamesAndSectionsMatchWithoutRegardToCase)
{
    Settings::Store store(m_path);
    ASSERT_TRUE(store.writeString(u"Zorvel"_s, u"Servidor"_s, u"uno"_s));
    EXPECT_EQ(store.readString(u"ZORVEL"_s, u"servidor"_s), u"uno"_s);

    // Both the section and the name differ in case from what is on disk; a case-sensitive search
    // would add a second section here.
    ASSERT_TRUE(store.writeString(u"zorvel"_s, u"SERVIDOR"_s, u"dos"_s));
    EXPECT_EQ(store.readString(u"Zorvel"_s, u"Servidor"_s), u"dos"_s);
    EXPECT_EQ(store.sections(), QStringList { u"Zorvel"_s });
    // The second write replaced the value in place and kept the spelling already in the file.
    EXPECT_EQ(fileBytes(), QByteArray("[Zorvel]\nServidor=dos\n"));
}

TEST_F(StoreTest, AFileOfManySectionsListsEachOnceInFileOrder)
{
    // Each name is compared with those listed so far: a file of many sections must not cost
    // their square. Every tenth header repeats an earlier one in other letters.
    QByteArray bytes;
    QStringList expected;
    // At i = 9 the extra header is "[ SISTEMA4 ]", which must match the earlier "[Sistema4]" in
    // spite of its capitals and the blanks inside the brackets. The loop makes 20000 such repeats,
    // none of which goes into the expected list, so 220000 headers must give 200000 names.
    for (int i = 0; i < 200000; ++i) {
        const QString name = u"Sistema%1"_s.arg(i);
        expected << name;
        bytes += '[' + name.toUtf8() + "]\nValor=" + QByteArray::number(i) + '\n';
        if (i % 10 == 9)
            bytes += "[ " + u"sistema%1"_s.arg(i - 5).toUpper().toUtf8() + " ]\n";
    }
    writeFile(bytes);
    const QStringList sections = Settings::Store(m_path).sections();
    // Stops at a wrong count, before the two long lists are compared element by element.
    ASSERT_EQ(sections.size(), expected.size());
    EXPECT_EQ(sections, expected);
}

TEST_F(StoreTest, MissingOrUnreadableValuesGiveTheDefault)
{
    // Nothing creates this file: reading from a path that does not exist is an ordinary case that
    // yields the caller's defaults and an empty section list.
    const Settings::Store noFile(m_dir.filePath(u"none.ini"_s));
    EXPECT_EQ(noFile.readString(u"Zorvel"_s, u"Servidor"_s, u"x"_s), u"x"_s);
    EXPECT_EQ(noFile.readInteger(u"Zorvel"_s, u"Baudios"_s, 9600), 9600);
    EXPECT_TRUE(noFile.readBool(u"Zorvel"_s, u"Barra"_s, true));
    EXPECT_TRUE(noFile.sections().isEmpty());

    writeFile("[Zorvel]\nBaudios= 4800 \nImp_Win=-1\nBarra=0\nAsistente=2\nPuerto_Cajon=abc\nAyudante=\n"
              "[Otro]\nServidor=de otro sistema\n");
    const Settings::Store store(m_path);
    // The blanks around 4800 do not spoil the number, although readString would return them as
    // part of the value.
    EXPECT_EQ(store.readInteger(u"Zorvel"_s, u"Baudios"_s, 9600), 4800);
    EXPECT_EQ(store.readInteger(u"Zorvel"_s, u"Imp_Win"_s, 0), -1);
    // "abc" is present but is no number, so the caller's 7 comes back, just as if the name were
    // missing.
    EXPECT_EQ(store.readInteger(u"Zorvel"_s, u"Puerto_Cajon"_s, 7), 7);
    EXPECT_FALSE(store.readBool(u"Zorvel"_s, u"Barra"_s, true));
    // Any number other than zero counts as true, here 2. The next two checks read "abc" with
    // opposite defaults, which shows that the default decides and not a fixed answer for bad text.
    EXPECT_TRUE(store.readBool(u"Zorvel"_s, u"Asistente"_s, false));
    EXPECT_TRUE(store.readBool(u"Zorvel"_s, u"Puerto_Cajon"_s, true));
    EXPECT_FALSE(store.readBool(u"Zorvel"_s, u"Puerto_Cajon"_s, false));
    // Present but empty is a value, not a missing one.
    EXPECT_EQ(store.readString(u"Zorvel"_s, u"Ayudante"_s, u"Merlin"_s), QString());
    // A value of another section is not seen.
    EXPECT_EQ(store.readString(u"Zorvel"_s, u"Servidor"_s, u"none"_s), u"none"_s);
    EXPECT_EQ(store.readString(u"Nada"_s, u"Servidor"_s, u"none"_s), u"none"_s);
}

TEST_F(StoreTest, IntegersAndBooleansAreWrittenAsDecimalText)
{
    // The file does not exist yet: the first write creates it with its section, and later names
    // follow in the order they were written. Booleans are stored as 1 and 0.
    Settings::Store store(m_path);
    ASSERT_TRUE(store.writeInteger(u"Zorvel"_s, u"Baudios"_s, 19200));
    ASSERT_TRUE(store.writeInteger(u"Zorvel"_s, u"Imp_Win"_s, -1));
    ASSERT_TRUE(store.writeBool(u"Zorvel"_s, u"Barra"_s, true));
    ASSERT_TRUE(store.writeBool(u"Zorvel"_s, u"Asistente"_s, false));
    EXPECT_EQ(fileBytes(), QByteArray("[Zorvel]\nBaudios=19200\nImp_Win=-1\nBarra=1\nAsistente=0\n"));
}

TEST_F(StoreTest, RewriteKeepsCommentsOtherSectionsAndUnknownLines)
{
    // The file starts with a UTF-8 byte order mark and uses CR LF throughout. Both must survive a
    // rewrite, and the mark must not keep the first line from being read as a comment.
    writeFile("\xEF\xBB\xBF; settings of this machine\r\n"
              "[Zorvel]\r\n"
              "Servidor=viejo\r\n"
              "# the folder ends with its separator\r\n"
              "Directorio BD=/datos/\r\n"
              "a line we do not understand\r\n"
              "\r\n"
              "[Otro]\r\n"
              "Servidor=otro\r\n");
    Settings::Store store(m_path);
    ASSERT_TRUE(store.writeString(u"Zorvel"_s, u"Servidor"_s, u"nuevo"_s));
    // A new name goes after the last name=value line of its section, not at the section's end:
    // Tema lands below "Directorio BD" and above the line that is not understood and the blank
    // one.
    ASSERT_TRUE(store.writeString(u"Zorvel"_s, u"Tema"_s, u"Iceberg Classico"_s));
    // A section not yet in the file is added at the end, with an empty line before its header.
    ASSERT_TRUE(store.writeString(u"Tercero"_s, u"Servidor"_s, u"tres"_s));
    // Every line keeps its CR LF ending, new lines included.
    EXPECT_EQ(fileBytes(),
        QByteArray("\xEF\xBB\xBF; settings of this machine\r\n"
                   "[Zorvel]\r\n"
                   "Servidor=nuevo\r\n"
                   "# the folder ends with its separator\r\n"
                   "Directorio BD=/datos/\r\n"
                   "Tema=Iceberg Classico\r\n"
                   "a line we do not understand\r\n"
                   "\r\n"
                   "[Otro]\r\n"
                   "Servidor=otro\r\n"
                   "\r\n"
                   "[Tercero]\r\n"
                   "Servidor=tres\r\n"));
    EXPECT_EQ(store.sections(), (QStringList { u"Zorvel"_s, u"Otro"_s, u"Tercero"_s }));
}

TEST_F(StoreTest, EachReadSeesTheFileAsItIsNow)
{
    // The store is built before the file exists and stays the same object while the file changes
    // twice beneath it. Contents cached at construction or at the first read would fail the checks
    // below.
    const Settings::Store store(m_path);
    writeFile("[Zorvel]\nServidor=uno\n");
    EXPECT_EQ(store.readString(u"Zorvel"_s, u"Servidor"_s), u"uno"_s);
    writeFile("[Zorvel]\nServidor=dos\n[Nuevo]\n");
    EXPECT_EQ(store.readString(u"Zorvel"_s, u"Servidor"_s), u"dos"_s);
    EXPECT_EQ(store.sections(), (QStringList { u"Zorvel"_s, u"Nuevo"_s }));
}

TEST_F(StoreTest, CreateSectionAddsItOnce)
{
    Settings::Store store(m_path);
    ASSERT_TRUE(store.createSection(u"Zorvel"_s));
    // Asking for a section that exists under another spelling succeeds without a change: no second
    // header, and the first spelling stays.
    ASSERT_TRUE(store.createSection(u"ZORVEL"_s));
    EXPECT_EQ(fileBytes(), QByteArray("[Zorvel]\n"));
    EXPECT_EQ(store.sections(), QStringList { u"Zorvel"_s });
}

TEST_F(StoreTest, AWriteThatCannotReachTheFileFailsLoudly)
{
    // Root ignores permission bits, so the unwritable places are ones that cannot exist.
    writeFile("[Zorvel]\n");
    const QString paths[] = {
        m_dir.filePath(u"missing-folder/settings.ini"_s),
        m_path + u"/settings.ini"_s, // its folder is a file
    };
    // The first path fails with ENOENT, its folder being absent, and the second with ENOTDIR,
    // since settings.ini was just written as a file. The message check accepts either reason for
    // both paths.
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        Settings::Store store(path);
        EXPECT_FALSE(store.writeString(u"Zorvel"_s, u"Servidor"_s, u"x"_s));
        EXPECT_FALSE(store.errorString().isEmpty());
        // The system's reason is said in Spanish too, not in the system's English.
        EXPECT_TRUE(store.errorString().contains(Text::systemErrorText(ENOENT))
            || store.errorString().contains(Text::systemErrorText(ENOTDIR)))
            << store.errorString().toStdString();
        // The texts come from strerror itself, so the check follows the system's own wording
        // instead of a copy kept here.
        EXPECT_FALSE(store.errorString().contains(QString::fromLocal8Bit(std::strerror(ENOENT))));
        EXPECT_FALSE(store.errorString().contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))));
        EXPECT_FALSE(store.createSection(u"Zorvel"_s));
        // Neither failed call may leave a file behind at the path.
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(SystemErrorText, TheSystemsReasonsAreSaidInSpanish)
{
    struct Case
    {
        int errnum;
        QString spanish;
    };
    // The last entry is a number without a text of its own; it must still give a message, one that
    // carries the number.
    const Case cases[] = {
        { EACCES, u"Permiso denegado"_s },
        { ENOENT, u"No existe el archivo o la carpeta"_s },
        { ENOSPC, u"No queda espacio en el dispositivo"_s },
        { EROFS, u"Sistema de archivos de sólo lectura"_s },
        { 4095, u"Error del sistema 4095"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.errnum);
        EXPECT_EQ(Text::systemErrorText(c.errnum), c.spanish);
    }
    // A message of Qt's that ends in the system's own text.
    const QString english = QString::fromLocal8Bit(std::strerror(EACCES));
    // Only the system's text at the end is replaced; the path before it stays as it is. The next
    // two lines cover a message without any prefix and one that matches nothing.
    EXPECT_EQ(Text::inSpanish(u"/srv/zorvel/settings.ini: "_s + english), u"/srv/zorvel/settings.ini: Permiso denegado"_s);
    EXPECT_EQ(Text::inSpanish(english), u"Permiso denegado"_s);
    EXPECT_EQ(Text::inSpanish(u"Formato desconocido"_s), u"Formato desconocido"_s) << "other texts stay";
}

TEST(SystemErrorText, QtsTextsOfSocketsProgramsAndPortsAreSaidInSpanish)
{
    // The system's texts are taken at run time, so the inputs match what the C library in use
    // really says.
    const QString noFile = QString::fromLocal8Bit(std::strerror(ENOENT));
    const QString busy = QString::fromLocal8Bit(std::strerror(EBUSY));
    const QString refused = QString::fromLocal8Bit(std::strerror(ECONNREFUSED));
    struct Case
    {
        QString english, spanish;
    };
    // What stands before the known text is kept, be it an address, a device or a phrase already in
    // Spanish. "Process failed to start: " followed by a system reason needs both halves
    // translated, and a text that is already Spanish passes through unchanged.
    const Case cases[] = {
        { u"192.168.1.50:4001: Host not found"_s, u"192.168.1.50:4001: No se encontró el equipo"_s },
        { u"192.168.1.50:4001: "_s + refused, u"192.168.1.50:4001: Conexión rechazada"_s },
        { u"192.168.1.50:4001: The remote host closed the connection"_s,
            u"192.168.1.50:4001: El otro equipo cerró la conexión"_s },
        { u"192.168.1.50:4001: no se pudo escribir: Socket operation timed out"_s,
            u"192.168.1.50:4001: no se pudo escribir: Se agotó el tiempo de espera de la conexión"_s },
        { u"/dev/ttyS0: "_s + busy, u"/dev/ttyS0: El dispositivo o recurso está ocupado"_s },
        { u"/usr/bin/luces: Process crashed"_s, u"/usr/bin/luces: El programa terminó de forma anormal"_s },
        { u"Process failed to start: "_s + noFile,
            u"No se pudo iniciar el programa: No existe el archivo o la carpeta"_s },
        { u"fondo.jpg: Unsupported image format"_s, u"fondo.jpg: Formato de imagen no reconocido"_s },
        { u"Unknown error"_s, u"Error desconocido"_s },
        { u"El archivo está dañado"_s, u"El archivo está dañado"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english.toStdString());
        EXPECT_EQ(Text::inSpanish(c.english), c.spanish);
    }

    // What a program that cannot start really says.
    QProcess missing;
    // Nothing exists at this path, so the start fails and QProcess composes the message itself.
    // The checks look for the reason only, leaving the words around it free.
    missing.start(u"/nonexistent/zorvel-luces"_s, {});
    EXPECT_FALSE(missing.waitForStarted());
    const QString said = Text::inSpanish(missing.errorString());
    EXPECT_FALSE(said.contains(noFile)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"No existe el archivo o la carpeta"_s)) << said.toStdString();
}

TEST_F(StoreTest, WhatTheFileCannotHoldIsRefusedAndTheFileStaysAsItWas)
{
    writeFile("[Zorvel]\nServidor=uno\n");
    struct Case
    {
        QString section;
        QString name;
        QString value;
    };
    // Each entry would be read back as something else if it were written. Since a line is split at
    // its first equals sign, "Ser=vidor" with value x would return as the name "Ser" holding
    // "vidor=x". A line break would end the value early, a leading semicolon would make the line a
    // comment, and a bracket inside the section would close its header too soon. A blank section
    // or an empty name leaves nothing to look up.
    const Case cases[] = {
        { u"Zorvel"_s, u"Servidor"_s, u"dos\ntres"_s },
        { u"Zorvel"_s, u"Servidor"_s, u"dos\r"_s },
        { u"Zorvel"_s, u"Ser=vidor"_s, u"x"_s },
        { u"Zorvel"_s, QString(), u"x"_s },
        { u"Zorvel"_s, u"; comentario"_s, u"x"_s },
        { u"Zor]vel"_s, u"Servidor"_s, u"x"_s },
        { u"  "_s, u"Servidor"_s, u"x"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.section + u'|' + c.name + u'|' + c.value).toStdString());
        // A new store for each case, so the error text checked below cannot be left over from the
        // case before.
        Settings::Store store(m_path);
        EXPECT_FALSE(store.writeString(c.section, c.name, c.value));
        EXPECT_FALSE(store.errorString().isEmpty());
        EXPECT_EQ(fileBytes(), QByteArray("[Zorvel]\nServidor=uno\n"));
    }
}

TEST_F(StoreTest, RewriteKeepsTheFilePermissions)
{
    writeFile("[Zorvel]\n");
    // Set by chmod after the file exists, because the mode given at creation is cut by the umask.
    // A rewrite that made a new file with default permissions would usually lose the group's write
    // bit.
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0664), 0);
    Settings::Store store(m_path);
    ASSERT_TRUE(store.writeString(u"Zorvel"_s, u"Servidor"_s, u"x"_s));
    // The word struct is required here: a function named stat is declared too and hides the type's
    // plain name. The mask 07777 below drops the file type bits that st_mode also holds, leaving
    // the permissions to compare.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// Each write changes one name but has to keep the rest of the file, so two stores that read the
// same old contents and then both write would lose one of the values. Four threads with 25 names
// each must leave all 100 in the file.
TEST_F(StoreTest, WritesFromSeveralStoresAtOnceAreNotLost)
{
    constexpr int WRITERS = 4;
    constexpr int VALUES = 25;
    std::vector<std::thread> threads;
    std::vector<int> failures(WRITERS, 0);
    for (int w = 0; w < WRITERS; ++w) {
        // The thread number is captured by value because the loop goes on changing it. Each thread
        // has a store of its own and touches only its own element of failures, so the vector needs
        // no lock; the main thread reads it after the joins.
        threads.emplace_back([this, w, &failures] {
            Settings::Store store(m_path);
            for (int v = 0; v < VALUES; ++v) {
                if (!store.writeInteger(u"Zorvel"_s, u"V%1_%2"_s.arg(w).arg(v), v))
                    ++failures[w];
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    // The default of -1 lies outside the written range of 0 to 24, so a lost value cannot pass for
    // a stored one.
    const Settings::Store store(m_path);
    for (int w = 0; w < WRITERS; ++w) {
        EXPECT_EQ(failures[w], 0);
        for (int v = 0; v < VALUES; ++v)
            EXPECT_EQ(store.readInteger(u"Zorvel"_s, u"V%1_%2"_s.arg(w).arg(v), -1), v) << w << ' ' << v;
    }
}

// The literals are split after some bytes because a hex escape takes in every hex digit that
// follows: without the break, the "a" after \xED would become part of the number. Where the next
// letter is no hex digit, as in "\xC1guila", no break is needed.
TEST_F(StoreTest, LinesAWriteDoesNotChangeKeepTheirBytes)
{
    // Written by another program in Latin-1, with a line left without its final line feed.
    const QByteArray before = "; Compa\xF1\xED"
                              "a del sal\xF3n\n"
                              "[Zorvel]\n"
                              "Empresa=Billar \xC1guila\n"
                              "Servidor=viejo\n"
                              "Contacto=Mar\xED"
                              "a";
    writeFile(before);
    Settings::Store store(m_path);
    ASSERT_TRUE(store.writeString(u"Zorvel"_s, u"Servidor"_s, u"nuevo"_s));
    // Only the one value differs from the original. The Latin-1 bytes must not be turned into
    // UTF-8, and the last line must still lack its line feed.
    QByteArray expected = before;
    expected.replace("Servidor=viejo", "Servidor=nuevo");
    EXPECT_EQ(fileBytes(), expected);

    // Contacto is the section's last entry and has no line feed, so one has to be added before
    // Tema or the two would run together. The new line is UTF-8 while the old ones stay Latin-1,
    // leaving both encodings in one file.
    ASSERT_TRUE(store.writeString(u"Zorvel"_s, u"Tema"_s, u"Año"_s));
    EXPECT_EQ(fileBytes(), expected + "\nTema=A\xC3\xB1o\n");
    // Values are read as UTF-8; a byte that is not stays visible as a replacement character.
    EXPECT_EQ(store.readString(u"Zorvel"_s, u"Empresa"_s), u"Billar \uFFFDguila"_s);
}

/// A stand-in for a system file that a member of the operators' group points an entry of the
/// settings folder at.
class PlantedEntryTest : public StoreTest
{
protected:
    void SetUp() override
    {
        // This override replaces the base version, so m_path would stay empty without the call.
        StoreTest::SetUp();
        m_target = m_dir.filePath(u"passwd"_s);
        QFile file(m_target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TARGET_BYTES);
        // Closing flushes the contents before the test goes on; the chmod then fixes the mode
        // whatever the umask, so that expectTargetUntouched() can compare it exactly.
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(m_target).constData(), 0644), 0);
    }

    // Compares the mode as well as the bytes, since permissions could be changed through a link
    // even when the contents are not.
    void expectTargetUntouched() const
    {
        QFile file(m_target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), TARGET_BYTES);
        struct stat info
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(m_target).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
    }

    static constexpr char TARGET_BYTES[] = "root:x:0:0:root:/root:/bin/bash\n";
    QString m_target;
};

TEST_F(PlantedEntryTest, ASymbolicLinkAsTheSettingsFileIsNeitherReadNorWrittenThrough)
{
    // This name is never created. Opening a link to it with permission to create would make the
    // file, which is why its absence is checked at the end of each round.
    const QString dangling = m_dir.filePath(u"cron-job"_s);
    for (const QString &target : { m_target, dangling }) {
        SCOPED_TRACE(target.toStdString());
        // Removes the link left by the previous round and not the file it points to. On the first
        // round there is nothing to remove and the result is ignored.
        QFile::remove(m_path);
        ASSERT_TRUE(QFile::link(target, m_path));
        Settings::Store store(m_path);
        EXPECT_FALSE(store.writeString(u"Zorvel"_s, u"Servidor"_s, u"x"_s));
        EXPECT_TRUE(store.errorString().contains(u"enlace simbólico"_s)) << store.errorString().toStdString();
        EXPECT_FALSE(store.createSection(u"Zorvel"_s));
        EXPECT_FALSE(store.readable());
        EXPECT_EQ(store.readString(u"Zorvel"_s, u"Servidor"_s, u"omision"_s), u"omision"_s);
        // The link itself must still be there: renaming a new file over it would spare the target
        // but replace the entry.
        EXPECT_TRUE(QFileInfo(m_path).isSymLink());
        expectTargetUntouched();
        EXPECT_FALSE(QFile::exists(dangling));
    }
}

// The settings file is an ordinary one here and only the entry beside it, with ".lock" added to
// the name, is odd. The write has to give up before it changes either the settings or whatever the
// lock entry leads to.
TEST_F(PlantedEntryTest, ALockFileThatIsNoRegularFileStopsTheWrite)
{
    writeFile("[Zorvel]\nServidor=uno\n");
    const QString lock = m_path + u".lock"_s;
    const QString dangling = m_dir.filePath(u"cron-job"_s);
    // Pairs a label with the action that puts the entry in place. The pipe also guards against
    // hanging: opening a FIFO for writing alone waits for a reader unless the open is
    // non-blocking, and no reader ever comes. An ASSERT inside one of these functions leaves just
    // that function.
    const struct
    {
        const char *what;
        std::function<void()> plant;
    } cases[] = {
        { "link to a file", [&] { ASSERT_TRUE(QFile::link(m_target, lock)); } },
        { "dangling link", [&] { ASSERT_TRUE(QFile::link(dangling, lock)); } },
        { "pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0666), 0); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(lock);
        c.plant();
        Settings::Store store(m_path);
        EXPECT_FALSE(store.writeString(u"Zorvel"_s, u"Servidor"_s, u"dos"_s));
        EXPECT_FALSE(store.errorString().isEmpty());
        EXPECT_EQ(fileBytes(), QByteArray("[Zorvel]\nServidor=uno\n"));
        expectTargetUntouched();
        EXPECT_FALSE(QFile::exists(dangling));
    }
}

TEST_F(StoreTest, AFileThatCannotBeUsedSaysWhyAndIsNeverReplaced)
{
    // The damaged case gives its length because a QByteArray built from the bare literal would
    // stop at the first NUL. The 22 bytes are 9 for the header line, 10 for "Servidor=a" and 3
    // NULs.
    const struct
    {
        const char *what;
        std::function<void()> make;
        const char16_t *why;
    } cases[] = {
        { "damaged", [&] { writeFile(QByteArray("[Zorvel]\nServidor=a\0\0\0\0", 22)); }, u"está dañado" },
        { "a folder", [&] { ASSERT_TRUE(QDir().mkdir(m_path)); }, u"no es un archivo normal" },
        { "a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(m_path).constData(), 0666), 0); },
            u"no es un archivo normal" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The entry of the previous round may be a file, a pipe or a folder. The first call
        // removes the former two and the second an empty folder; the one that does not apply fails
        // quietly.
        QFile::remove(m_path);
        QDir().rmdir(m_path);
        c.make();
        const QFileInfo before(m_path);
        Settings::Store store(m_path);
        EXPECT_FALSE(store.readable());
        EXPECT_TRUE(store.errorString().contains(QString::fromUtf16(c.why))) << store.errorString().toStdString();
        EXPECT_FALSE(store.writeString(u"Zorvel"_s, u"Servidor"_s, u"x"_s));
        EXPECT_EQ(QFileInfo(m_path).lastModified(), before.lastModified());
        EXPECT_EQ(QFileInfo(m_path).isFile(), before.isFile());
    }
    QFile::remove(m_path);
    // An absent file is not an unusable one: it counts as readable, which lets a first write
    // create it.
    EXPECT_TRUE(Settings::Store(m_path).readable()) << "a missing file reads as empty";
}

TEST_F(StoreTest, AProgramOrOwnersFolderIsTakenOnlyFromAFileOfRootsAlone)
{
    // Giving a file to another owner takes root's rights, so the test stops here when run as
    // anyone else.
    ASSERT_EQ(::geteuid(), 0u) << "the owners are set as root sets them";
    writeFile("[Zorvel]\nProgramaLucesWifi=/usr/local/bin/luces\nVacio=\n");
    const QByteArray path = QFile::encodeName(m_path);
    struct Case
    {
        const char *name;
        uid_t owner;
        mode_t mode;
        bool trusted;
    };
    // The outcome depends on the owner and on write permission for others. Masking the mode with
    // 022 leaves 0 for 0644 and 0600, 020 for 0664 and 02 for 0646, so the latter two are refused
    // although root owns the file. The last entry has a good mode but another owner.
    const Case cases[] = {
        { "root's, read by others", 0, 0644, true },
        { "root's, read by root alone", 0, 0600, true },
        { "the operators' group may write it", 0, 0664, false },
        { "anyone may write it", 0, 0646, false },
        { "an operator's", 65534, 0644, false },
    };
    Settings::Store store(m_path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(path.constData(), c.owner, 0), 0);
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        // An empty optional means the value was refused, which differs from an optional holding an
        // empty string. The lower-case names show that this read ignores case like the others.
        const std::optional<QString> value = store.readTrustedString(u"zorvel"_s, u"programaluceswifi"_s);
        EXPECT_EQ(value.has_value(), c.trusted);
        if (c.trusted)
            EXPECT_EQ(*value, u"/usr/local/bin/luces"_s);
        else
            EXPECT_TRUE(store.errorString().contains(u"no es solo de root"_s)) << store.errorString().toStdString();
        // Naming nothing is no risk, whoever wrote the file.
        EXPECT_EQ(store.readTrustedString(u"Zorvel"_s, u"Vacio"_s), QString());
        // A missing name gives an empty string and not a refusal, even in the cases where the
        // file's owner or mode is not accepted.
        EXPECT_EQ(store.readTrustedString(u"Zorvel"_s, u"Falta"_s), QString());
        EXPECT_EQ(store.readString(u"Zorvel"_s, u"ProgramaLucesWifi"_s), u"/usr/local/bin/luces"_s)
            << "an ordinary read is not concerned";
    }
    ASSERT_EQ(::chown(path.constData(), 0, 0), 0);
}

TEST_F(StoreTest, WritingLeavesNoTemporaryFileBehind)
{
    Settings::Store store(m_path);
    ASSERT_TRUE(store.writeString(u"Zorvel"_s, u"Servidor"_s, u"x"_s));
    // A refused write must clean up as well as a successful one. The lock file does stay after the
    // writes, so it belongs in the expected list; the Hidden and System filters make leftovers
    // with dot names or special types show up too.
    ASSERT_FALSE(store.writeString(u"Zorvel"_s, u"Servidor"_s, u"a\nb"_s));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        (QStringList { u"settings.ini"_s, u"settings.ini.lock"_s }));
}

// Calls the function that builds the message directly with an error number, so no disk has to be
// filled. An exceeded quota, EDQUOT, is reported like a full disk, while other errors must not
// claim that; the path is named in each case.
TEST(StoreWriteFailure, AFullDiskIsReportedAsSuch)
{
    const struct
    {
        int error;
        bool full;
    } cases[] = { { ENOSPC, true }, { EDQUOT, true }, { EACCES, false }, { EROFS, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        const QString message = Settings::Detail::writeFailure(u"/etc/zorvel/settings/settings.ini"_s, c.error);
        EXPECT_EQ(message.contains(u"El disco está lleno"_s), c.full) << message.toStdString();
        EXPECT_TRUE(message.contains(u"/etc/zorvel/settings/settings.ini"_s));
    }
}

TEST(StoreDefaultPath, EnvironmentOverridesTheMachineWideFile)
{
    // The environment belongs to the whole process, so the value found is put back for the tests
    // that follow. A null array means the variable was not set, which differs from set but empty,
    // and decides at the end between unsetting and restoring.
    const QByteArray saved = qgetenv("ZORVEL_SETTINGS");
    qunsetenv("ZORVEL_SETTINGS");
    EXPECT_EQ(Settings::Store::defaultPath(), u"/etc/zorvel/settings/settings.ini"_s);
    qputenv("ZORVEL_SETTINGS", "/tmp/zv/mine.ini");
    EXPECT_EQ(Settings::Store::defaultPath(), u"/tmp/zv/mine.ini"_s);
    EXPECT_EQ(Settings::Store().filePath(), u"/tmp/zv/mine.ini"_s);
    if (saved.isNull())
        qunsetenv("ZORVEL_SETTINGS");
    else
        qputenv("ZORVEL_SETTINGS", saved);
}

} // namespace
