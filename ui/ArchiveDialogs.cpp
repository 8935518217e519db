/*
 * Builds the archive dialogs and the helpers they share. Each work button reads its inputs,
 * disables itself and hands two lambdas to the presenter's runner: the first fills a shared result
 * object from the archive and reports success, the second re-enables the button and writes the
 * table rows and the note. That second lambda is guarded by a QPointer, so a dialog that is gone
 * is not touched. Each table's rows are paired one to one with a vector of ids (FHits, FIds), and
 * opening or overlaying a row goes back through the presenter by id. Library combo boxes keep a
 * fixed first entry whose empty data means all curves.
 */
#include "ui/ArchiveDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "archive/Archive.h"
#include "archive/ArchiveSearch.h"
#include "text/GbkText.h"
#include "ui/ArchivePresenter.h"
#include "ui/ArchiveRunner.h"

namespace {

// The Latin-1 object name lets the button be looked up by name; the parent owns it.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Read-only table that selects one whole row at a time and hides row numbers. The column count
// comes from the headers and callers add the rows. Single selection makes currentRow the one
// chosen entry in OverlaySelected and OpenSelected.
QTableWidget* Table(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The row must already exist through setRowCount. Cells fill the columns from the left, each with
// a new item that the table owns.
void SetRow(QTableWidget* t, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        t->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// Archive texts and error messages come as UTF-8 std::string and are turned into QString here.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Library names into a box after its first entry, keeping the one chosen.
void LoadLibraries(TArchivePresenter& presenter, QComboBox* box)
{
    // The vector is shared between the two lambdas, so the work lambda can fill it and the
    // completion can read it whichever is released last. The QPointer lets the completion skip a
    // box that has been deleted.
    auto names = std::make_shared<std::vector<std::pair<std::string, int64_t>>>();
    QPointer<QComboBox> target(box);
    presenter.Runner().Run(
        presenter.Location(), [names](TArchive& a, std::string& error) { return a.Libraries(*names, error); },
        [names, target](bool ok, const std::string&) {
            // On failure the box keeps its old entries and the error text is dropped.
            if (!ok || !target)
                return;
            // Index 0 is the all-curves entry, so only a real library choice is remembered, by its
            // text.
            const QString chosen = target->currentIndex() > 0 ? target->currentText() : QString();
            // Everything after the first entry is removed, so reloading never lists a name twice.
            while (target->count() > 1)
                target->removeItem(1);
            // Only the name is used, as both text and data; the count is ignored.
            for (const auto& [name, count] : *names)
                target->addItem(Q(name), Q(name));
            // Example: "B" was chosen and the new list is A, B, so findData gives 2 and B is
            // reselected. If B is gone, findData gives -1 and no index is set here.
            if (const int i = target->findData(chosen); !chosen.isEmpty() && i > 0)
                target->setCurrentIndex(i);
        });
}

}  // namespace

// Adds the three measures in a fixed order, each with its enum value as int data. Search and Test
// cast that value back to TSearchMeasure.
void FillMeasures(QComboBox* box)
{
    for (TSearchMeasure m :
         {TSearchMeasure::Correlation, TSearchMeasure::DerivativeCorrelation, TSearchMeasure::Euclidean})
        box->addItem(QString::fromUtf8(SearchMeasureText(m)), static_cast<int>(m));
}

// An empty list stands for DefaultSearchRegions(), so the note still names the ranges used. Each
// range is printed From-To and the ranges are joined with a full-width comma. With maskCo2, the
// first range of Co2Band() is added as excluded. Example: one range 4000 to 400 without mask gives
// "4000-400 cm-1".
QString RegionNote(const std::vector<TWavenumberRange>& regions, bool maskCo2)
{
    const std::vector<TWavenumberRange>& shown = regions.empty() ? DefaultSearchRegions() : regions;
    QStringList parts;
    for (const TWavenumberRange& r : shown)
        parts << QStringLiteral("%1-%2").arg(r.From).arg(r.To);
    QString t = parts.join(QStringLiteral("，")) + QStringLiteral(" cm-1");
    if (maskCo2)
        t += QStringLiteral("（不含 %1-%2 cm-1）").arg(Co2Band()[0].From).arg(Co2Band()[0].To);
    return t;
}

// Splits on whitespace and on ASCII or full-width commas and semicolons, skipping empty parts. Any
// part that ParseWavenumberRange rejects makes the whole text fail, and regions then keeps the
// ranges parsed before it. Empty text succeeds with an empty list, which the search and RegionNote
// treat as the defaults.
bool ParseRegions(const QString& text, std::vector<TWavenumberRange>& regions)
{
    regions.clear();
    for (const QString& part :
         text.split(QRegularExpression(QStringLiteral("[\\s,，;；]+")), Qt::SkipEmptyParts)) {
        TWavenumberRange r;
        if (!ParseWavenumberRange(part.toStdString(), r))
            return false;
        regions.push_back(r);
    }
    return true;
}

// --- library search ----------------------------------------------------------------------

TDlgLibrarySearch::TDlgLibrarySearch(TArchivePresenter& presenter, QWidget* parent)
    : QDialog(parent), FPresenter(presenter)
{
    setObjectName(QStringLiteral("DlgLibrarySearch"));
    setWindowTitle(QStringLiteral("谱库检索"));
    cbLibrary = new QComboBox(this);
    cbLibrary->setObjectName(QStringLiteral("cbLibrary"));
    // Empty string data means no library filter, and that is what request.Library receives while
    // this entry is selected.
    cbLibrary->addItem(QStringLiteral("（全部谱线）"), QString());
    cbMeasure = new QComboBox(this);
    cbMeasure->setObjectName(QStringLiteral("cbMeasure"));
    FillMeasures(cbMeasure);
    edRegion = new QLineEdit(this);
    edRegion->setObjectName(QStringLiteral("edRegion"));
    edRegion->setPlaceholderText(QStringLiteral("4000-400（空：全范围）"));
    sbTop = new QSpinBox(this);
    sbTop->setObjectName(QStringLiteral("sbTop"));
    sbTop->setRange(1, 100);
    sbTop->setValue(10);
    btnSearch = Button(this, "btnSearch", QStringLiteral("检索"));
    tbHits = Table(this, "tbHits",
                   {QStringLiteral("序号"), QStringLiteral("匹配度"), QStringLiteral("差距"),
                    QStringLiteral("编号"), QStringLiteral("名称")});
    lbNote = new QLabel(this);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    lbNote->setWordWrap(true);
    btnOverlay = Button(this, "btnOverlay", QStringLiteral("叠加显示"));
    btnClose = Button(this, "btnClose", QStringLiteral("关闭"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("谱库"), cbLibrary);
    form->addRow(QStringLiteral("比较方法"), cbMeasure);
    form->addRow(QStringLiteral("波数区间"), edRegion);
    form->addRow(QStringLiteral("列出条数"), sbTop);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnOverlay);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tbHits, 1);
    layout->addWidget(lbNote);
    layout->addLayout(buttons);
    resize(600, 460);

    connect(btnSearch, &QPushButton::clicked, this, &TDlgLibrarySearch::Search);
    connect(btnOverlay, &QPushButton::clicked, this, &TDlgLibrarySearch::OverlaySelected);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // A double-click on a hit does the same as the overlay button.
    connect(tbHits, &QTableWidget::itemDoubleClicked, this, &TDlgLibrarySearch::OverlaySelected);
}

void TDlgLibrarySearch::Start()
{
    // Search reads the library box when it is called, so it uses whatever entry is selected at
    // that moment.
    LoadLibraries(FPresenter, cbLibrary);
    Search();
}

void TDlgLibrarySearch::Search()
{
    const std::optional<TDocCurve> sample = FPresenter.CurrentCurveForSearch();
    // With no current curve nothing is started and the button stays enabled.
    if (!sample) {
        lbNote->setText(QStringLiteral("没有当前谱线"));
        return;
    }
    TSearchRequest request;
    request.Library = cbLibrary->currentData().toString().toStdString();
    request.Measure = static_cast<TSearchMeasure>(cbMeasure->currentData().toInt());
    request.Top = sbTop->value();
    // A bad region text stops here, before the button is disabled, so the dialog stays usable.
    if (!ParseRegions(edRegion->text(), request.Regions)) {
        lbNote->setText(QStringLiteral("波数区间写法：4000-400，几个区间用空格隔开；在 400～4000 cm-1 之内"));
        return;
    }
    // The outcome is shared by the work and completion lambdas. The sample is copied into the work
    // lambda, so later changes to the current curve do not reach a running search.
    auto outcome = std::make_shared<TSearchOutcome>();
    btnSearch->setEnabled(false);
    lbNote->setText(QStringLiteral("正在检索…"));
    QPointer<TDlgLibrarySearch> self(this);
    FPresenter.Runner().Run(
        FPresenter.Location(),
        [outcome, request, sample = *sample](TArchive& a, std::string& error) {
            return SearchArchive(a, sample, request, *outcome, error);
        },
        [self, outcome, request](bool ok, const std::string& error) {
            // The dialog may be destroyed before the completion runs, and the QPointer is then
            // null.
            if (!self)
                return;
            self->btnSearch->setEnabled(true);
            // The table and FHits are cleared on success and on failure alike, so rows and ids
            // never disagree.
            self->tbHits->setRowCount(0);
            self->FHits.clear();
            if (!ok) {
                self->lbNote->setText(QStringLiteral("无法检索：") + Q(error));
                return;
            }
            // FHits row k matches table row k, which OverlaySelected relies on when it indexes by
            // currentRow.
            self->FHits = outcome->Hits;
            self->tbHits->setRowCount(static_cast<int>(outcome->Hits.size()));
            for (size_t k = 0; k < outcome->Hits.size(); ++k) {
                const TSearchHit& h = outcome->Hits[k];
                // The rank is shown from 1 (k+1); quality and gap are shown with two decimals.
                SetRow(self->tbHits, static_cast<int>(k),
                       {QString::number(k + 1), QString::number(h.Quality, 'f', 2),
                        QString::number(h.Gap, 'f', 2), QString::number(h.Id), Q(h.Name)});
            }
            if (!outcome->Hits.empty())
                self->tbHits->selectRow(0);
            // The note names the measure, the regions (the defaults when none were entered, with
            // the CO2 band if masked) and how many curves were compared.
            self->lbNote->setText(QStringLiteral("%1，%2；共比较 %3 条谱线")
                                      .arg(QString::fromUtf8(SearchMeasureText(request.Measure)),
                                           RegionNote(request.Regions, request.MaskCo2))
                                      .arg(outcome->Searched));
        });
}

void TDlgLibrarySearch::OverlaySelected()
{
    const int row = tbHits->currentRow();
    // Covers both no selection (-1) and a row index beyond the hits, as after a failed search
    // emptied FHits. The presenter reports its outcome into lbNote.
    if (row < 0 || row >= static_cast<int>(FHits.size()))
        return;
    FPresenter.OpenArchived(FHits[static_cast<size_t>(row)].Id, lbNote);
}

// --- identity test ------------------------------------------------------------------------

TDlgIdentityTest::TDlgIdentityTest(TArchivePresenter& presenter, QWidget* parent)
    : QDialog(parent), FPresenter(presenter)
{
    setObjectName(QStringLiteral("DlgIdentityTest"));
    setWindowTitle(QStringLiteral("一致性检验"));
    edReference = new QLineEdit(this);
    edReference->setObjectName(QStringLiteral("edReference"));
    edReference->setPlaceholderText(QStringLiteral("参比谱线的编号或名称"));
    sbThreshold = new QDoubleSpinBox(this);
    sbThreshold->setObjectName(QStringLiteral("sbThreshold"));
    // The threshold is a match quality from 0 to 100 with one decimal, 95.0 by default.
    sbThreshold->setRange(0.0, 100.0);
    sbThreshold->setDecimals(1);
    sbThreshold->setValue(95.0);
    cbMeasure = new QComboBox(this);
    cbMeasure->setObjectName(QStringLiteral("cbMeasure"));
    FillMeasures(cbMeasure);
    btnTest = Button(this, "btnTest", QStringLiteral("检验"));
    lbResult = new QLabel(this);
    lbResult->setObjectName(QStringLiteral("lbResult"));
    lbResult->setWordWrap(true);
    btnClose = Button(this, "btnClose", QStringLiteral("关闭"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("参比谱线"), edReference);
    form->addRow(QStringLiteral("合格限（匹配度）"), sbThreshold);
    form->addRow(QStringLiteral("比较方法"), cbMeasure);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTest);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lbResult, 1);
    layout->addLayout(buttons);
    resize(460, 260);
    connect(btnTest, &QPushButton::clicked, this, &TDlgIdentityTest::Test);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TDlgIdentityTest::Test()
{
    const std::optional<TDocCurve> sample = FPresenter.CurrentCurveForSearch();
    const std::string reference = edReference->text().trimmed().toStdString();
    // A missing curve is reported before a missing reference.
    if (!sample || reference.empty()) {
        lbResult->setText(!sample ? QStringLiteral("没有当前谱线")
                                  : QStringLiteral("请输入参比谱线的编号或名称"));
        return;
    }
    const auto measure = static_cast<TSearchMeasure>(cbMeasure->currentData().toInt());
    const double threshold = sbThreshold->value();
    auto outcome = std::make_shared<TIdentityOutcome>();
    btnTest->setEnabled(false);
    lbResult->setText(QStringLiteral("正在检验…"));
    QPointer<TDlgIdentityTest> self(this);
    FPresenter.Runner().Run(
        FPresenter.Location(),
        [outcome, reference, measure, threshold, sample = *sample](TArchive& a, std::string& error) {
            int64_t id = 0;
            // Resolve turns the typed number or name into an id. A resolved id of 0 is taken as
            // not found and becomes an error that names the reference.
            if (!a.Resolve(reference, id, error))
                return false;
            if (id == 0) {
                error = "谱库中没有 " + reference;
                return false;
            }
            // The sample's name is passed as UTF-8, converted from its GBK field, and the next
            // text argument is empty.
            return IdentityTest(a, sample, GbkFieldToUtf8(sample.Info.Name), "", id, measure, threshold,
                                *outcome, error);
        },
        [self, outcome, threshold, measure, curve = sample->Identity](bool ok, const std::string& error) {
            if (!self)
                return;
            self->btnTest->setEnabled(true);
            if (!ok) {
                self->lbResult->setText(QStringLiteral("无法检验：") + Q(error));
                return;
            }
            // Everything the test rests on, as the archive keeps it.
            self->lbResult->setText(
                QStringLiteral("%1\n匹配度 %2（%3，%4），合格限 %5\n参比：%6（编号 %7），结果已记入谱库")
                    .arg(outcome->Passed ? QStringLiteral("通过") : QStringLiteral("不通过"))
                    .arg(outcome->Quality, 0, 'f', 2)
                    .arg(QString::fromUtf8(SearchMeasureText(measure)), RegionNote({}, true))
                    .arg(threshold, 0, 'f', 1)
                    .arg(Q(outcome->ReferenceName))
                    .arg(outcome->ReferenceId));
            // The same result goes to the presenter's Verdict for that curve as one line, without
            // the region text.
            self->FPresenter.Verdict(
                curve, QStringLiteral("一致性检验%1：匹配度 %2（%3），合格限 %4，参比 %5（编号 %6）")
                           .arg(outcome->Passed ? QStringLiteral("通过") : QStringLiteral("不通过"))
                           .arg(outcome->Quality, 0, 'f', 2)
                           .arg(QString::fromUtf8(SearchMeasureText(measure)))
                           .arg(threshold, 0, 'f', 1)
                           .arg(Q(outcome->ReferenceName))
                           .arg(outcome->ReferenceId)
                           .toStdString());
        });
}

// --- archive browser ----------------------------------------------------------------------

TDlgArchiveBrowser::TDlgArchiveBrowser(TArchivePresenter& presenter, QWidget* parent)
    : QDialog(parent), FPresenter(presenter)
{
    setObjectName(QStringLiteral("DlgArchiveBrowser"));
    setWindowTitle(QStringLiteral("谱库浏览"));
    // Builds a named line edit with a hint; the dialog owns it.
    const auto edit = [this](const char* name, const QString& hint) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setPlaceholderText(hint);
        return e;
    };
    edName = edit("edName", QStringLiteral("名称中的文字"));
    edBatch = edit("edBatch", QStringLiteral("批号中的文字"));
    edNote = edit("edNote", QStringLiteral("备注中的文字"));
    edFrom = edit("edFrom", QStringLiteral("YYYY-MM-DD"));
    edTo = edit("edTo", QStringLiteral("YYYY-MM-DD"));
    cbMode = new QComboBox(this);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    // Data -1 means any mode, and 0 to 2 are the modes that the mode column labels.
    cbMode->addItem(QStringLiteral("全部"), -1);
    cbMode->addItem(QStringLiteral("透过率"), 0);
    cbMode->addItem(QStringLiteral("吸光度"), 1);
    cbMode->addItem(QStringLiteral("单光束"), 2);
    cbLibrary = new QComboBox(this);
    cbLibrary->setObjectName(QStringLiteral("cbLibrary"));
    cbLibrary->addItem(QStringLiteral("（全部谱线）"), QString());
    btnFind = Button(this, "btnFind", QStringLiteral("查找"));
    tbEntries =
        Table(this, "tbEntries",
              {QStringLiteral("编号"), QStringLiteral("日期"), QStringLiteral("方式"), QStringLiteral("点数"),
               QStringLiteral("名称"), QStringLiteral("批号"), QStringLiteral("文件")});
    lbNote = new QLabel(this);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    lbNote->setWordWrap(true);
    btnOpen = Button(this, "btnOpen", QStringLiteral("打开"));
    btnClose = Button(this, "btnClose", QStringLiteral("关闭"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名称"), edName);
    form->addRow(QStringLiteral("批号"), edBatch);
    form->addRow(QStringLiteral("备注"), edNote);
    auto* dates = new QHBoxLayout;
    dates->addWidget(edFrom);
    dates->addWidget(new QLabel(QStringLiteral("至"), this));
    dates->addWidget(edTo);
    form->addRow(QStringLiteral("扫描日期"), dates);
    form->addRow(QStringLiteral("测量方式"), cbMode);
    form->addRow(QStringLiteral("谱库"), cbLibrary);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFind);
    buttons->addWidget(btnOpen);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tbEntries, 1);
    layout->addWidget(lbNote);
    layout->addLayout(buttons);
    resize(760, 560);
    connect(btnFind, &QPushButton::clicked, this, &TDlgArchiveBrowser::Find);
    connect(btnOpen, &QPushButton::clicked, this, &TDlgArchiveBrowser::OpenSelected);
    connect(tbEntries, &QTableWidget::itemDoubleClicked, this, &TDlgArchiveBrowser::OpenSelected);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // The library list loads when the dialog is built, while the search dialog loads it in Start.
    LoadLibraries(FPresenter, cbLibrary);
}

