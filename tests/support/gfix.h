#pragma once

#include <QStringList>

namespace Test {

/// Whether the server's maintenance tool gfix is installed (firebird3.0-utils).
bool hasGfix();
/// Runs gfix with `arguments` and the databases' owner login in its environment (never on its
/// command line); true when it ended with status 0.
bool gfix(const QStringList &arguments);

} // namespace Test
