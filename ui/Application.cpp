/*
 * Sets the application name and installs Qt's own Chinese translations once per application
 * object, then shows the main window maximized over the primary screen's available area.
 */
#include "ui/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

bool InitApplication()
{
    QApplication::setApplicationName(QStringLiteral("zq735"));
    // Installed once per application object; a second call finds it there.
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("QtTextsInChinese");
    if (app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly) != nullptr)
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    // If loading fails, the translator is deleted and false returned, so no child with that name
    // is left and a later call tries the load again.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void ShowMainWindow(QWidget& window)
{
    if (const QScreen* screen = QApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
}