void TDlgArchiveBrowser::Find()
{
    TArchiveQuery query;
    query.Name = edName->text().trimmed().toStdString();
    query.Batch = edBatch->text().trimmed().toStdString();
    query.Note = edNote->text().trimmed().toStdString();
    query.From = edFrom->text().trimmed().toStdString();
    query.To = edTo->text().trimmed().toStdString();
    query.Mode = cbMode->currentData().toInt();
    query.Library = cbLibrary->currentData().toString().toStdString();
    // From and To are optional. When given, each must match YYYY-MM-DD, optionally followed by
    // hh:mm:ss. Only the digit pattern is checked, not whether the date exists.
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
    for (const std::string* d : {&query.From, &query.To}) {
        if (!d->empty() && !date.match(Q(*d)).hasMatch()) {
            lbNote->setText(QStringLiteral("日期写法：YYYY-MM-DD"));
            return;
        }
    }
    auto entries = std::make_shared<std::vector<TArchiveEntry>>();
    btnFind->setEnabled(false);
    lbNote->setText(QStringLiteral("正在查找…"));
    QPointer<TDlgArchiveBrowser> self(this);
    FPresenter.Runner().Run(
        FPresenter.Location(),
        [entries, query](TArchive& a, std::string& error) { return a.List(query, *entries, error); },
        [self, entries, limit = query.Limit](bool ok, const std::string& error) {
            if (!self)
                return;
            self->btnFind->setEnabled(true);
            self->tbEntries->setRowCount(0);
            self->FIds.clear();
            if (!ok) {
                self->lbNote->setText(QStringLiteral("无法查找：") + Q(error));
                return;
            }
            // Mode numbers are clamped into 0 to 2 before lookup, so -1 shows the first label and
            // 5 shows the third.
            static const char* const modes[3] = {"透过率", "吸光度", "单光束"};
            self->tbEntries->setRowCount(static_cast<int>(entries->size()));
            for (size_t k = 0; k < entries->size(); ++k) {
                const TArchiveEntry& e = (*entries)[k];
                self->FIds.push_back(e.Id);
                SetRow(
                    self->tbEntries, static_cast<int>(k),
                    {QString::number(e.Id), Q(e.ScanDate), QString::fromUtf8(modes[std::clamp(e.Mode, 0, 2)]),
                     QString::number(e.Points), Q(e.Name), Q(e.Batch), Q(e.Source.File)});
            }
            // Reaching the limit is read as a cut-off list, and the note asks the operator to
            // narrow the query. Otherwise the note gives the count.
            self->lbNote->setText(static_cast<int>(entries->size()) >= limit
                                      ? QStringLiteral("只列出前 %1 条，请缩小查找范围").arg(limit)
                                      : QStringLiteral("找到 %1 条").arg(entries->size()));
        });
}

