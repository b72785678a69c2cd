/*
 * Runs a pocket calculator: clicks and key presses in TFCalculadora become calls on the
 * Calculadora engine, and refresca then copies the engine's text and memory mark to the dialog.
 * The engine works from left to right without precedence, so 2 + 3 × 4 = gives 20. Its operand is
 * the typed text while m_escribiendo is set, otherwise m_resultado. m_nuevoOperando makes the next
 * digit start afresh, and m_hayOperando tells operacion there is something to calculate. After an
 * error, arithmetic calls do nothing until borraEntrada or borraTodo clears it.
 */
#include "core/principal/ui/calculadora.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>

#include "ui_calculadora.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Digits a double carries reliably; more would show binary noise (0.1 + 0.2).
constexpr int DIGITOS = 15;

} // namespace

QString Calculadora::pantalla() const
{
    return m_error ? u"Error"_s : m_entrada;
}

double Calculadora::valor() const
{
    // A result is taken from the stored double, not from its 15-digit text, so 1 ÷ 3 × 3 loses
    // nothing to the display.
    return m_escribiendo ? m_entrada.toDouble() : m_resultado;
}

void Calculadora::muestra(double v)
{
    // An overflow arrives here as infinity; it becomes the error state, with zero as the value
    // behind it.
    if (!std::isfinite(v)) {
        m_error = true;
        m_entrada = u"0"_s;
        m_resultado = 0.0;
        return;
    }
    if (v == 0.0)
        v = 0.0; // no "-0"
    m_resultado = v;
    m_escribiendo = false;
    m_entrada = QString::number(v, 'g', DIGITOS);
}

void Calculadora::digito(int d)
{
    if (m_error || d < 0 || d > 9)
        return;
    if (m_nuevoOperando) {
        m_entrada = u"0"_s;
        m_nuevoOperando = false;
    }
    // The sign and the point do not count towards the limit, but the leading zero of 0.5 does.
    const auto cifras = std::count_if(m_entrada.cbegin(), m_entrada.cend(), [](QChar c) { return c.isDigit(); });
    if (cifras >= DIGITOS)
        return;
    // A lone zero is replaced, so 0 then 7 reads 7 and not 07. The "-0" case arises by typing
    // "0.", changing the sign and deleting the point.
    if (m_entrada == u"0")
        m_entrada = QString::number(d);
    else if (m_entrada == u"-0")
        m_entrada = u"-"_s + QString::number(d);
    else
        m_entrada += QString::number(d);
    m_escribiendo = true;
    m_hayOperando = true;
}

void Calculadora::punto()
{
    if (m_error)
        return;
    if (m_nuevoOperando) {
        m_entrada = u"0"_s;
        m_nuevoOperando = false;
    }
    // A second point is ignored; one that opens a new operand reads "0." with its zero.
    if (!m_entrada.contains(u'.'))
        m_entrada += u'.';
    m_escribiendo = true;
    m_hayOperando = true;
}

void Calculadora::calcula()
{
    // The shown value is the right operand and m_acumulado the left one; with no operation
    // pending, the shown value is simply taken over.
    const double b = valor();
    double r = m_acumulado;
    switch (m_operacion) {
    case Operacion::Ninguna: r = b; break;
    case Operacion::Suma: r = m_acumulado + b; break;
    case Operacion::Resta: r = m_acumulado - b; break;
    case Operacion::Multiplica: r = m_acumulado * b; break;
    case Operacion::Divide:
        // Returns before muestra, so m_acumulado still holds the dividend.
        if (b == 0.0) {
            m_error = true;
            m_entrada = u"0"_s;
            return;
        }
        r = m_acumulado / b;
        break;
    }
    muestra(r);
    // Read back through valor so that a result that overflowed leaves zero here, not infinity.
    m_acumulado = valor();
}

// In 2 + 3 × the first operator only stores 2 in m_acumulado; the second calculates 5 and then
// becomes the pending operation.
void Calculadora::operacion(Operacion op)
{
    if (m_error)
        return;
    // Two operators with no operand between them: the second replaces the first. A unary
    // result or a recalled memory is an operand too.
    if (m_hayOperando || m_operacion == Operacion::Ninguna)
        calcula();
    m_operacion = op;
    m_ultimaOperacion = Operacion::Ninguna;
    m_nuevoOperando = true;
    m_hayOperando = false;
    m_escribiendo = false;
}

