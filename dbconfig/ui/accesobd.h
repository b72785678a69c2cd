#pragma once

#include <memory>

#include <QDialog>

namespace Gui {
class MessageService;
}
namespace Settings {
class Store;
}
namespace Ui {
class TFAccesoBD;
}

/// Dravon's window: for each installed system (a section of the settings store) the database
/// server and the database folder that the system uses.
class TFAccesoBD final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAccesoBD)

public:
    /// The message shown when the settings file `archivo` lists no installed system: the
    /// system's text, then how root writes the section this window then edits.
    static QString sinSistemasTexto(const QString &archivo);
    /// The message shown instead of saving an empty (or all-blank) server.
    static QString servidorVacioTexto();

    TFAccesoBD(Settings::Store &settings, Gui::MessageService &messages, QWidget *parent = nullptr);
    ~TFAccesoBD() override;

    /// Lists the installed systems and shows the values of the first. With none, says so and
    /// returns false: the program then ends.
    bool cargaSistemas();

private:
    /// Shows the values of the chosen system; unsaved edits of the previous one are dropped.
    void muestraValores();
    /// Saves both fields exactly as typed into the chosen system; a failure is shown. An empty or
    /// all-blank server is refused with a message and nothing is saved.
    void modifica();

    std::unique_ptr<Ui::TFAccesoBD> m_ui;
    Settings::Store &m_settings;
    Gui::MessageService &m_messages;
};
