#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QStringList>

#include "backoffice/reportes/reportesmas.h"
#include "core/services.h"
#include "platform/print/reportstore.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

namespace Test {

/// One pair for the cash and receivables reports: sales charged with several payment forms over
/// two days (and ones that must not show), expenses and income, receivable notes of several ages
/// and customers with movements of every kind.
class ReportesMasTest : public testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override;

    ContextoReporte contexto() const;
    /// Runs a print: false when its statement has no row (its message then applies).
    bool imprime(const TrabajoReporte &trabajo);
    /// The text of every page of the last print's PDF (pdftotext -layout), lines squeezed.
    QStringList lineasPdf() const { return m_lineas; }
    /// The squeezed line that begins with `inicio`; empty when none.
    QString linea(const QString &inicio) const;
    QString pdf() const;

    static std::unique_ptr<TestDatabases> s_db;
    ScriptedMessages m_mensajes;
    ProgramValues m_valores;
    Services m_services;
    std::unique_ptr<Print::Report> m_reporte;
    std::unique_ptr<Print::PageStore> m_paginas;
    QStringList m_lineas;
    QString m_dir;
};

/// The squeezed lines of a PDF.
QStringList LineasPdf(const QString &pdf);

} // namespace Test