void Calculadora::igual()
{
    if (m_error)
        return;
    if (m_operacion != Operacion::Ninguna) {
        // Saved for a repeated "=": 2 + 3 = gives 5, and another = adds 3 again for 8. In 5 + =
        // the shown 5 serves as the operand too, giving 10.
        m_ultimaOperacion = m_operacion;
        m_ultimoOperando = valor();
        calcula();
        m_operacion = Operacion::Ninguna;
    } else if (m_ultimaOperacion != Operacion::Ninguna) {
        // For the repetition the shown value becomes the left operand, and muestra puts the saved
        // one where calcula looks for the right operand.
        m_acumulado = valor();
        // muestra overwrites the text, so it is kept to be put back if the repetition fails.
        const QString entrada = m_entrada;
        muestra(m_ultimoOperando);
        m_operacion = m_ultimaOperacion;
        calcula();
        m_operacion = Operacion::Ninguna;
        if (m_error)
            m_entrada = entrada;
    }
    m_nuevoOperando = true;
    m_hayOperando = false;
    m_escribiendo = false;
}

void Calculadora::porciento()
{
    if (m_error)
        return;
    // 200 + 10 % is 200 + 20; 200 × 10 % is 200 × 0.1.
    const double b = valor();
    // In the first case 200 × 10 / 100 shows 20, and the sum stays pending until = makes it 220.
    if (m_operacion == Operacion::Suma || m_operacion == Operacion::Resta)
        muestra(m_acumulado * b / 100.0);
    else
        muestra(b / 100.0);
    m_nuevoOperando = true;
    // Marks the percentage as an operand, so a following operator calculates instead of replacing
    // the pending one.
    m_hayOperando = true;
}

void Calculadora::raiz()
{
    if (m_error)
        return;
    const double v = valor();
    if (v < 0.0) {
        m_error = true;
        return;
    }
    muestra(std::sqrt(v));
    m_nuevoOperando = true;
    m_hayOperando = true;
}

void Calculadora::inverso()
{
    if (m_error)
        return;
    const double v = valor();
    if (v == 0.0) {
        m_error = true;
        return;
    }
    muestra(1.0 / v);
    m_nuevoOperando = true;
    m_hayOperando = true;
}

void Calculadora::cambiaSigno()
{
    if (m_error)
        return;
    // A result is negated as a number, whereas typed text is edited in place: 1.50 becomes -1.50
    // and typing can go on.
    if (!m_escribiendo) {
        muestra(-m_resultado);
        return;
    }
    if (m_entrada.startsWith(u'-'))
        m_entrada.remove(0, 1);
    else if (m_entrada != u"0")
        m_entrada.prepend(u'-');
}

void Calculadora::retroceso()
{
    // Only typed text can be shortened; a calculated result is left whole.
    if (m_error || !m_escribiendo)
        return;
    m_entrada.chop(1);
    // Deleting the 5 of -5 leaves a bare sign, which is no number, so the entry returns to 0.
    if (m_entrada.isEmpty() || m_entrada == u"-")
        m_entrada = u"0"_s;
}

void Calculadora::borraEntrada()
{
    // The pending operation and m_acumulado stay: 5 + 3, then this, then 4 = gives 9.
    m_error = false;
    m_entrada = u"0"_s;
    m_resultado = 0.0;
    m_escribiendo = false;
}

void Calculadora::borraTodo()
{
    // The memory survives. Forgetting m_ultimaOperacion below keeps a later "=" from repeating the
    // old calculation.
    borraEntrada();
    m_acumulado = 0.0;
    m_operacion = Operacion::Ninguna;
    m_ultimaOperacion = Operacion::Ninguna;
    m_nuevoOperando = true;
    m_hayOperando = false;
}

void Calculadora::memoriaLee()
{
    if (m_error)
        return;
    muestra(m_memoria);
    m_nuevoOperando = true;
    // With 3 in memory, 5 + followed by the recall and × calculates 8 first.
    m_hayOperando = true;
}

void Calculadora::memoriaGuarda()
{
    if (!m_error)
        m_memoria = valor();
    // After storing a typed 12, the digit 3 starts a new number instead of making 123.
    m_nuevoOperando = true;
}

void Calculadora::memoriaSuma()
{
    if (!m_error)
        m_memoria += valor();
    m_nuevoOperando = true;
}

// ---------------------------------------------------------------------------------------------

