/*
 * Sends Qt's messages to a log file of limited size and then on to the handler that was there
 * before. The constructor opens the file and installs the handler; the destructor closes it and
 * puts the earlier handler back. The state they share is one static object guarded by a mutex,
 * because messages can come from several threads.
 */
#include "platform/sys/logfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace Sys {

namespace {

// Qt's handler is a plain function that gets no object, so what it needs between calls is kept
// here.
struct Estado
{
    QMutex mutex;
    QFile file;
    qint64 maxBytes = 0;
    int keep = 0;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

Estado &estado()
{
    static Estado e;
    return e;
}

const char *nivel(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

// The log may hold the server's texts about the station's data: the user's own file, from its
// creation on (a file made anew by a rotation too), in a folder only the user may enter.
void abre(QFile &file)
{
    // The permissions passed to open apply only to a file it creates; setPermissions narrows one
    // that already existed.
    file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Called with the mutex held.
void rota(Estado &e)
{
    const QString base = e.file.fileName();
    e.file.close();
    // The oldest goes first and the rest move from the highest number down, since QFile::rename
    // does not overwrite. With keep 3, .3 is removed, .2 becomes .3, .1 becomes .2 and the current
    // file .1. With keep 0 the current file is just removed.
    QFile::remove(base + u'.' + QString::number(e.keep));
    for (int i = e.keep - 1; i >= 1; --i)
        QFile::rename(base + u'.' + QString::number(i), base + u'.' + QString::number(i + 1));
    if (e.keep > 0)
        QFile::rename(base, base + u".1"_s);
    else
        QFile::remove(base);
    abre(e.file);
}

void escribe(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Estado &e = estado();
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&e.mutex);
        previous = e.previous;
        if (e.file.isOpen()) {
            const QByteArray linea = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' '
                + (context.category ? context.category : "default") + ' ' + nivel(type) + ": " + text.toUtf8() + '\n';
            // Rotates before writing, so a line is not split between files. With a limit of 1000,
            // a file of 950 and a line of 60 rotate first. An empty file takes a line of any
            // length, as rotating would gain nothing.
            if (e.file.size() > 0 && e.file.size() + linea.size() > e.maxBytes)
                rota(e);
            e.file.write(linea);
            e.file.flush();
        }
    }
    // Called after the lock is released, so a slow handler does not hold up other threads' log
    // lines.
    if (previous)
        previous(type, context, text);
}

} // namespace

LogFile::LogFile(const QString &folder, qint64 maxBytes, int keep)
{
    Estado &e = estado();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        QMutexLocker lock(&e.mutex);
        e.file.close();
        e.file.setFileName(QDir(folder).filePath(u"zorvel.log"_s));
        abre(e.file);
        e.maxBytes = maxBytes;
        e.keep = keep;
    }
    QtMessageHandler previous = qInstallMessageHandler(escribe);
    QMutexLocker lock(&e.mutex);
    // With a log already installed, the handler returned is escribe itself; storing it would make
    // escribe call itself without end.
    if (!e.installed)
        e.previous = previous;
    e.installed = true;
}

LogFile::~LogFile()
{
    Estado &e = estado();
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&e.mutex);
        previous = e.previous;
        e.file.close();
        e.installed = false;
        e.previous = nullptr;
    }
    qInstallMessageHandler(previous);
}

QString LogFile::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + u"/.local/state"_s;
    return base + u"/zorvel"_s;
}

QString LogFile::fileName() const
{
    Estado &e = estado();
    QMutexLocker lock(&e.mutex);
    return e.file.fileName();
}

} // namespace Sys
