#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "core/principal/ui/calculadora.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Presses and releases a key on a widget, through the application as a typed key goes.
void pulsa(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

/// Types each character of a text.
void teclas(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : c.unicode();
        pulsa(widget, Qt::Key(key), Qt::NoModifier, QString(c));
    }
}

/// Feeds a line of keys to the engine: digits, ".", "+-*/", "=", "%", "r" (root), "i" (1/x),
/// "n" (sign), "<" (back), "E" (CE), "C", "S" (MS), "P" (M+), "R" (MR), "Z" (MC).
void teclea(Calculadora &c, const QString &teclas)
{
    for (const QChar k : teclas) {
        if (k.isDigit())
            c.digito(k.digitValue());
        else if (k == u'.')
            c.punto();
        else if (k == u'+')
            c.operacion(Calculadora::Operacion::Suma);
        else if (k == u'-')
            c.operacion(Calculadora::Operacion::Resta);
        else if (k == u'*')
            c.operacion(Calculadora::Operacion::Multiplica);
        else if (k == u'/')
            c.operacion(Calculadora::Operacion::Divide);
        else if (k == u'=')
            c.igual();
        else if (k == u'%')
            c.porciento();
        else if (k == u'r')
            c.raiz();
        else if (k == u'i')
            c.inverso();
        else if (k == u'n')
            c.cambiaSigno();
        else if (k == u'<')
            c.retroceso();
        else if (k == u'E')
            c.borraEntrada();
        else if (k == u'C')
            c.borraTodo();
        else if (k == u'S')
            c.memoriaGuarda();
        else if (k == u'P')
            c.memoriaSuma();
        else if (k == u'R')
            c.memoriaLee();
        else if (k == u'Z')
            c.memoriaBorra();
    }
}

TEST(Calculadora, KeySequencesGiveWhatAPocketCalculatorShows)
{
    const struct
    {
        QString teclas;
        QString pantalla;
    } cases[] = {
        { u""_s, u"0"_s },
        { u"007"_s, u"7"_s },
        { u"12+30="_s, u"42"_s },
        { u"2+3*4="_s, u"20"_s }, // immediate execution
        { u"2+3*"_s, u"5"_s }, // the running result shows at the next operator
        { u"5+*3="_s, u"15"_s }, // the second operator replaces the first
        { u"10-4=="_s, u"2"_s }, // "=" again repeats "- 4"
        { u"2*3==="_s, u"54"_s },
        { u"0.1+0.2="_s, u"0.3"_s },
        { u"1/3*3="_s, u"1"_s },
        { u"1..5+1="_s, u"2.5"_s },
        { u"200+10%="_s, u"220"_s }, // percentage of the first operand
        { u"200*10%="_s, u"20"_s },
        { u"9r"_s, u"3"_s },
        { u"4i"_s, u"0.25"_s },
        { u"5n+2="_s, u"-3"_s },
        { u"123<<"_s, u"1"_s },
        { u"123<<<<"_s, u"0"_s },
        { u"12+3=<"_s, u"15"_s }, // a result is not edited
        { u"12+34E5="_s, u"17"_s },
        { u"12+34C5="_s, u"5"_s },
        { u"1/0="_s, u"Error"_s },
        { u"1/0=+5="_s, u"Error"_s }, // the error stays until cleared
        { u"1/0=C3+4="_s, u"7"_s },
        { u"4nr"_s, u"Error"_s },
        { u"0i"_s, u"Error"_s },
        { u"7S C 3+R="_s, u"10"_s },
        { u"7SP Z R"_s, u"0"_s },
        { u"5S2P C R"_s, u"7"_s },
        { u"9999999999999999"_s, u"999999999999999"_s }, // fifteen digits at most
        // A unary result or a recalled memory is the operand the next operator applies.
        { u"200+10%+5="_s, u"225"_s },
        { u"9+16r+1="_s, u"14"_s },
        { u"2+4i*4="_s, u"9"_s },
        { u"8+4r+"_s, u"10"_s },
        { u"2+7S+R+1="_s, u"17"_s },
        { u"2+7P+"_s, u"9"_s },
        { u"9+16rn+1="_s, u"6"_s },
        { u"3S C 5+R*2="_s, u"16"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.teclas.toStdString());
        Calculadora calc;
        teclea(calc, c.teclas);
        EXPECT_EQ(calc.pantalla(), c.pantalla);
    }
}

TEST(TFCalculadora, ButtonsAndKeyboardDriveTheDisplay)
{
    TFCalculadora dialogo;
    dialogo.setLocale(QLocale(QLocale::Spanish, QLocale::Mexico));
    auto *pantalla = dialogo.findChild<QLineEdit *>(u"pantallaEdit"_s);
    ASSERT_NE(pantalla, nullptr);
    dialogo.findChild<QPushButton *>(u"sieteButton"_s)->click();
    dialogo.findChild<QPushButton *>(u"multiplicaButton"_s)->click();
    dialogo.findChild<QPushButton *>(u"seisButton"_s)->click();
    dialogo.findChild<QPushButton *>(u"igualButton"_s)->click();
    EXPECT_EQ(pantalla->text(), u"42"_s);

    pulsa(&dialogo, Qt::Key_Delete);
    teclas(&dialogo, u"1.5+1"_s);
    pulsa(&dialogo, Qt::Key_Return);
    EXPECT_EQ(pantalla->text(), u"2.5"_s);
    // Enter computes; it does not close the dialog.
    EXPECT_EQ(dialogo.result(), 0);
}

} // namespace
