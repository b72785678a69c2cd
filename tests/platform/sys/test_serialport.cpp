/*
 * Checks how a port name becomes a device path, which line settings reach that device, and which
 * paths are refused before anything is opened. Name mapping runs against a throwaway settings
 * file. The line settings need a real terminal, so a fixture has socat create two linked
 * pseudo-terminals, and the stty program, not the code under test, reads the result back. The
 * refusal cases build files, links and a pipe that pose as ports and check that they come through
 * untouched.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "platform/settings/store.h"
#include "platform/sys/serialport.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(SerialDevice, ComNamesMapThroughSettingsOrToTheBuiltInPorts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings::Store store(dir.filePath(u"settings.ini"_s));
    ASSERT_TRUE(store.writeString(u"Zorvel"_s, u"Com3"_s, u"/dev/ttyUSB0"_s));
    ASSERT_TRUE(store.writeString(u"Otro"_s, u"Com4"_s, u"/dev/ttyACM9"_s));

    // Without a mapping the number drops by one, so Com1 gives ttyS0 and Com10 gives ttyS9. A
    // mapping is found whatever the case of the name, as COM3 shows. Names with no number, number
    // zero or trailing text give an empty device.
    const struct
    {
        QString port;
        QString device;
    } cases[] = {
        { u"Com3"_s, u"/dev/ttyUSB0"_s },
        { u"COM3"_s, u"/dev/ttyUSB0"_s },
        { u"Com1"_s, u"/dev/ttyS0"_s },
        { u"Com4"_s, u"/dev/ttyS3"_s }, // another program's mapping is not ours
        { u"Com10"_s, u"/dev/ttyS9"_s },
        { u"Lpt1"_s, QString() },
        { u"Com0"_s, QString() },
        { u"Com"_s, QString() },
        { u"Com1x"_s, QString() },
        { QString(), QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        EXPECT_EQ(Sys::serialDevice(store, u"Zorvel"_s, c.port), c.device);
    }
}

/// Two connected pseudo-terminals made by socat, standing in for a serial cable.
class PtyPair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString socat = QStandardPaths::findExecutable(u"socat"_s);
        ASSERT_FALSE(socat.isEmpty()) << "socat is needed (scripts/install-deps.sh installs it)";
        m_a = m_dir.filePath(u"a"_s);
        m_b = m_dir.filePath(u"b"_s);
        // With link= socat puts a symbolic link to each pseudo-terminal at a path known in
        // advance, since the system picks the real device numbers.
        m_socat.start(socat, { u"pty,raw,echo=0,link="_s + m_a, u"pty,raw,echo=0,link="_s + m_b });
        ASSERT_TRUE(m_socat.waitForStarted());
        // A started process has not necessarily made its links yet, so this polls for up to 100 x
        // 50 ms, five seconds, and stops as soon as both exist.
        for (int i = 0; i < 100 && !(QFile::exists(m_a) && QFile::exists(m_b)); ++i)
            QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(m_a) && QFile::exists(m_b)) << "socat made no pty pair";
    }

    void TearDown() override
    {
        // This also runs when SetUp failed halfway. Waiting after the kill makes sure the process
        // is gone before its QProcess and the folder with the links are destroyed.
        m_socat.kill();
        m_socat.waitForFinished();
    }

    static QString stty(const QString &device)
    {
        // If stty fails, the text is empty and the caller's flag checks fail with it.
        QProcess process;
        process.start(u"stty"_s, { u"-F"_s, device, u"-a"_s });
        process.waitForFinished();
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_a;
    QString m_b;
};

TEST_F(PtyPair, SettingsStayOnTheDeviceAfterItIsClosed)
{
    // A pseudo-terminal keeps speed, stop bits and flow control, but its driver always forces
    // 8 data bits without parity, so those two cannot be shown here.
    using S = Sys::SerialSettings::StopBits;
    const struct
    {
        Sys::SerialSettings settings;
        // The leading space in " cstopb" matters: without it the text would also match inside
        // "-cstopb", which means the opposite. One and a half stop bits are expected to come out
        // as cstopb, the same flag as two.
        QStringList expected;
    } cases[] = {
        { { 9600, 8, Sys::SerialSettings::Parity::None, S::One }, { u"speed 9600 baud"_s, u"-cstopb"_s } },
        { { 1200, 8, Sys::SerialSettings::Parity::None, S::Two }, { u"speed 1200 baud"_s, u" cstopb"_s } },
        { { 115200, 8, Sys::SerialSettings::Parity::None, S::OneAndHalf }, { u"speed 115200 baud"_s, u" cstopb"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings.baudRate);
        // Flow control left over from an earlier user must go.
        ASSERT_EQ(QProcess::execute(u"stty"_s, { u"-F"_s, m_a, u"crtscts"_s, u"ixon"_s }), 0);
        QString error;
        ASSERT_TRUE(Sys::configureSerialPort(m_a, c.settings, &error)) << error.toStdString();
        const QString settings = stty(m_a);
        for (const QString &flag : c.expected + QStringList { u"-crtscts"_s, u"-ixon"_s })
            EXPECT_TRUE(settings.contains(flag)) << flag.toStdString() << " in " << settings.toStdString();
    }
}

TEST_F(PtyPair, ALinkToATerminalLeadsToItsDevice)
{
    // The fixture's path is only a link in a temporary folder, so the result has to be the link's
    // target.
    const QString device = Sys::serialCharacterDevice(m_a);
    EXPECT_TRUE(device.startsWith(u"/dev/pts/"_s)) << device.toStdString();
}

TEST(ConfigureSerialPort, WhatTheLineCannotTakeIsRefused)
{
    // Each case spoils one value: a baud rate of 12345 with 8 data bits, then 9 data bits at 9600.
    const Sys::SerialSettings cases[] = {
        { 12345, 8, Sys::SerialSettings::Parity::None, Sys::SerialSettings::StopBits::One },
        { 9600, 9, Sys::SerialSettings::Parity::None, Sys::SerialSettings::StopBits::One },
    };
    for (const Sys::SerialSettings &c : cases) {
        SCOPED_TRACE(c.baudRate);
        QString error;
        EXPECT_FALSE(Sys::configureSerialPort(u"/dev/null"_s, c, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ConfigureSerialPort, AMissingDeviceIsReported)
{
    QString error;
    EXPECT_FALSE(Sys::configureSerialPort(u"/dev/zv-no-such-port"_s, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ConfigureSerialPort, OnlyACharacterDeviceUnderDevIsOpened)
{
    // A settings value pointed at a file instead of a port: the file is neither changed nor
    // opened for writing (its time of change stays), nor does a pipe block the program.
    QTemporaryDir dir;
    const QString plain = dir.filePath(u"passwd"_s);
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root:x:0:0\n");
    }
    // The name looks like a serial port, but the link leads to the plain file.
    const QString link = dir.filePath(u"ttyUSB9"_s);
    ASSERT_TRUE(QFile::link(plain, link));
    const QString pipe = dir.filePath(u"pipe"_s);
    // Opening a pipe can block until the other end is opened, so a missing check would show up
    // here as a hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    // A regular file that really is below /dev, so the path alone cannot decide. The process id
    // keeps parallel runs apart, because QFile::copy does not overwrite an existing file.
    const QString shm = u"/dev/shm/zv-serial-%1"_s.arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::copy(plain, shm));
    const QString shmLink = shm + u"-link"_s;
    ASSERT_TRUE(QFile::link(plain, shmLink));
    // Taken after the last write of the setup, so a later time can only come from the calls below.
    const QDateTime before = QFileInfo(plain).lastModified();
    for (const QString &device : { plain, link, pipe, shm, shmLink }) {
        SCOPED_TRACE(device.toStdString());
        QString error;
        EXPECT_FALSE(Sys::configureSerialPort(device, {}, &error));
        EXPECT_TRUE(error.contains(u"no es un puerto serie"_s)) << error.toStdString();
        // Emptied so that the message of the first call cannot satisfy the check on the second.
        error.clear();
        EXPECT_TRUE(Sys::serialCharacterDevice(device, &error).isEmpty());
        EXPECT_TRUE(error.contains(u"no es un puerto serie"_s)) << error.toStdString();
    }
    // These two lie outside the temporary folder and are not removed with it. The loop uses
    // EXPECT, not ASSERT, so a failed case still gets here.
    QFile::remove(shm);
    QFile::remove(shmLink);
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("root:x:0:0\n"));
    EXPECT_EQ(QFileInfo(plain).lastModified(), before);
}

} // namespace
