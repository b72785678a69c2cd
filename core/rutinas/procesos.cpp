/*
 * Counts, starts and waits for programs and sets up serial ports, translating names, quotes and
 * numeric codes before handing the work to the Sys functions. The process count also decides
 * whether EjecutaPrograma starts anything at all.
 */
#include "core/rutinas/procesos.h"

#include <QFileInfo>
#include <QProcess>

#include "core/services.h"
#include "platform/sys/serialport.h"

using namespace Qt::Literals::StringLiterals;

int CuentaProcesos(const QString &Nombre)
{
    // Both spellings are counted and added: "Zorvel.exe" also counts "Zorvel". The length test
    // keeps a bare ".exe" from being shortened to an empty name.
    int cuantos = Sys::countProcesses(Nombre);
    // Linux programs carry no ".exe"; the name without it is the same program here.
    if (Nombre.endsWith(u".exe"_s, Qt::CaseInsensitive) && Nombre.size() > 4)
        cuantos += Sys::countProcesses(Nombre.chopped(4));
    return cuantos;
}

int CuentaProcesosDelUsuario(const QString &Nombre, uid_t uid)
{
    int cuantos = Sys::countProcesses(Nombre, uid);
    if (Nombre.endsWith(u".exe"_s, Qt::CaseInsensitive) && Nombre.size() > 4)
        cuantos += Sys::countProcesses(Nombre.chopped(4), uid);
    return cuantos;
}

bool ProcesoActivo(const QString &Nombre)
{
    return CuentaProcesos(Nombre) > 0;
}

bool EjecutaPrograma(const QString &Archivo, const QString &Parametros)
{
    QString archivo = Archivo.trimmed();
    // The size test keeps a lone quote from serving as both the opening and the closing one.
    if (archivo.size() >= 2 && archivo.startsWith(u'"') && archivo.endsWith(u'"'))
        archivo = archivo.mid(1, archivo.size() - 2);
    const QFileInfo info(archivo);
    if (!info.exists())
        return false;
    // Only the file name is compared, so a program of the same name from another folder counts as
    // running, and Parametros then goes unused.
    if (ProcesoActivo(info.fileName()))
        return true;
    // Folders and files without execute permission fall through to the desktop opener, which
    // receives no Parametros.
    if (info.isFile() && info.isExecutable())
        return Sys::startDetached(archivo, QProcess::splitCommand(Parametros));
    return Sys::startDetached(u"xdg-open"_s, { archivo });
}

Sys::RunResult ShellExecute_AndWait(const QString &FileName, const QStringList &Params, int esperaMs)
{
    return Sys::runAndWait(FileName, Params, esperaMs);
}

QString LeeVariableEntorno(const QString &Nombre)
{
    return qEnvironmentVariable(Nombre.toLocal8Bit().constData());
}

bool ConfiguraPuerto(
    const QString &Puerto, int Baudios, int Paridad, int BitsDatos, int BitsParada, const Settings::Store &settings)
{
    using Parity = Sys::SerialSettings::Parity;
    using StopBits = Sys::SerialSettings::StopBits;
    static constexpr Parity PARIDADES[] = { Parity::None, Parity::Odd, Parity::Even, Parity::Mark, Parity::Space };
    static constexpr StopBits PARADAS[] = { StopBits::One, StopBits::OneAndHalf, StopBits::Two };
    // The codes index the two tables below, so this check must come first. Paridad 2 with
    // BitsParada 0, for example, selects Even and One.
    if (Paridad < 0 || Paridad > 4 || BitsParada < 0 || BitsParada > 2)
        return false;
    const QString dispositivo = Sys::serialDevice(settings, QString::fromUtf16(SETTINGS_SECTION), Puerto);
    if (dispositivo.isEmpty())
        return false;
    return Sys::configureSerialPort(dispositivo, { Baudios, BitsDatos, PARIDADES[Paridad], PARADAS[BitsParada] });
}
