/*
 * Runs one job per call of the command-line tool, chosen by its options. The checks come in a
 * fixed order and the first match wins: writing settings, printing a trusted setting, writing the
 * rights template, maintenance, and otherwise the full creation. Only the last two need SERVER and
 * DIRECTORY. Results go to standard output and errors to standard error; the status is 0 for
 * success, 1 for a failed job, 2 for a wrong number of arguments and 3 for a setting that is not
 * trusted.
 */
#include <cstdio>
#include <optional>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "platform/fb/error.h"
#include "platform/settings/store.h"
#include "tools/firstadmin.h"
#include "tools/initdb.h"
#include "tools/settingdefaults.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    // Must exist before the parser runs and before the program's folder is asked for.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"zorvel-initdb"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORVEL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Creates the catalog and operations databases of Zorvel."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demoOption(u"demo"_s, u"Fill the databases with a small demo hall."_s);
    const QCommandLineOption forceOption(u"force"_s, u"Replace databases that already exist."_s);
    parser.addOption(demoOption);
    parser.addOption(forceOption);
    const QCommandLineOption adminOption(u"admin"_s,
        u"Login name of the first administrator (default ADMIN). The password comes from ZORVEL_ADMIN_PASSWORD or is typed."_s,
        u"NAME"_s, InitDb::DEFAULT_ADMIN);
    parser.addOption(adminOption);
    const QCommandLineOption templateOption(u"rights-template"_s,
        u"Only write the rights template AccUsu.Elt beside Zorvel (a station joining existing databases)."_s);
    parser.addOption(templateOption);
    const QCommandLineOption settingOption(u"setting"_s,
        u"Write NAME=VALUE into section Zorvel of the settings unless NAME is there already; repeatable, "
        u"and alone it does nothing else."_s,
        u"NAME=VALUE"_s);
    parser.addOption(settingOption);
    const QCommandLineOption replaceSettingOption(u"replace-setting"_s,
        u"Write NAME=VALUE into section Zorvel of the settings, replacing a value already there; repeatable."_s,
        u"NAME=VALUE"_s);
    parser.addOption(replaceSettingOption);
    const QCommandLineOption trustedSettingOption(u"trusted-setting"_s,
        u"Print the value NAME of section Zorvel, for a script run as root: only from a settings file that "
        u"belongs to root and that no one else may write; otherwise say why and end with status 3."_s,
        u"NAME"_s);
    parser.addOption(trustedSettingOption);
    const QCommandLineOption maintenanceOption(u"maintenance"_s,
        u"Only the maintenance pass over existing databases, as their owner: resolve transactions left in limbo "
        u"and recompute the index statistics (run daily, and after loading data)."_s);
    parser.addOption(maintenanceOption);
    parser.addPositionalArgument(u"SERVER"_s, u"Database server, e.g. localhost."_s);
    parser.addPositionalArgument(u"DIRECTORY"_s, u"Directory of the database files on the server."_s);
    // Does not return for --help, --version or an unknown option: it prints its text and ends the
    // program.
    parser.process(app);

    // Handled before the positional arguments are counted, so these options work without a server
    // or directory. Other jobs asked for in the same call are not done.
    if (parser.isSet(settingOption) || parser.isSet(replaceSettingOption)) {
        Settings::Store settings;
        try {
            // All --setting pairs are handled before any --replace-setting pair, whatever their
            // order on the command line. With "--replace-setting A=1 --setting A=2" and no A
            // stored, A is first written as 2 and then replaced by 1.
            for (const QString &nameValue : parser.values(settingOption))
                InitDb::writeDefaultSetting(settings, nameValue);
            for (const QString &nameValue : parser.values(replaceSettingOption))
                InitDb::writeDefaultSetting(settings, nameValue, true);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "zorvel-initdb: %s\n", e.what());
            return 1;
        }
        return 0;
    }

    if (parser.isSet(trustedSettingOption)) {
        const Settings::Store settings;
        const std::optional<QString> value
            = settings.readTrustedString(u"Zorvel"_s, parser.value(trustedSettingOption));
        // Status 3 lets a calling script tell a refused setting from the failures that end with 1.
        if (!value) {
            std::fprintf(stderr, "zorvel-initdb: %s\n", qPrintable(settings.errorString()));
            return 3;
        }
        // Only the value and a newline go to standard output, so a script can capture it directly.
        std::printf("%s\n", qPrintable(*value));
        return 0;
    }

    const QString programFolder = QCoreApplication::applicationDirPath();
    if (parser.isSet(templateOption)) {
        try {
            InitDb::writeRightsTemplate(programFolder, Settings::Store());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "zorvel-initdb: %s\n", e.what());
            return 1;
        }
        std::printf("Wrote the rights template in %s\n", qPrintable(programFolder));
        return 0;
    }

    const QStringList args = parser.positionalArguments();
    // showHelp ends the program with status 2, so the two at() calls below are reached only with
    // exactly two arguments.
    if (args.size() != 2)
        parser.showHelp(2);
    const QString server = args.at(0);
    const QString directory = args.at(1);

    if (parser.isSet(maintenanceOption)) {
        try {
            // A database with something left over does not stop the report: every result is
            // printed first, and the status becomes 1 afterwards.
            bool allDone = true;
            for (const InitDb::Maintenance &pass : InitDb::runMaintenance(server, directory)) {
                std::printf("%s: %d transactions in limbo resolved, statistics of %d indexes recomputed\n",
                    qPrintable(pass.database), pass.limboResolved, pass.indexesRecomputed);
                if (!pass.left.isEmpty()) {
                    std::fprintf(stderr, "zorvel-initdb: %s\n", qPrintable(pass.left));
                    allDone = false;
                }
            }
            if (!allDone)
                return 1;
        } catch (const Fb::Error &e) {
            // Database errors are printed from their own message(), other exceptions from what().
            std::fprintf(stderr, "zorvel-initdb: %s\n", qPrintable(e.message()));
            return 1;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "zorvel-initdb: %s\n", e.what());
            return 1;
        }
        return 0;
    }

    try {
        // The order matters. The password, key and rights list are obtained first, so a missing
        // one stops the run before --force can drop a database. Without --admin the option gives
        // DEFAULT_ADMIN.
        const InitDb::AdminSetup admin = InitDb::prepareFirstAdmin(parser.value(adminOption), Settings::Store());
        InitDb::createDatabases(server, directory, parser.isSet(demoOption), parser.isSet(forceOption));
        // Needs the Usuarios table, so it follows the creation. createDatabases has finished by
        // now, and its own clean-up no longer covers an error raised here or in the next step.
        InitDb::addFirstAdmin(server, directory, admin);
        InitDb::writeRightsTemplate(programFolder, Settings::Store());
    } catch (const Fb::Error &e) {
        std::fprintf(stderr, "zorvel-initdb: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zorvel-initdb: %s\n", e.what());
        return 1;
    }
    // Shows the directory in its normalized form, the one the databases were created with, which
    // may differ from what was typed.
    std::printf("Created %s and %s in %s:%s\n", qPrintable(InitDb::CATALOG_FILE), qPrintable(InitDb::OPERATIONS_FILE),
        qPrintable(server), qPrintable(InitDb::normalizedDirectory(directory)));
    return 0;
}
