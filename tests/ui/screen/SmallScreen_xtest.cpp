// The main window on a 1024x768 screen under a real window manager (run by
// on-small-screen.sh): maximized as the program opens it, everything the
// operator works with lies on the screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWindow>

#include "../MainWindowFixture.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "ui/PlotWidget.h"
#include "ui/StateIndicator.h"
#include "ui/SysConfig.h"

namespace {

bool Settled(TForm1& form)
{
    QWindow* w = form.windowHandle();
    return w != nullptr && w->isExposed() && form.Started() && (form.windowState() & Qt::WindowMaximized);
}

class SmallScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run through on-small-screen.sh";
        InitApplication();
        ASSERT_TRUE(Dir.isValid());
        SetDataFolder(Dir.path());
        ASSERT_TRUE(WriteConfig(QString::fromLatin1(kConfigFileName), TSysSettings{}));
        TForm1Options options;
        options.ConfirmExit = false;
        options.StartWorker = false;
        options.DataFolder = Dir.path();
        Form = std::make_unique<TForm1>(options);
        ShowMainWindow(*Form);
        // The window manager has placed the window when it is exposed; the
        // layout follows the size it was given.
        ASSERT_TRUE(PumpUntil([&] { return Settled(*Form); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        Screen = Form->screen()->geometry();
    }
    void TearDown() override
    {
        Form.reset();
        SetDataFolder(QString());
    }

    QRect OnScreen(const QWidget* w) const { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    QTemporaryDir Dir;
    std::unique_ptr<TForm1> Form;
    QRect Screen;
};

TEST_F(SmallScreen, EveryControlOfTheMainWindowLiesOnTheScreen)
{
    ASSERT_EQ(Screen.size(), QSize(1024, 768));
    EXPECT_TRUE(Screen.contains(Form->frameGeometry()))
        << "window frame " << Form->frameGeometry().x() << "," << Form->frameGeometry().y() << " "
        << Form->frameGeometry().width() << "x" << Form->frameGeometry().height();
    int checked = 0;
    for (QWidget* w : Form->findChildren<QWidget*>()) {
        if (w->window() != Form.get() || !w->isVisible())
            continue;
        const bool control =
            qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr ||
            qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<TStateIndicator*>(w) != nullptr ||
            qobject_cast<TPlotWidget*>(w) != nullptr;
        if (!control)
            continue;
        ++checked;
        const QRect r = OnScreen(w);
        const QString text =
            qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text() : QString();
        EXPECT_TRUE(Screen.contains(r))
            << w->metaObject()->className() << " " << w->objectName().toStdString() << " \""
            << text.toStdString() << "\" at " << r.x() << "," << r.y() << " " << r.width() << "x"
            << r.height();
    }
    EXPECT_GT(checked, 20);

    // No tool button is folded away behind the tool bar's extension arrow.
    for (QToolBar* bar : Form->findChildren<QToolBar*>()) {
        if (bar->window() != Form.get())
            continue;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            QWidget* button = bar->widgetForAction(a);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible()) << a->objectName().toStdString() << " \"" << a->text().toStdString()
                                             << "\" is folded away";
        }
    }
}

}  // namespace