void TDlgArchiveBrowser::OpenSelected()
{
    const int row = tbEntries->currentRow();
    // Same guard as OverlaySelected: no selection, or a row without a stored id, does nothing.
    if (row < 0 || row >= static_cast<int>(FIds.size()))
        return;
    FPresenter.OpenArchived(FIds[static_cast<size_t>(row)], lbNote);
}

// --- settings --------------------------------------------------------------------------

TDlgArchiveSettings::TDlgArchiveSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgArchiveSettings"));
    setWindowTitle(QStringLiteral("谱库设置"));
    edLocation = new QLineEdit(this);
    edLocation->setObjectName(QStringLiteral("edLocation"));
    edLocation->setPlaceholderText(QStringLiteral("空：数据文件夹中的 ZQ735谱库.sqlite"));
    edLocation->setToolTip(
        QStringLiteral("SQLite 文件，或共用的 PostgreSQL 数据库：\n"
                       "postgresql://用户:密码@主机:端口/数据库"));
    cbAuto = new QCheckBox(QStringLiteral("存盘、扫描结束和导入的谱线自动存入谱库"), this);
    cbAuto->setObjectName(QStringLiteral("cbAuto"));
    lbInUse = new QLabel(this);
    lbInUse->setObjectName(QStringLiteral("lbInUse"));
    lbInUse->setWordWrap(true);
    btnOK = Button(this, "btnOK", QStringLiteral("确定"));
    btnCancel = Button(this, "btnCancel", QStringLiteral("取消"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("谱库位置"), edLocation);
    form->addRow(QString(), cbAuto);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lbInUse);
    layout->addLayout(buttons);
    resize(520, 200);
    // OK and Cancel only end the dialog with a result. Reading and applying edLocation and cbAuto
    // is left to whoever opened it.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
