// The main window on a 1024x768 screen under a real window manager (run by
// on-small-screen.sh): maximized as the program opens it, everything the
// operator works with lies on the screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <iostream>

#include "../MainWindowFixture.h"
#include "acquisition/SysConfig.h"
#include "ui/Application.h"
#include "ui/FormPrntSetting.h"
#include "ui/FrmND.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"
#include "ui/PlotWidget.h"
#include "ui/StateIndicator.h"
#include "ui/XiShouFeng.h"

namespace {

bool Settled(TForm1& form)
{
    QWindow* w = form.windowHandle();
    return w != nullptr && w->isExposed() && form.Started() && (form.windowState() & Qt::WindowMaximized);
}

bool Exposed(QWidget* w)
{
    return w->windowHandle() != nullptr && w->windowHandle()->isExposed();
}

// Chinese in it, and no letters of English.
bool Chinese(const QString& text)
{
    bool han = false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            han = true;
    }
    return han && !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

// The texts of a dialog's buttons and labels, as the operator sees them.
QStringList VisibleTexts(QWidget* dialog)
{
    QStringList texts;
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* b : box->buttons()) {
            if (b->isVisible())
                texts << b->text();
        }
    }
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        if (l->isVisible() && !l->text().isEmpty() && l->pixmap().isNull())
            texts << l->text();
    }
    return texts;
}

class SmallScreen : public MainWindowFixture {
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
    QRect OnScreen(const QWidget* w) const { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    // The window on top of the screen at the middle of `w` is `w` itself.
    static bool OnTopAtItsMiddle(QWidget* w)
    {
        return QApplication::topLevelAt(w->frameGeometry().center()) == w;
    }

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
            EXPECT_TRUE(button->isVisible())
                << a->objectName().toStdString() << " \"" << a->text().toStdString() << "\" is folded away";
        }
    }
}

TEST_F(SmallScreen, ModalWindowsAndFileDialogsComeAboveTheToolWindows)
{
    // The peak table stands in the middle of the screen, where the modal
    // windows open.
    TXiShouFeng& table = Form->XiShouFeng();
    table.show();
    ASSERT_TRUE(PumpUntil([&] { return Exposed(&table); }));
    table.move(Screen.center() -
               QPoint(table.frameGeometry().width() / 2, table.frameGeometry().height() / 2));
    ASSERT_TRUE(PumpUntil(
        [&] { return table.frameGeometry().contains(Screen.center()) && OnTopAtItsMiddle(&table); }));

    struct Case {
        const char* Action;
        const char* Window;
    };
    const Case cases[] = {{"N6", "TFrmND"}, {"mnOpen", "QFileDialog"}, {"mnSave", "QFileDialog"}};
    AddTestCurve();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action);
        bool seen = false;
        bool onTop = false;
        TModalScript script({[&](QWidget* top) {
            if (!top->inherits(c.Window) || !Exposed(top))
                return false;
            seen = true;
            // What the window manager stacks on a new window happens before
            // it is shown; the X server answers where the pointer would land.
            onTop = OnTopAtItsMiddle(top);
            qobject_cast<QDialog*>(top)->done(QDialog::Rejected);
            return true;
        }});
        Action(c.Action)->trigger();
        ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
        EXPECT_TRUE(seen);
        EXPECT_TRUE(onTop) << c.Window << " opened under the peak table";
        // Nothing else was asked on the way out.
        ASSERT_TRUE(PumpUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
    }
    // The table still stays above the main window when that is worked in.
    Form->raise();
    Form->activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return Form->isActiveWindow() && OnTopAtItsMiddle(&table); }));
    table.hide();
}

