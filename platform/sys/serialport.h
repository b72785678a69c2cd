#pragma once

#include <QString>

namespace Settings {
class Store;
}

namespace Sys {

/// The device of a "Com"-style port name ("Com3"). A settings value named like the port in
/// the program's section ("Com3=/dev/ttyUSB0") names the device; without one, ComN is the
/// N-th built-in serial port, /dev/ttyS<N-1> ("Com1" -> /dev/ttyS0). Names are compared without
/// regard to case. Anything else ("Lpt1", "Com0") has no device: empty text.
QString serialDevice(const Settings::Store &settings, const QString &section, const QString &portName);

/// The device a serial-port path leads to, links followed, when it is a character device under
/// /dev: the only thing a port path taken from settings may open (the operators' group may write
/// the settings, so a path pointed at a file must never be written to). Empty otherwise, with
/// *error saying why.
QString serialCharacterDevice(const QString &device, QString *error = nullptr);

/// Line settings of a serial port.
struct SerialSettings
{
    enum class Parity
    {
        None,
        Odd,
        Even,
        Mark,
        Space
    };
    enum class StopBits
    {
        One,
        OneAndHalf, ///< taken as two: the line discipline has nothing in between
        Two
    };
    int baudRate = 9600;
    int dataBits = 8; ///< 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
};

/// Sets a serial device's line settings as its default: they stay on the device after it is
/// closed, for the next program that opens it (QSerialPort puts the old settings back when it
/// closes, so this goes to the terminal settings directly). The device must exist and not be
/// held exclusively by another program, and it must be a character device under /dev once
/// links are followed: any other path (a file a settings value was pointed at) is refused
/// without being opened for writing. No flow control is set. False when the device could
/// not be opened or a setting was refused (*error then says why).
bool configureSerialPort(const QString &device, const SerialSettings &settings, QString *error = nullptr);

} // namespace Sys
