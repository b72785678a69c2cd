#pragma once

#include <QString>

namespace Fb {

class Connection;

/// Runs a script written for the command-line SQL tool: statements end with the current
/// terminator (changed by "SET TERM"), "--" and "/* */" comments and string literals are
/// honoured, and each statement runs and commits on its own so that later ones see earlier DDL.
/// "COMMIT", "SET SQL DIALECT", "SET NAMES", "SET AUTODDL", "CREATE DATABASE" and "CONNECT" are
/// tool commands and are skipped. Throws Error naming the failing statement's line and first line.
void runScript(Connection &connection, const QString &script);

} // namespace Fb