TFCalculadora::TFCalculadora(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFCalculadora>())
{
    m_ui->setupUi(this);
    setObjectName(u"RxCalculator1"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont grande = m_ui->pantallaEdit->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.6);
    m_ui->pantallaEdit->setFont(grande);

    const struct
    {
        QPushButton *boton;
        int digito;
    } digitos[] = { { m_ui->ceroButton, 0 }, { m_ui->unoButton, 1 }, { m_ui->dosButton, 2 }, { m_ui->tresButton, 3 },
        { m_ui->cuatroButton, 4 }, { m_ui->cincoButton, 5 }, { m_ui->seisButton, 6 }, { m_ui->sieteButton, 7 },
        { m_ui->ochoButton, 8 }, { m_ui->nueveButton, 9 } };
    for (const auto &d : digitos) {
        const int n = d.digito;
        connect(d.boton, &QPushButton::clicked, this, [this, n] {
            m_calculadora.digito(n);
            refresca();
        });
    }
    // Ties a button to an engine method without arguments. The engine sends no signal, so refresca
    // has to follow every call.
    const auto boton = [this](QPushButton *b, void (Calculadora::*accion)()) {
        connect(b, &QPushButton::clicked, this, [this, accion] {
            (m_calculadora.*accion)();
            refresca();
        });
    };
    const auto operador = [this](QPushButton *b, Calculadora::Operacion op) {
        connect(b, &QPushButton::clicked, this, [this, op] {
            m_calculadora.operacion(op);
            refresca();
        });
    };
    operador(m_ui->sumaButton, Calculadora::Operacion::Suma);
    operador(m_ui->restaButton, Calculadora::Operacion::Resta);
    operador(m_ui->multiplicaButton, Calculadora::Operacion::Multiplica);
    operador(m_ui->divideButton, Calculadora::Operacion::Divide);
    boton(m_ui->puntoButton, &Calculadora::punto);
    boton(m_ui->igualButton, &Calculadora::igual);
    boton(m_ui->porcientoButton, &Calculadora::porciento);
    boton(m_ui->raizButton, &Calculadora::raiz);
    boton(m_ui->inversoButton, &Calculadora::inverso);
    boton(m_ui->signoButton, &Calculadora::cambiaSigno);
    boton(m_ui->retrocesoButton, &Calculadora::retroceso);
    boton(m_ui->ceButton, &Calculadora::borraEntrada);
    boton(m_ui->cButton, &Calculadora::borraTodo);
    boton(m_ui->mcButton, &Calculadora::memoriaBorra);
    boton(m_ui->mrButton, &Calculadora::memoriaLee);
    boton(m_ui->msButton, &Calculadora::memoriaGuarda);
    boton(m_ui->mMasButton, &Calculadora::memoriaSuma);
    refresca();
}

TFCalculadora::~TFCalculadora() = default;

void TFCalculadora::refresca()
{
    // The engine works with "."; the display uses the separator of the system.
    QString texto = m_calculadora.pantalla();
    texto.replace(u'.', locale().decimalPoint());
    m_ui->pantallaEdit->setText(texto);
    m_ui->memoriaLabel->setText(m_calculadora.hayMemoria() ? u"M"_s : QString());
}

void TFCalculadora::keyPressEvent(QKeyEvent *event)
{
    const QString texto = event->text();
    const int key = event->key();
    // Digits are recognised by key code, operators by the character typed, whichever key produces
    // it.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        m_calculadora.digito(key - Qt::Key_0);
    } else if (texto == u"." || texto == u"," || texto == locale().decimalPoint()) {
        // Both the point and the comma are accepted whatever the system's separator is.
        m_calculadora.punto();
    } else if (texto == u"+") {
        m_calculadora.operacion(Calculadora::Operacion::Suma);
    } else if (texto == u"-") {
        m_calculadora.operacion(Calculadora::Operacion::Resta);
    } else if (texto == u"*") {
        m_calculadora.operacion(Calculadora::Operacion::Multiplica);
    } else if (texto == u"/") {
        m_calculadora.operacion(Calculadora::Operacion::Divide);
    } else if (texto == u"%") {
        m_calculadora.porciento();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter || texto == u"=") {
        m_calculadora.igual();
    } else if (key == Qt::Key_Backspace) {
        m_calculadora.retroceso();
    } else if (key == Qt::Key_Delete) {
        m_calculadora.borraEntrada();
    } else {
        // Return was handled above, so it calculates and does not reach the dialog's
        // default-button handling from here.
        QDialog::keyPressEvent(event); // Escape closes
        return;
    }
    refresca();
}
