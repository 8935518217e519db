/*
 * Builds the main window and runs its life cycle. The constructor creates the menus, tool bars,
 * panels, status bar, presenters and dialogs. The plot surface, graph, instrument rig and model
 * come later from BuildObjectGraph, which is queued on the first Show or WindowActivate so that
 * the plot already has its final size. Worker messages arrive as TUmEvent events and reach
 * HandleMessage unless the window is closing. SetItemEnabled and UpdateInstrumentCommands decide
 * which commands are on, and ShutdownEngine stops the worker and then releases the objects in the
 * reverse order of their use.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <thread>

#include "acquisition/InstrumentRig.h"
#include "acquisition/SysConfig.h"
#include "acquisition/ZQ735Task.h"
#include "base/HandOver.h"
#include "document/MeasureParams.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "surface/SpImage.h"
#include "ui/ArchivePresenter.h"
#include "ui/CurveListPresenter.h"
#include "ui/CurveSelector.h"
#include "ui/DlgAbout.h"
#include "ui/DlgInputOne.h"
#include "ui/DlgInputStr.h"
#include "ui/DlgSysSetting.h"
#include "ui/DlgWaiting.h"
#include "ui/FormCanShu.h"
#include "ui/FormDataTable.h"
#include "ui/FormExit1.h"
#include "ui/FormPassWord.h"
#include "ui/FormPrntSetting.h"
#include "ui/FormSysInitInfo.h"
#include "ui/FormSysReset.h"
#include "ui/FrmND.h"
#include "ui/FrmQuantMethod.h"
#include "ui/InstrumentReadout.h"
#include "ui/Messages.h"
#include "ui/NumericText.h"
#include "ui/PlotWidget.h"
#include "ui/QtMessageSink.h"
#include "ui/StateIndicator.h"
#include "ui/StatusPresenter.h"
#include "ui/XiShouFeng.h"

namespace {

// Colours of the 20 graph slots (0x00BBGGRR).
constexpr std::array<uint32_t, TForm1::SlotCount> kCurveColors = {
    SpRgb(0, 0, 255),   SpRgb(255, 0, 255),   SpRgb(0, 128, 0),     SpRgb(0, 255, 0),
    SpRgb(0, 255, 255), SpRgb(128, 0, 0),     SpRgb(0, 0, 128),     SpRgb(128, 128, 0),
    SpRgb(128, 0, 128), SpRgb(192, 192, 192), SpRgb(0, 128, 128),   SpRgb(255, 255, 0),
    SpRgb(0, 0, 0),     SpRgb(128, 128, 128), SpRgb(128, 128, 128), SpRgb(192, 192, 192),
    SpRgb(255, 0, 0),   SpRgb(255, 255, 255), SpRgb(0, 0, 255),     SpRgb(0, 0, 255),
};

// The plot picture is never smaller than this, however small the window.
constexpr int kMinPlotWidth = 320;
// BuildObjectGraph sizes the picture with expandedTo, so each side keeps its own minimum: a
// 250x400 plot gives a 320x400 picture.
constexpr int kMinPlotHeight = 200;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Turns a fixed table of UTF-8 literals into a list, so that WidestText can measure every text a
// label may show.
template <size_t N>
QStringList Texts(const std::array<const char*, N>& texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// The 4 pixels are slack over the widest advance: if the widest text is 86 pixels, the label's
// minimum width is 90.
int WidestText(const QFontMetrics& fm, const QStringList& texts)
{
    int widest = 0;
    for (const QString& t : texts)
        widest = std::max(widest, fm.horizontalAdvance(t));
    return widest + 4;
}

// The width is fixed, so the row layouts never stretch or squeeze these edits when the window is
// resized.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(width);
    return edit;
}

}  // namespace

TForm1::TForm1(TForm1Options options, QWidget* parent)
    : QMainWindow(parent), Options(std::move(options)), CurveColors(kCurveColors)
{
    // The folder is set first because CreateDialogs hands DataFolder() to the quantitation window.
    // With an empty option, the folder is left as it was.
    if (!Options.DataFolder.isEmpty())
        SetDataFolder(Options.DataFolder);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ProgramTitle());
    setAcceptDrops(true);
    // The sink must exist before BuildObjectGraph, which passes *FSink to the instrument rig.
    FSink = std::make_unique<TQtMessageSink>(this);

    // The order matters: CreatePanels makes the labels that the readout and the curve list take
    // here, and CreateStatusBar makes FPanels and FIndicator for the status presenter.
    CreateMenus();
    CreateToolBars();
    CreatePanels();
    FReadout =
        std::make_unique<TInstrumentReadout>(TReadoutLabels{lbCurrWn, lbMVal, lbSSSteps, lbFSteps, lbZSteps});
    // The presenter gets getters rather than pointers because FGraph and FModel exist only after
    // BuildObjectGraph and go away in ShutdownEngine. Until then, the getters yield null.
    FCurveList = std::make_unique<TCurveListPresenter>(
        TCurvePanelWidgets{cbCurve, lbCurveName, edCurveName, lbCurMMode, lbCurScanSpeed, lbCurSlit,
                           lbCurRTime},
        [this] { return FGraph.get(); },
        [this](int slot) -> const TMeasureParams* { return FModel ? FModel->ParamsOfSlot(slot) : nullptr; });
    CreateStatusBar();
    FStatus = std::make_unique<TStatusPresenter>(TStatusWidgets{FPanels[0], FIndicator});
    CreateArchive();
    CreateDialogs();

    // No instrument has been seen yet.
    UpdateInstrumentCommands(FInstrumentState);
    DrawIndicator();
    ShowCurrentCurveInfo();
    // Keys reach the window before its controls (the plot's cursor keys).
    qApp->installEventFilter(this);
}

TForm1::~TForm1()
{
    qApp->removeEventFilter(this);
    // ShutdownEngine returns at once if closeEvent has already run it, so the window can be
    // destroyed with or without a close first.
    ShutdownEngine();
}

// --- composition ------------------------------------------------------------------

void TForm1::CreateDialogs()
{
    // Created once, in this order, and reused for the whole run.
    FFormCanShu = new TFormCanShu(this);
    FFormSysInitInfo = new TFormSysInitInfo(this);
    FDlgInputOne = new TDlgInputOne(this);
    FDlgAbout = new TDlgAbout(this);
    FDlgInputStr = new TDlgInputStr(this);
    FFormSysReset = new TFormSysReset(this);
    FFormExit1 = new TFormExit1(this);
    FDlgWaiting = new TDlgWaiting(this);
    FFormPassWord = new TFormPassWord(this);
    FDlgSysSetting = new TDlgSysSetting(this);
    FXiShouFeng = new TXiShouFeng(this);
    FFormDataTable = new TFormDataTable(this);
    // The quantitative window with its unit and print dialogs; it reads the
    // graph's current spectrum for "从谱图取值".
    auto* frmND = new TFrmND([this] { return Graph(); }, this);
    // N6 has no handler of its own (MenuItem got no command); its triggered signal opens the
    // window directly.
    connect(N6, &QAction::triggered, frmND, &TFrmND::Execute);
    // Methods, calibrations and predictions over several spectra at once.
    TQuantMethodHost quant;
    // Folder is a plain copy taken here, once. The lambdas below read the live state each time
    // they are called.
    quant.Folder = DataFolder();
    // Each lambda checks for null, since this window exists from the constructor on, before the
    // model and archive are built and after ShutdownEngine has cleared FModel. In those cases it
    // returns an empty list or an empty location.
    quant.GraphCurves = [this] { return FModel ? FModel->SnapshotCurves() : std::vector<TDocCurve>{}; };
    quant.CurrentCurve = [this] { return CurrentCurveData(); };
    quant.ArchiveLocation = [this] { return FArchive ? FArchive->Location() : std::string(); };
    FQuantMethod = new TFrmQuantMethod(std::move(quant), this);
    connect(mnQuantMethod, &QAction::triggered, FQuantMethod, &TFrmQuantMethod::Open);
    FFormPrntSetting = new TFormPrntSetting(this);
    ConnectPrintLists();
}

// With a null command the action stays unconnected. muExit, N6, mnQuantMethod and the derivative
// items are wired by their callers instead.
QAction* TForm1::MenuItem(QMenu* menu, const char* name, const QString& caption, void (TForm1::*command)())
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (command != nullptr)
        connect(a, &QAction::triggered, this, command);
    return a;
}

QAction* TForm1::ToolButton(QToolBar* bar, const char* name, const QString& caption,
                            void (TForm1::*command)())
{
    QAction* a = bar->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (command != nullptr)
        connect(a, &QAction::triggered, this, command);
    return a;
}

// Actions put here stay off through every SetItemEnabled call, including the blanket enable in
// EnableCommands. Only a direct setEnabled call can change them.
void TForm1::Later(QAction* action)
{
    FLater.insert(action);
    action->setEnabled(false);
}

void TForm1::SetItemEnabled(QAction* action, bool on)
{
    // For example, SetItemEnabled(a, true) on an action listed by Later still gives false.
    action->setEnabled(on && !FLater.contains(action));
}

void TForm1::CreateMenus()
{
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    file->menuAction()->setObjectName(QStringLiteral("mnFile"));
    mnNew = MenuItem(file, "mnNew", QStringLiteral("新建"), &TForm1::OnNew);
    mnNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnOpen = MenuItem(file, "mnOpen", QStringLiteral("打开"), &TForm1::OnOpen);
    mnOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnSave = MenuItem(file, "mnSave", QStringLiteral("存盘"), &TForm1::OnSave);
    mnSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnImport = MenuItem(file, "mnImport", QStringLiteral("导入…"), &TForm1::OnImport);
    mnExport = MenuItem(file, "mnExport", QStringLiteral("导出…"), &TForm1::OnExport);
    file->addSeparator();
    mnCanShu = MenuItem(file, "mnCanShu", QStringLiteral("参数设置..."), &TForm1::OnParams);
    file->addSeparator();
    mnPrint = MenuItem(file, "mnPrint", QStringLiteral("打印"), &TForm1::OnPrint);
    mnPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // Exit goes through close(), so closeEvent's confirmation, the unsaved-curve question and
    // ShutdownEngine apply here as to any other close.
    muExit = MenuItem(file, "muExit", QStringLiteral("退出系统"));
    connect(muExit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = bar->addMenu(QStringLiteral("查看(&J)"));
    view->menuAction()->setObjectName(QStringLiteral("mnView"));
    mnKeduKZ = MenuItem(view, "mnKeduKZ", QStringLiteral("刻度扩展"), &TForm1::OnScaleExpand);
    // Although hidden, the action still takes part in ForEachMenuItem's enabling and disabling.
    mnKeduKZ->setVisible(false);
    QMenu* read = view->addMenu(QStringLiteral("读取数据"));
    read->menuAction()->setObjectName(QStringLiteral("mnReadData"));
    mnCursorRead = MenuItem(read, "mnCursorRead", QStringLiteral("光标读取"), &TForm1::OnCursorRead);
    // This action and tbCursorRead are separate checkable actions that both run OnCursorRead.
    mnCursorRead->setCheckable(true);
    mnDataTable = MenuItem(read, "mnDataTable", QStringLiteral("数据列表"), &TForm1::OnDataTable);
    mnAmplify = MenuItem(view, "mnAmplify", QStringLiteral("放大"), &TForm1::OnAmplify);
    mnAmplify->setCheckable(true);
    mnRefresh = MenuItem(view, "mnRefresh", QStringLiteral("刷新"), &TForm1::OnRefresh);
    mnDrawGrid = MenuItem(view, "mnDrawGrid", QStringLiteral("显示网格"), &TForm1::OnDrawGrid);
    mnDrawGrid->setCheckable(true);
    mnDrawGrid->setChecked(true);

    QMenu* measure = bar->addMenu(QStringLiteral("测量方式(&M)"));
    measure->menuAction()->setObjectName(QStringLiteral("mnMeasure"));
    mnScan = MenuItem(measure, "mnScan", QStringLiteral("扫描"), &TForm1::OnScan);
    mnScan->setShortcut(QKeySequence(Qt::Key_F1));
    mnBGScan = MenuItem(measure, "mnBGScan", QStringLiteral("背景基线扫描"), &TForm1::OnBackgroundScan);
    // Shown, unlike the layout this menu comes from: hidden, the quantitative
    // window could never be reached.
    N6 = MenuItem(measure, "N6", QStringLiteral("浓度测量"));
    mnQuantMethod = MenuItem(measure, "mnQuantMethod", QStringLiteral("定量方法"));

    QMenu* process = bar->addMenu(QStringLiteral("谱线处理"));
    process->menuAction()->setObjectName(QStringLiteral("mnProcess"));
    mnUndo = MenuItem(process, "mnUndo", QStringLiteral("撤销"), &TForm1::OnUndo);
    mnUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // It starts off. EnableCommands re-sets it through UpdateUndoItem after turning every menu
    // item on.
    mnUndo->setEnabled(false);
    process->addSeparator();
    muBKEmd = MenuItem(process, "muBKEmd", QStringLiteral("背景基线校准"), &TForm1::OnBaselineCorrection);
    muBKEmd->setCheckable(true);
    // It starts off. EnableCommands turns it on only while FBaselineValid is true.
    muBKEmd->setEnabled(false);
    muAdjBK = MenuItem(process, "muAdjBK", QStringLiteral("调整基线位置"), &TForm1::OnAdjustBaseline);
    mnXiShouKZ = MenuItem(process, "mnXiShouKZ", QStringLiteral("光谱吸收扩展"), &TForm1::OnAbsorptionExpand);
    mnTtoA = MenuItem(process, "mnTtoA", QStringLiteral("T%/Abs转换"), &TForm1::OnConvertTA);
    mnFengZhiJS = MenuItem(process, "mnFengZhiJS", QStringLiteral("峰值检索"), &TForm1::OnPeakSearch);
    mnDelCurve = MenuItem(process, "mnDelCurve", QStringLiteral("删除光谱"), &TForm1::OnDeleteDialog);
    mnDelCurve->setVisible(false);
    mnPingHua = MenuItem(process, "mnPingHua", QStringLiteral("光谱平滑运算"), &TForm1::OnSmooth);
    mnSiZe = MenuItem(process, "mnSiZe", QStringLiteral("光谱四则运算"), &TForm1::OnArithmetic);
    QMenu* derivative = process->addMenu(QStringLiteral("光谱微分运算"));
    derivative->menuAction()->setObjectName(QStringLiteral("mnWeiFen"));
    // Row n-1 holds the object name and caption of derivative order n. The lambda captures n by
    // value, so each of the four items calls OnDerivative with its own order, from 1 to 4.
    const char* const derivatives[4][2] = {{"mnWeiFen1", "一次微分"},
                                           {"mnWeiFen2", "二次微分"},
                                           {"mnWeiFen3", "三次微分"},
                                           {"mnWeiFen4", "四次微分"}};
    for (int n = 1; n <= 4; ++n) {
        QAction* item = MenuItem(derivative, derivatives[n - 1][0], QString::fromUtf8(derivatives[n - 1][1]));
        connect(item, &QAction::triggered, this, [this, n] { OnDerivative(n); });
    }
    N4 = MenuItem(process, "N4", QStringLiteral("谱线参数"), &TForm1::OnCurveAttributes);

    // Called at this point so that these two menus sit between "谱线处理" and "仪器控制" on the bar.
    CreateStepsMenu(bar);
    CreateArchiveMenu(bar);

    QMenu* control = bar->addMenu(QStringLiteral("仪器控制(&S)"));
    control->menuAction()->setObjectName(QStringLiteral("mnControl"));
    mnCalibrate = MenuItem(control, "mnCalibrate", QStringLiteral("校准"), &TForm1::OnCalibrate);
    mnCalibrate->setShortcut(QKeySequence(Qt::Key_F2));
    mnGotoWn = MenuItem(control, "mnGotoWn", QStringLiteral("波数检索"), &TForm1::OnGotoWavenumber);
    mnSysReset = MenuItem(control, "mnSysReset", QStringLiteral("系统复位"), &TForm1::OnSysReset);
    mnBuild100 = MenuItem(control, "mnBuild100", QStringLiteral("建立100%基线"), &TForm1::OnBuild100);
    N3 = MenuItem(control, "N3", QStringLiteral("系统参数设置..."), &TForm1::OnSysSettings);

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->menuAction()->setObjectName(QStringLiteral("mnHelp"));
    mnAbout = MenuItem(help, "mnAbout", QStringLiteral("关于..."), &TForm1::OnAbout);
}

void TForm1::CreateToolBars()
{
    QToolBar* files = addToolBar(QStringLiteral("文件"));
    files->setObjectName(QStringLiteral("ToolBar1"));
    files->setMovable(false);
    files->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbNew = ToolButton(files, "tbNew", QStringLiteral("新建"), &TForm1::OnNew);
    tbSave = ToolButton(files, "tbSave", QStringLiteral("存盘"), &TForm1::OnSave);
    tbOpen = ToolButton(files, "tbOpen", QStringLiteral("打开"), &TForm1::OnOpen);
    tbPrint = ToolButton(files, "tbPrint", QStringLiteral("打印"), &TForm1::OnPrint);

    QToolBar* instrument = addToolBar(QStringLiteral("仪器"));
    instrument->setObjectName(QStringLiteral("ToolBar2"));
    instrument->setMovable(false);
    instrument->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbScan = ToolButton(instrument, "tbScan", QStringLiteral("扫描"), &TForm1::OnScan);
    // tbStop is in EnableCommands' list but not in DisableCommands', so it stays usable while a
    // task runs. tbSysReset is in neither list.
    tbStop = ToolButton(instrument, "tbStop", QStringLiteral("停止"), &TForm1::OnStop);
    tbSysReset = ToolButton(instrument, "tbSysReset", QStringLiteral("系统复位"), &TForm1::OnSysReset);
    tbGotoWn = ToolButton(instrument, "tbGotoWn", QStringLiteral("波数检索"), &TForm1::OnGotoWavenumber);
    tbCanShu = ToolButton(instrument, "tbCanShu", QStringLiteral("参数设置"), &TForm1::OnParams);
    instrument->addSeparator();
    tbFengZhiJS = ToolButton(instrument, "tbFengZhiJS", QStringLiteral("峰值检索"), &TForm1::OnPeakSearch);
    tbCursorRead = ToolButton(instrument, "tbCursorRead", QStringLiteral("光标读取"), &TForm1::OnCursorRead);
    tbCursorRead->setCheckable(true);
    tbTtoA = ToolButton(instrument, "tbTtoA", QStringLiteral("%T/ABS"), &TForm1::OnConvertTA);
    tbPingHua = ToolButton(instrument, "tbPingHua", QStringLiteral("平滑处理"), &TForm1::OnSmooth);
    tbAmplify = ToolButton(instrument, "tbAmplify", QStringLiteral("放大"), &TForm1::OnAmplify);
    tbAmplify->setCheckable(true);
    tbRefresh = ToolButton(instrument, "tbRefresh", QStringLiteral("刷新"), &TForm1::OnRefresh);
}

void TForm1::CreatePanels()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(9, 4, 4, 4);
    column->setSpacing(4);

    // Top panel: the current curve and the view ranges.
    auto* top = new QHBoxLayout;
    auto* curveGroup = new QGroupBox(QStringLiteral("当前谱线参数"), central);
    auto* curveRow = new QHBoxLayout(curveGroup);
    // The colour getter checks FCurveList because this selector is built before the curve list
    // presenter, which the constructor makes after CreatePanels.
    cbCurve = new TCurveSelector(
        [this](int entry) { return FCurveList ? FCurveList->EntryColor(entry) : std::optional<QColor>(); },
        curveGroup);
    cbCurve->setObjectName(QStringLiteral("cbCurve"));
    // Its entries are short lines in the curves' colours.
    cbCurve->setFixedWidth(64);
    // The keys stay with the plot after a curve is chosen.
    cbCurve->setFocusPolicy(Qt::NoFocus);
    // activated is emitted only when the user picks an entry, so changing the index from code does
    // not call SelectCurveEntry again.
    connect(cbCurve, &QComboBox::activated, this, &TForm1::SelectCurveEntry);
    lbCurveName = MakeLabel(curveGroup, "lbCurveName", QStringLiteral("样品名称"));
    lbCurveName->setToolTip(QStringLiteral("单击修改样品名称"));
    lbCurveName->setCursor(Qt::PointingHandCursor);
    // A click on the label is caught in eventFilter (MouseButtonPress) and opens RenameCurve. A
    // double click on the read-only edit does the same.
    lbCurveName->installEventFilter(this);
    // Room for a name of nine Chinese characters (its 18 bytes); a longer
    // Latin one scrolls.
    edCurveName =
        MakeEdit(curveGroup, "edCurveName",
                 fontMetrics().horizontalAdvance(QString(TDlgInputStr::kMaxBytes / 2, QChar(0x6837))) + 10);
    edCurveName->setReadOnly(true);
    // setMaxLength counts characters, not bytes. The byte limit itself is applied by the rename
    // dialog, whose kMaxBytes is reused here.
    edCurveName->setMaxLength(TDlgInputStr::kMaxBytes);
    edCurveName->installEventFilter(this);
    lbCurMMode = MakeLabel(curveGroup, "lbCurMMode", QString());
    lbCurScanSpeed = MakeLabel(curveGroup, "lbCurScanSpeed", QString());
    lbCurSlit = MakeLabel(curveGroup, "lbCurSlit", QString());
    lbCurRTime = MakeLabel(curveGroup, "lbCurRTime", QString());
    Button2 = new QPushButton(QStringLiteral("删除"), curveGroup);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFocusPolicy(Qt::NoFocus);
    // As wide as its word needs: the style's usual minimum would not leave the
    // panels room on a screen 1024 pixels wide.
    Button2->setFixedWidth(Button2->fontMetrics().horizontalAdvance(Button2->text()) + 24);
    connect(Button2, &QPushButton::clicked, this, &TForm1::OnDeleteCurve);
    curveRow->addWidget(cbCurve);
    curveRow->addWidget(lbCurveName);
    curveRow->addWidget(edCurveName);
    // Each label as wide as the longest text it shows, so that the panel
    // neither jumps nor cuts a text when another curve is chosen.
    const std::pair<QLabel*, QStringList> curveLabels[] = {{lbCurMMode, Texts(kModeTexts)},
                                                           {lbCurScanSpeed, Texts(kSpeedTexts)},
                                                           {lbCurSlit, Texts(kSlitTexts)},
                                                           {lbCurRTime, Texts(kResponseTexts)}};
    for (const auto& [label, texts] : curveLabels) {
        // "(空)" is added to each list so that the label also fits that text.
        label->setMinimumWidth(WidestText(label->fontMetrics(), texts + QStringList{QStringLiteral("(空)")}));
        curveRow->addWidget(label);
    }
    curveRow->addStretch(1);
    curveRow->addWidget(Button2);
    top->addWidget(curveGroup, 1);

    // The edits are taken by reference, so the calls below assign the members EditWs to EditYe.
    // Each group is appended to the top row in call order: X range, then Y range.
    auto rangeGroup = [&](const QString& title, QLineEdit*& from, const char* fromName, QLineEdit*& to,
                          const char* toName) {
        auto* group = new QGroupBox(title, central);
        auto* row = new QHBoxLayout(group);
        // Wide enough for the longest value the ranges take ("-4000.0").
        const int width = fontMetrics().horizontalAdvance(QStringLiteral("-4000.0")) + 10;
        from = MakeEdit(group, fromName, width);
        to = MakeEdit(group, toName, width);
        InstallNumericFilter(from);
        InstallNumericFilter(to);
        row->addWidget(from);
        row->addWidget(new QLabel(QStringLiteral("—"), group));
        row->addWidget(to);
        top->addWidget(group);
    };
    rangeGroup(QStringLiteral("X轴波数范围"), EditWs, "EditWs", EditWe, "EditWe");
    rangeGroup(QStringLiteral("Y轴刻度范围"), EditYs, "EditYs", EditYe, "EditYe");
    Button1 = new QPushButton(QStringLiteral("应用"), central);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedWidth(Button1->fontMetrics().horizontalAdvance(Button1->text()) + 24);
    connect(Button1, &QPushButton::clicked, this, &TForm1::OnApplyRanges);
    // Aligned to the bottom so that the button lines up with the edits inside the group boxes, not
    // with their titles.
    top->addWidget(Button1, 0, Qt::AlignBottom);
    column->addLayout(top);

    // The plot.
    FPlot = new TPlotWidget(central);
    // The widget may become smaller than the picture's minimum of kMinPlotWidth x kMinPlotHeight
    // used in BuildObjectGraph.
    FPlot->setMinimumSize(200, 120);
    connect(FPlot, &TPlotWidget::MouseMoved, this, &TForm1::PlotMouseMove);
    connect(FPlot, &TPlotWidget::MousePressed, this, &TForm1::PlotMouseDown);
    connect(FPlot, &TPlotWidget::MouseReleased, this, &TForm1::PlotMouseUp);
    connect(FPlot, &TPlotWidget::SizeSettled, this, &TForm1::ResizePlot);
    column->addWidget(FPlot, 1);

    // Bottom panel: where the instrument stands and what it reads.
    auto* measureGroup = new QGroupBox(QStringLiteral("测量参数"), central);
    auto* measureRow = new QHBoxLayout(measureGroup);
    QFont big = font();
    big.setPixelSize(24);
    big.setBold(true);
    lbCurrWn = MakeLabel(measureGroup, "lbCurrWn", QStringLiteral("4000.0"));
    lbMVal = MakeLabel(measureGroup, "lbMVal", QStringLiteral("100.0000"));
    for (QLabel* l : {lbCurrWn, lbMVal}) {
        l->setFont(big);
        l->setMinimumWidth(150);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    lbMMode = MakeLabel(measureGroup, "lbMMode", QStringLiteral("透过率(%T)"));
    lbScanSpeed = MakeLabel(measureGroup, "lbScanSpeed", QStringLiteral("正常(1cm-1)"));
    lbSlit = MakeLabel(measureGroup, "lbSlit", QStringLiteral("窄"));
    lbRTime = MakeLabel(measureGroup, "lbRTime", QStringLiteral("很快"));
    lbSSSteps = MakeLabel(measureGroup, "lbSSSteps", QString());
    lbFSteps = MakeLabel(measureGroup, "lbFSteps", QString());
    lbZSteps = MakeLabel(measureGroup, "lbZSteps", QString());
    measureRow->addWidget(new QLabel(QStringLiteral("波数"), measureGroup));
    measureRow->addWidget(lbCurrWn);
    measureRow->addWidget(new QLabel(QStringLiteral("cm-1"), measureGroup));
    measureRow->addSpacing(24);
    measureRow->addWidget(new QLabel(QStringLiteral("测量值"), measureGroup));
    measureRow->addWidget(lbMVal);
    measureRow->addSpacing(24);
    for (QLabel* l : {lbMMode, lbScanSpeed, lbSlit, lbRTime}) {
        l->setMinimumWidth(90);
        measureRow->addWidget(l);
    }
    // Motor positions for service work; not shown.
    const std::pair<const char*, QLabel*> steps[] = {
        {"狭缝步数", lbSSSteps}, {"滤光步数", lbFSteps}, {"挡零步数", lbZSteps}};
    for (const auto& [caption, label] : steps) {
        auto* c = new QLabel(QString::fromUtf8(caption), measureGroup);
        c->hide();
        // Caption and value are both hidden. TInstrumentReadout still writes the values' texts,
        // but they are not visible.
        label->hide();
        measureRow->addWidget(c);
        measureRow->addWidget(label);
    }
    measureRow->addStretch(1);
    column->addWidget(measureGroup);

    // Slit and response share words ("正常"): the tips tell them apart.
    const std::pair<QLabel*, const char*> tips[] = {{lbCurMMode, "测量模式"}, {lbCurScanSpeed, "扫描速度"},
                                                    {lbCurSlit, "狭缝宽度"},  {lbCurRTime, "响应时间"},
                                                    {lbMMode, "测量模式"},    {lbScanSpeed, "扫描速度"},
                                                    {lbSlit, "狭缝宽度"},     {lbRTime, "响应时间"}};
    for (const auto& [label, tip] : tips)
        label->setToolTip(QString::fromUtf8(tip));

    setCentralWidget(central);
}

void TForm1::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    const int widths[3] = {250, 250, 50};
    // Four panels, but only three widths: the i < 3 test keeps widths[3] from being read, and
    // panel 3 takes the remaining space with stretch 1.
    for (int i = 0; i < 4; ++i) {
        FPanels[i] = new QLabel(bar);
        FPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (i < 3) {
            FPanels[i]->setFixedWidth(widths[i]);
            bar->addWidget(FPanels[i]);
        } else {
            bar->addWidget(FPanels[i], 1);
        }
    }
    FIndicator = new TStateIndicator(bar);
    // The indicator is a square 6 pixels taller than a panel's preferred height.
    const int side = FPanels[0]->sizeHint().height() + 6;
    FIndicator->setFixedSize(side, side);
    // Each repaint records the indicator's rectangle. Once FStateMsgCount is non-zero, the repaint
    // also re-applies the enabling, with state 4 while FBusy is set: labels on, instrument
    // commands off.
    FIndicator->OnDraw = [this](const QRect& r) {
        IndicatorRect = r;
        // A repaint re-applies the enabling rules; a running task keeps
        // the instrument commands off.
        if (FStateMsgCount != 0)
            UpdateInstrumentCommands(FBusy ? 4 : FInstrumentState);
    };
    bar->addPermanentWidget(FIndicator);
}

// --- start-up and tear-down ----------------------------------------------------------

bool TForm1::event(QEvent* event)
{
    if (event->type() == TUmEvent::Type()) {
        // During tear-down nothing is shown any more; the worker's
        // window-thread calls still run (they are not TUmEvents).
        auto* m = static_cast<TUmEvent*>(event);
        HandOverAcquire(m);
        if (!FClosing)
            HandleMessage(m->Msg, m->W, m->L);
        // The event is consumed even while closing, so it never reaches QMainWindow::event.
        return true;
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) {
        // The object graph is built once the window stands on the screen with
        // its final layout, so that the plot picture gets the plot's size.
        if (FirstActivation && !FBuildQueued) {
            // Show and WindowActivate both arrive at start-up. FBuildQueued lets only the first of
            // them queue the build.
            FBuildQueued = true;
            // A zero-delay timer runs after the pending layout and show events, so FPlot->size()
            // is the laid-out size.
            QTimer::singleShot(0, this, &TForm1::BuildObjectGraph);
        }
        if (event->type() == QEvent::WindowActivate) {
            // Keys go to the plot after every activation, not to the control
            // that had the focus before a dialog opened.
            QTimer::singleShot(0, this, [this] {
                if (QWidget* f = focusWidget(); f != nullptr && isActiveWindow())
                    f->clearFocus();
            });
        }
    }
    return QMainWindow::event(event);
}

void TForm1::BuildObjectGraph()
{
    // FirstActivation is cleared below, so the graph is built once. FClosing covers a window
    // closed before the queued timer fired.
    if (!FirstActivation || FClosing)
        return;
    FirstActivation = false;

    const QSize size = FPlot->size().expandedTo(QSize(kMinPlotWidth, kMinPlotHeight));
    FSurface = std::make_unique<TSpImage>(this);
    FSurface->SetRect(0, 0, size.width(), size.height());
    FGraph = std::make_unique<TSpGraph735>(this, FSurface.get());
    // The range edits follow the view whatever changed it.
    FGraph->ViewChanged = [this] {
        if (QThread::currentThread() == thread())
            ShowRangesInEdits();
        else
            QMetaObject::invokeMethod(
                this, [this] { ShowRangesInEdits(); }, Qt::QueuedConnection);
    };
    FGraph->SetStartRanges();
    FGraph->SetCurveColors(CurveColors.data(), SlotCount);
    FGraph->SetShowGrid(mnDrawGrid->isChecked());
    // The point labels of the read cursor show what the parameter dialog asks.
    FGraph->PointLabelStyle = [this] {
        return TPointLabelStyle{FFormCanShu->ShowPosition(), FFormCanShu->ShowValue(),
                                FFormCanShu->WavelengthMode()};
    };
    FGraph->DrawFrame();
    FPlot->SetPicture(FSurface->Bitmap());

    // The rig holds references to the sink and the graph, so both must outlive it; ShutdownEngine
    // resets FRig before FGraph. FModel is borrowed from the rig.
    FRig = std::make_unique<TInstrumentRig>(*FSink, *FGraph, DataFolder().toStdString());
    FModel = &FRig->Model();
    if (!FModel->HundredLineNotice().empty())
        ShowInfo(this, QString::fromStdString(FModel->HundredLineNotice()));
    // What a scan clears to fill its curve again is kept, so that "撤销" can
    // take the scan back; the entry is made once the scan's curve is there.
    FModel->ScanCurve().ScanReplacesCurve = [this](int slot) {
        FScanReplaced = UndoStack().Snapshot({slot});
    };
    // The operator's last measurement parameters come back; from now on
    // every change of them is kept.
    FModel->RememberParams();

    TSysSettings settings;
    // On a failed read TakeSettings is skipped: the model's system block and FDebugMode keep their
    // current values, and only the file gets the defaults.
    if (!ReadConfig(QString::fromLatin1(kConfigFileName), settings)) {
        ShowInfo(this, QStringLiteral("无法读取系统参数，按默认值处理。"));
        // The defaults are in force now; written down, they are read at the
        // next start instead of the notice coming back at every start.
        WriteConfig(QString::fromLatin1(kConfigFileName), settings);
    } else {
        TakeSettings(settings);
    }
    // If the window began closing during the notices above, the rest of the start-up is skipped.
    if (FClosing)
        return;
    // Before the worker runs, so that the question is not mixed up with the
    // detection prompt.
    OfferScanRecovery();
    if (FClosing)
        return;

    // The channel is attached first; FTask is taken only after that.
    FRig->AttachChannel(Options.FixedDevice);
    FTask = FRig->Task();
    if (Options.StartWorker)
        FRig->StartWorker();
    RebuildCurveList();
    const TMeasureParams p = FModel->CurrentParams();
    SetParamLabels(p, lbMMode, lbScanSpeed, lbSlit, lbRTime);
    ShowRangesInEdits();
    FPlot->update();
    RequestConnect();
    // std::exchange empties FPendingFiles before the files are opened, so files that arrive
    // meanwhile are kept for a later pass instead of being opened twice.
    if (!FPendingFiles.isEmpty())
        QTimer::singleShot(0, this, [this] { OpenOrImportFiles(std::exchange(FPendingFiles, {})); });
}

// Called at the end of BuildObjectGraph. When StartWorker was off, it does nothing.
void TForm1::RequestConnect()
{
    // Connecting waits until the worker's loop runs; without a worker there
    // is nobody to connect.
    if (FTask && FRig->WorkerStarted())
        FTask->RequestConnect();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Short-circuit order: when ConfirmExit is set and the exit form is declined, the
    // unsaved-curve question is not asked. Either refusal keeps the window open.
    if ((Options.ConfirmExit && !FFormExit1->Execute()) || !AskAboutUnsavedCurves()) {
        event->ignore();
        return;
    }
    ShutdownEngine();
    event->accept();
}

void TForm1::ShutdownEngine()
{
    // FClosing makes the method idempotent, so both closeEvent and the destructor can call it.
    if (FClosing)
        return;
    FClosing = true;
    // The sink is told first, so messages that still arrive during the shutdown are handled as
    // closing.
    FSink->SetClosing();
    if (FRig) {
        // The worker may be waiting for this thread (Invoke): its events are
        // served until the worker's loop has ended, however long that takes.
        FRig->Shutdown([] {
            // Each round serves non-input events for up to 5 ms and then sleeps 1 ms. This lets
            // the worker's calls into this thread finish without the operator's clicks being
            // handled.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    FTask = nullptr;
    // An orderly close: any scan has ended (and removed its file). A scan
    // recovered at start that was neither saved nor thrown away by the
    // operator keeps its file, to be offered again at the next start.
    if (FModel && !FRecoveryKept)
        FModel->DiscardRecovery();
    // The release order follows ownership: FModel points into the rig; the rig refers to the
    // graph; the graph draws on the surface; the plot shows the surface's bitmap. So the picture
    // is detached before the surface is destroyed.
    FModel = nullptr;
    FRig.reset();
    FGraph.reset();
    FPlot->SetPicture(nullptr);
    FSurface.reset();
}

// --- window state ----------------------------------------------------------------------

void TForm1::SetStatusText(const QString& text)
{
    FStatus->SetText(text);
}

const QString& TForm1::StatusText() const
{
    return FStatus->Text();
}

void TForm1::ForEachMenuItem(const std::function<void(QAction*)>& fn) const
{
    // The walk recurses into submenus such as "读取数据" and the derivative menu. The submenu's own
    // action is also passed to fn, and separators are skipped.
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->isSeparator())
                continue;
            fn(a);
            if (QMenu* sub = a->menu())
                walk(sub->actions());
        }
    };
    walk(menuBar()->actions());
}

void TForm1::EnableCommands()
{
    FBusy = false;
    ForEachMenuItem([this](QAction* a) { SetItemEnabled(a, true); });
    // Tool bar actions are not in the menus, so they are listed here. tbScan, tbCanShu, tbGotoWn
    // and tbSysReset are left to UpdateInstrumentCommands and other callers.
    for (QAction* a :
         {tbFengZhiJS, tbCursorRead, tbRefresh, tbStop, tbNew, tbOpen, tbSave, tbPrint, tbTtoA, tbPingHua})
        SetItemEnabled(a, true);
    cbCurve->setEnabled(true);
    Button2->setEnabled(true);
    // These items follow their own state after the blanket enable above. Without this order, undo
    // and baseline correction would be on whenever anything is idle.
    muBKEmd->setEnabled(FBaselineValid);
    UpdateUndoItem();
    UpdateInstrumentCommands(FInstrumentState);
    FStatus->ShowIdle();
    FPlot->unsetCursor();
}

void TForm1::DisableCommands()
{
    FBusy = true;
    // Plain setEnabled(false) is used here: nothing has to be held back, so the FLater check is
    // not needed.
    ForEachMenuItem([](QAction* a) { a->setEnabled(false); });
    for (QAction* a : {tbFengZhiJS, tbCursorRead, tbRefresh, tbNew, tbOpen, tbSave, tbPrint})
        a->setEnabled(false);
    cbCurve->setEnabled(false);
    // The curve being scanned must not be deleted or processed under the
    // worker's hands.
    Button2->setEnabled(false);
    tbTtoA->setEnabled(false);
    tbPingHua->setEnabled(false);
    // State 4 turns all instrument commands off and keeps the read-outs on. mnSysReset is then
    // turned back on, as for any non-zero state.
    UpdateInstrumentCommands(4);
}

void TForm1::UpdateInstrumentCommands(int state)
{
    bool commands = false;
    bool labels = false;
    // State 5, or debug mode, turns everything on. State 4 turns on only the labels. Any other
    // state turns both off.
    if (state == 5 || FDebugMode) {
        commands = labels = true;
    } else if (state == 4) {
        labels = true;
    }
    for (QAction* a : {tbScan, tbCanShu, tbGotoWn, mnCanShu, mnScan, mnBGScan, mnBuild100, mnGotoWn,
                       mnCalibrate, mnSysReset})
        SetItemEnabled(a, commands);
    for (QLabel* l : {lbCurrWn, lbMMode, lbScanSpeed, lbSlit, lbRTime})
        l->setEnabled(labels);
    // Reset is offered in any non-zero state, even with the other commands off. In state 0 it
    // stays off unless debug mode is on.
    if (state != 0)
        SetItemEnabled(mnSysReset, true);
}

QColor TForm1::IndicatorColor(int state)
{
    return TStatusPresenter::StateColor(state);
}

void TForm1::DrawIndicator()
{
    FStatus->ShowInstrumentState(FInstrumentState);
}

void TForm1::SetParamLabels(const TMeasureParams& p, QLabel* mode, QLabel* speed, QLabel* slit,
                            QLabel* response)
{
    ShowRecordTexts(p, mode, speed, slit, response);
}

void TForm1::ScheduleTitleUpdate()
{
    // Requests are coalesced: any number of calls before the timer fires give one UpdateTitle.
    if (FTitleQueued || FClosing)
        return;
    FTitleQueued = true;
    QTimer::singleShot(0, this, [this] {
        FTitleQueued = false;
        UpdateTitle();
    });
}

void TForm1::UpdateTitle()
{
    if (FClosing)
        return;
    const bool curves = FGraph && FGraph->FirstCurve() != nullptr;
    if (FFileName.isEmpty() && !curves) {
        setWindowTitle(ProgramTitle());
        setWindowModified(false);
        return;
    }
    const QString name = FFileName.isEmpty() ? QStringLiteral("未命名") : QFileInfo(FFileName).fileName();
    // "[*]" is Qt's placeholder, shown as "*" while the window is marked modified. For example, a
    // file "/d/a.spc" with unsaved curves gives "a.spc* - " and then the program title.
    setWindowTitle(name + QStringLiteral("[*] - ") + ProgramTitle());
    setWindowModified(HasUnsavedCurves());
}

void TForm1::ShowCurrentCurveInfo()
{
    ScheduleTitleUpdate();
    FCurveList->ShowCurrent();
}

void TForm1::RebuildCurveList()
{
    FCurveList->Rebuild();
    ShowCurrentCurveInfo();
}

int TForm1::ItemSlot(int entry) const
{
    return FCurveList->SlotOf(entry);
}

void TForm1::ShowRangesInEdits()
{
    if (!FModel || !FGraph)
        return;
    // The range the graph shows, which "应用" applies: conversion, undo and
    // import set the view without the current parameters.
    auto show = [](QLineEdit* e, float v) {
        // The blocker keeps setText from raising textChanged, so showing a range does not count as
        // the operator editing it.
        const QSignalBlocker quiet(e);
        e->setText(QString::asprintf("%1.1f", static_cast<double>(v)));
    };
    show(EditWs, FGraph->XViewFrom);
    show(EditWe, FGraph->XViewTo);
    show(EditYs, FGraph->YViewFrom);
    show(EditYe, FGraph->YViewTo);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::KeyPress: {
            // The key goes to the window first: to the control that has the
            // focus, or to the window itself when none has (a key propagating
            // up to the parents is seen once).
            QWidget* target = QApplication::focusWidget();
            if (target == nullptr)
                target = QApplication::activeWindow();
            // The filter is installed on the whole application, so every object's events pass
            // through it. Handling the key only when the watched object is the target means a key
            // passed up to the parents is acted on once, and only for this window.
            if (FClosing || watched != target || target == nullptr || target->window() != this)
                return false;
            // With Ctrl or Alt held a key is a command's (Ctrl+P prints, also
            // while printing is disabled), not the plot's ("P" marks a point).
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            if (keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false;
            const int key = VirtualKeyOf(keyEvent->key());
            // A key that VirtualKeyOf maps to 0 is not consumed. Otherwise PlotKeyDown's result
            // decides whether the control still gets the key.
            return key != 0 && PlotKeyDown(key);
        }
        case QEvent::Paint:
            // Returning false lets the plot paint as usual. The title is only queued.
            if (watched == FPlot)
                ScheduleTitleUpdate();
            return false;
        case QEvent::MouseButtonPress:
            if (watched == lbCurveName && lbCurveName->isEnabled()) {
                RenameCurve();
                // The click is consumed so that the label does nothing more with it.
                return true;
            }
            return false;
        case QEvent::MouseButtonDblClick:
            if (watched == edCurveName && edCurveName->isEnabled()) {
                RenameCurve();
                return true;
            }
            return false;
        default:
            return false;
    }
}

void TForm1::TakeSettings(const TSysSettings& s)
{
    TSystemBlock block;
    // The whole block is read first, so only the motor type and stray-light correction change, and
    // its other fields are written back as they were.
    FModel->GetSystemBlock(&block);
    block.MotorType = s.MotorType;
    block.StrayLightCorr = s.StrayLightCorr;
    FModel->SetSystemBlock(&block);
    FDebugMode = s.DebugMode != 0;
}
