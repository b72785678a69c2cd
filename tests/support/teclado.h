#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace Test {

/// Keys through the window system to `ventana`, as a keyboard sends them: an open list (a popup)
/// gets them before the field that has the focus, and the program's key listener sees them.
inline void teclas(QWidget *ventana, const QString &texto)
{
    for (const QChar ch : texto) {
        const Qt::Key k = ch == u' ' ? Qt::Key_Space : static_cast<Qt::Key>(ch.toUpper().unicode());
        QTest::simulateEvent(ventana->windowHandle(), true, k, Qt::NoModifier, QString(ch), false);
        QTest::simulateEvent(ventana->windowHandle(), false, k, Qt::NoModifier, QString(ch), false);
    }
    QCoreApplication::processEvents();
}

/// One key without text (Tab, Enter, Escape, arrows, F4) the same way.
inline void tecla(QWidget *ventana, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QString texto;
    if (k == Qt::Key_Tab)
        texto = QStringLiteral("\t");
    else if (k == Qt::Key_Return || k == Qt::Key_Enter)
        texto = QStringLiteral("\r");
    QTest::simulateEvent(ventana->windowHandle(), true, k, mods, texto, false);
    QTest::simulateEvent(ventana->windowHandle(), false, k, mods, texto, false);
    QCoreApplication::processEvents();
}

} // namespace Test
