// Test main for widget tests: a QApplication on the offscreen platform, so no
// display is needed (also while CTest lists the tests).
#include <gtest/gtest.h>

#include <QApplication>

#include "support/FreshState.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zanfo"));
    ::testing::InitGoogleTest(&argc, argv);
    FreshState::Install();
    return RUN_ALL_TESTS();
}
