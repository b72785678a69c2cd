#pragma once

#include <memory>

#include <QDialog>
#include <QString>

namespace Ui {
class TFCalculadora;
}

/// The desk calculator behind the calculator dialog: immediate execution as on a pocket
/// calculator (2 + 3 × 4 = 20), "=" repeated repeats the last operation, a percentage takes
/// its base from the first operand, memory keys, and an error state after a division by zero
/// or a root of a negative number that only "C" or "CE" leaves.
class Calculadora
{
public:
    enum class Operacion
    {
        Ninguna,
        Suma,
        Resta,
        Multiplica,
        Divide
    };

    /// What the display shows.
    QString pantalla() const;
    bool enError() const { return m_error; }
    bool hayMemoria() const { return m_memoria != 0.0; }

    void digito(int d);
    void punto();
    void operacion(Operacion op);
    void igual();
    void porciento();
    void raiz();
    void inverso();
    void cambiaSigno();
    void retroceso();
    /// "CE": clears the number being typed.
    void borraEntrada();
    /// "C": clears everything but the memory.
    void borraTodo();
    void memoriaBorra() { m_memoria = 0.0; }
    void memoriaLee();
    void memoriaGuarda();
    void memoriaSuma();

private:
    double valor() const;
    void muestra(double v);
    void calcula();

    QString m_entrada = QStringLiteral("0");
    double m_resultado = 0.0; ///< the full value of a result on display (the text is rounded)
    bool m_escribiendo = false; ///< the display holds digits being typed
    double m_acumulado = 0.0;
    Operacion m_operacion = Operacion::Ninguna;
    double m_ultimoOperando = 0.0; ///< for "=" pressed again
    Operacion m_ultimaOperacion = Operacion::Ninguna;
    bool m_nuevoOperando = true; ///< the next digit starts a new number
    bool m_hayOperando = false; ///< an operand was given since the last operator
    double m_memoria = 0.0;
    bool m_error = false;
};

/// The calculator dialog of the main window (menu "Calculadora"), usable by mouse and keyboard.
class TFCalculadora final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFCalculadora)

public:
    explicit TFCalculadora(QWidget *parent = nullptr);
    ~TFCalculadora() override;

    const Calculadora &calculadora() const { return m_calculadora; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresca();

    std::unique_ptr<Ui::TFCalculadora> m_ui;
    Calculadora m_calculadora;
};
