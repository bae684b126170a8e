// Window tests: a QApplication on the offscreen platform, the process locale
// left as CI has it (C), settings kept out of the user's folders.

#include <QApplication>
#include <QLocale>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the widgets must format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
