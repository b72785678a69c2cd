/*
 * Turns a port name from the settings into a device path, and sets the line parameters of such a
 * device through termios. Configuring goes in a fixed order: the numbers are checked before the
 * device is touched, the path is resolved and tested, and the opened descriptor is tested again.
 * Only then is the port claimed, changed and released. Failures come back as a text that starts
 * with the device.
 */
#include "platform/sys/serialport.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/settings/store.h"
#include "platform/text/systemerror.h"

using namespace Qt::Literals::StringLiterals;

namespace Sys {

QString serialDevice(const Settings::Store &settings, const QString &section, const QString &portName)
{
    // Takes Com1 to Com999 without leading zeros, so the number is at least 1 and fits an int.
    static const QRegularExpression comName(u"^com([1-9][0-9]{0,2})$"_s, QRegularExpression::CaseInsensitiveOption);
    const QString name = portName.trimmed();
    const QRegularExpressionMatch match = comName.match(name);
    if (!match.hasMatch())
        return {};
    const QString mapped = settings.readString(section, name).trimmed();
    if (!mapped.isEmpty())
        return mapped;
    // Com3 without a settings value gives /dev/ttyS2.
    return u"/dev/ttyS%1"_s.arg(match.captured(1).toInt() - 1);
}

namespace {

// B0 stands for an unsupported rate: in termios it means hang up, so it is no speed to set.
speed_t speedOf(int baudRate)
{
    switch (baudRate) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    default: return B0;
    }
}

tcflag_t sizeOf(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    // Zero could not mark a refusal, because CS5 is itself 0 on Linux.
    default: return ~tcflag_t(0);
    }
}

// Reads errno, so it must be called before another system call can change it.
QString systemError(const QString &device)
{
    return u"%1: %2"_s.arg(device, Text::systemErrorText(errno));
}

/// Closes the descriptor on every way out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString serialCharacterDevice(const QString &device, QString *error)
{
    // A link to the device, as /dev/serial/by-id has, is followed first.
    const QString resolved = QFileInfo(device).canonicalFilePath();
    QString why;
    struct stat info
    {
    };
    if (resolved.isEmpty())
        why = u"%1: no existe"_s.arg(device);
    else if (!resolved.startsWith(u"/dev/"_s) || ::stat(QFile::encodeName(resolved).constData(), &info) != 0
        || !S_ISCHR(info.st_mode))
        why = u"%1: no es un puerto serie"_s.arg(device);
    if (why.isEmpty())
        return resolved;
    if (error)
        *error = why;
    return {};
}

bool configureSerialPort(const QString &device, const SerialSettings &settings, QString *error)
{
    QString failure;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const speed_t speed = speedOf(settings.baudRate);
    const tcflag_t size = sizeOf(settings.dataBits);
    if (speed == B0)
        return fail(u"%1: velocidad no admitida: %2"_s.arg(device).arg(settings.baudRate));
    if (size == ~tcflag_t(0))
        return fail(u"%1: bits de datos no admitidos: %2"_s.arg(device).arg(settings.dataBits));

    // On success failure stays empty, which the final return relies on.
    const QString resolved = serialCharacterDevice(device, &failure);
    if (resolved.isEmpty())
        return fail(failure);
    // Non-blocking, so a port whose modem lines are down does not hang the open.
    Descriptor port;
    // O_NOFOLLOW refuses a link put in the device's place after it was resolved, and O_NOCTTY
    // keeps the port from becoming our controlling terminal.
    port.fd
        = ::open(QFile::encodeName(resolved).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (port.fd < 0)
        return fail(systemError(device));
    struct stat info
    {
    };
    // Asks the descriptor, not the path, so the answer is about what was really opened. isatty
    // also turns away character devices that are no terminals, such as /dev/null.
    if (::fstat(port.fd, &info) != 0 || !S_ISCHR(info.st_mode) || !::isatty(port.fd))
        return fail(u"%1: no es un puerto serie"_s.arg(device));
    // Nobody else may open it while its settings change.
    if (::ioctl(port.fd, TIOCEXCL) != 0)
        return fail(systemError(device));

    termios tio {};
    // Starts from the current settings, so flags not named below keep their value.
    bool ok = ::tcgetattr(port.fd, &tio) == 0;
    if (ok) {
        ok = ::cfsetispeed(&tio, speed) == 0 && ::cfsetospeed(&tio, speed) == 0;
        // Old bits must be cleared before the new ones are set, or a former CS8 would mix with a
        // new CS7. CLOCAL makes the line ignore the modem signals.
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        tio.c_cflag |= size | CREAD | CLOCAL;
        switch (settings.parity) {
        case SerialSettings::Parity::None: break;
        case SerialSettings::Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
        case SerialSettings::Parity::Even: tio.c_cflag |= PARENB; break;
        // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
        case SerialSettings::Parity::Mark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case SerialSettings::Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
        }
        if (settings.stopBits != SerialSettings::StopBits::One)
            tio.c_cflag |= CSTOPB;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    }
    // If an earlier call failed, nothing is written. The error text is made before the exclusive
    // hold is dropped, as that call could change errno.
    if (!ok || ::tcsetattr(port.fd, TCSANOW, &tio) != 0)
        failure = systemError(device);
    ::ioctl(port.fd, TIOCNXCL);
    return failure.isEmpty() || fail(failure);
}

} // namespace Sys
