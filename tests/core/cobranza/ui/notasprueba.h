#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include <gtest/gtest.h>

#include "core/services.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

class QDialog;
class QWidget;
namespace Fb {
class Connection;
}

/// Receivables windows and dialogs driven by keyboard on one pair of databases per suite:
/// customer 2 "CARLOS RUIZ"; each test starts without notes, with the services a window gets.
class NotasPrueba : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static Fb::Connection &datos();
    /// A note of customer 2 and its charge (movement 1, document "V<folio>").
    static void nota(int folio, std::int64_t centavos);
    /// A movement of a note, dated 2026-12-02.
    static void mueve(int folio, int movimiento, const QString &documento, std::int64_t centavos);

    /// A mnemonic typed wherever the focus is; its button clicks after its short animation.
    static void alt(Qt::Key tecla);
    /// Tab (through a date's sections too) until `destino` has the focus.
    static void tabHasta(QWidget *destino);
    /// Runs `abre`, which opens a modal dialog, and `pasos` on that dialog once it is on screen
    /// and active; closes it when `pasos` left it open. Whether a dialog showed.
    static bool enDialogo(const std::function<void()> &abre, const std::function<void(QDialog &)> &pasos);

    static std::unique_ptr<::Test::TestDatabases> s_db;
    ::Test::ScriptedMessages m_mensajes;
    ProgramValues m_valores;
    Services m_services;
};
