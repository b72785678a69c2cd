#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char **argv)
{
    // Fonts and painting need a GUI application; no widgets. Test discovery runs the program
    // without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Zorvel"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