TEST_F(SmallScreen, QtsOwnTextsAreChinese)
{
    std::cout << "locale " << QLocale::system().name().toStdString() << "\n";
    auto expectChinese = [](const char* where, const QStringList& texts) {
        std::cout << where << ":";
        for (const QString& t : texts)
            std::cout << " [" << t.toStdString() << "]";
        std::cout << "\n";
        EXPECT_FALSE(texts.isEmpty()) << where;
        for (const QString& t : texts)
            EXPECT_TRUE(Chinese(t)) << where << ": \"" << t.toStdString() << "\"";
    };

    // "打开": the file dialog's buttons and captions.
    TModalScript open({[&](QWidget* top) {
        if (!top->inherits("QFileDialog") || !Exposed(top))
            return false;
        expectChinese("打开", VisibleTexts(top));
        qobject_cast<QDialog*>(top)->done(QDialog::Rejected);
        return true;
    }});
    Action("mnOpen")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return open.Done(); }));

    // The quantitative window's question on leaving a changed table.
    TModalScript leave({OnModal<TFrmND>([](TFrmND* nd) {
                            nd->Table().Modified = true;
                            QTimer::singleShot(0, nd, [nd] { nd->close(); });
                        }),
                        [&](QWidget* top) {
                            auto* box = qobject_cast<QMessageBox*>(top);
                            if (box == nullptr || !Exposed(box))
                                return false;
                            EXPECT_EQ(box->buttons().size(), 3);
                            expectChinese("测量内容已经改变，是否保存？", VisibleTexts(box));
                            box->done(QMessageBox::No);
                            return true;
                        }});
    Action("N6")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return leave.Done() && QApplication::activeModalWidget() == nullptr; }));
}

TEST_F(SmallScreen, TheTitleNamesTheFileAndMarksUnsavedCurvesAndTheFileKeysWork)
{
    ASSERT_TRUE(PumpUntil([&] { return Form->isActiveWindow(); }));
    EXPECT_EQ(Form->windowTitle(), ProgramTitle());
    auto titled = [&](const QString& name, bool modified) {
        return PumpUntil([&] {
            return Form->windowTitle() == name + QStringLiteral("[*] - ") + ProgramTitle() &&
                   Form->isWindowModified() == modified;
        });
    };
    auto chooseFile = [](const QString& path) {
        return OnModal<QFileDialog>([path](QFileDialog* d) {
            d->selectFile(path);
            static_cast<QDialog*>(d)->accept();
        });
    };

    AddTestCurve();
    EXPECT_TRUE(titled(QStringLiteral("未命名"), true)) << Form->windowTitle().toStdString();

    // Ctrl+S saves: the title names the file, unmarked.
    const QString path = Path(QStringLiteral("薄膜.ir"));
    TModalScript save({chooseFile(path)});
    QTest::keyClick(Form.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return save.Done(); }));
    EXPECT_TRUE(titled(QStringLiteral("薄膜.ir"), false)) << Form->windowTitle().toStdString();

    // Processing changes the curve: marked.
    Action("mnPingHua")->trigger();
    EXPECT_TRUE(titled(QStringLiteral("薄膜.ir"), true)) << Form->windowTitle().toStdString();

    // Ctrl+N asks about the change; without saving, the window is empty and
    // names no file.
    TModalScript discard({OnModal<QMessageBox>([](QMessageBox* b) { b->done(QMessageBox::No); })});
    QTest::keyClick(Form.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return discard.Done() && Form->Graph()->FirstCurve() == nullptr; }));
    EXPECT_TRUE(PumpUntil([&] { return Form->windowTitle() == ProgramTitle() && !Form->isWindowModified(); }))
        << Form->windowTitle().toStdString();

    // Ctrl+O opens it again.
    TModalScript open({chooseFile(path)});
    QTest::keyClick(Form.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return open.Done(); }));
    EXPECT_NE(Form->Graph()->FirstCurve(), nullptr);
    EXPECT_TRUE(titled(QStringLiteral("薄膜.ir"), false)) << Form->windowTitle().toStdString();

    // Ctrl+P shows the print window.
    QTest::keyClick(Form.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(PumpUntil([&] { return Form->FormPrntSetting().isVisible(); }));
    Form->FormPrntSetting().hide();
}

}  // namespace
