// zq735-cli report on a measured polystyrene film (tests/data/report/ps.ir,
// made with `zq735-cli --simulate reset scan -o ps.ir`).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <QTemporaryDir>
#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PdfTools.h"

namespace {

const std::string kFilm = std::string(ZQ735_TEST_DATA) + "/report/ps.ir";

int RunReport(const std::string& args)
{
    const std::string cmd = std::string(ZQ735_BIN_DIR) + "/app/zq735-cli report " + args + " >/dev/null 2>&1";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

// A "2026-12-10 13:40"-like stamp: four digits, '-', a digit, and a ':' later on the same line.
bool HasDate(const std::string& text)
{
    auto digit = [&](size_t i) {
        return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
    };
    for (size_t i = 0; i + 6 < text.size(); ++i) {
        if (digit(i) && digit(i + 1) && digit(i + 2) && digit(i + 3) && text[i + 4] == '-' && digit(i + 5)) {
            const size_t eol = text.find('\n', i);
            const size_t colon = text.find(':', i);
            if (colon != std::string::npos && (eol == std::string::npos || colon < eol))
                return true;
        }
    }
    return false;
}

class CliReport : public ::testing::Test {
protected:
    std::string Out(const char* name) { return Dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QTemporaryDir Dir;
};

TEST_F(CliReport, PortraitAndLandscapePagesOfAFilm)
{
    const std::string portrait = Out("p.pdf"), landscape = Out("l.pdf");
    // --peaks alone prints both lists of the peak search: the film's bands are valleys.
    ASSERT_EQ(RunReport(Quoted(kFilm) + " --peaks 5 --data 100 -o " + Quoted(portrait)), 0);
    ASSERT_EQ(RunReport(Quoted(kFilm) + " --landscape --data 100 -o " + Quoted(landscape)), 0);
    // The lists run onto a second page, where the maker line closes them.
    EXPECT_EQ(PdfPages(portrait), 2);
    EXPECT_TRUE(Contains(PdfPageText(portrait, 2), "售后服务"));
    EXPECT_EQ(PdfPages(landscape), 2);  // the data list on a page of its own

    const std::string p = PdfText(portrait);
    for (const char* part : {"红外分光光度计ZQ735", "名称", "测量模式", "扫描速度", "狭缝宽度", "响应时间",
                             "波数范围", "4000 - 400 cm-1", "批号", "备注", "测量值", "4000.00", "峰尖数值",
                             "峰谷数值", "1601.000", "1028.000"})
        EXPECT_TRUE(Contains(p, part)) << part << "\n" << p;
    EXPECT_TRUE(Contains(PdfPageText(landscape, 1), "波数范围: 4000 - 400 cm-1")) << PdfText(landscape);
    EXPECT_TRUE(Contains(PdfPageText(landscape, 2), "测量值")) << PdfText(landscape);
    // The scan date of the file is on the page (where the text extraction
    // puts it depends on the marks drawn in the plot).
    EXPECT_TRUE(HasDate(p)) << p;

    // The blocks can be left out.
    const std::string bare = Out("bare.pdf");
    ASSERT_EQ(RunReport(Quoted(kFilm) + " --no-title --no-params --no-maker -o " + Quoted(bare)), 0);
    const std::string b = PdfText(bare);
    EXPECT_FALSE(Contains(b, "红外分光光度计ZQ735") || Contains(b, "测量模式") || Contains(b, "售后服务"))
        << b;
}

TEST_F(CliReport, BadArgumentsAndFilesGiveStatusTwo)
{
    const std::string out = Quoted(Out("x.pdf"));
    for (const std::string& args :
         {Quoted(kFilm), "-o " + out, Quoted(kFilm) + " --curve 0 -o " + out,
          Quoted(kFilm) + " --curve 2 -o " + out, Quoted(kFilm) + " --peaks -o " + out,
          Quoted(kFilm) + " --data -1 -o " + out, Quoted(kFilm) + " --frobnicate -o " + out,
          Quoted(Out("missing.ir")) + " -o " + out,
          Quoted(std::string(ZQ735_TEST_DATA) + "/hostile/wrong-magic.ir") + " -o " + out,
          Quoted(kFilm) + " -o " + Quoted(Out("no/such/dir/x.pdf")),
          // One search per page: two thresholds would mark at one and list at the other.
          Quoted(kFilm) + " --peaks 5 --valleys 30 -o " + out})
        EXPECT_EQ(RunReport(args), 2) << args;
}

TEST_F(CliReport, ValleysAloneAreMarkedAndListedAlone)
{
    const std::string both = Out("both.pdf"), valleys = Out("valleys.pdf");
    ASSERT_EQ(RunReport(Quoted(kFilm) + " --peaks 5 -o " + Quoted(both)), 0);
    ASSERT_EQ(RunReport(Quoted(kFilm) + " --valleys 5 -o " + Quoted(valleys)), 0);
    const std::string b = PdfText(both), v = PdfText(valleys);
    EXPECT_TRUE(Contains(b, "峰尖数值")) << b;
    EXPECT_FALSE(Contains(v, "峰尖数值")) << v;
    EXPECT_TRUE(Contains(v, "1601.000")) << v;
    // The labels on the plot: the abscissas of the peaks ("%1.1f") are on
    // the page that marks them and on no other.
    const std::string cmd = std::string(ZQ735_BIN_DIR) + "/app/zq735-cli peaks " + Quoted(kFilm) +
                            " --height 5 --csv 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> labels;
    char line[256];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        double x = 0;
        if (std::sscanf(line, "peak,%*d,%lf", &x) == 1) {
            char label[32];
            std::snprintf(label, sizeof label, "%1.1f", x);
            labels.push_back(label);
        }
    }
    ::pclose(p);
    ASSERT_GE(labels.size(), 3u);
    // Whole words: "871.0" is also the tail of a valley's "1871.0".
    auto words = [](const std::string& text) {
        std::set<std::string> out;
        std::istringstream in(text);
        for (std::string w; in >> w;)
            out.insert(w);
        return out;
    };
    const std::set<std::string> onBoth = words(b), onValleys = words(v);
    size_t marked = 0;
    for (const std::string& label : labels) {
        marked += onBoth.count(label);
        EXPECT_EQ(onValleys.count(label), 0u) << label << "\n" << v;
    }
    EXPECT_GE(marked, labels.size() / 2) << b;

    // --band-columns (once --bands): the absorption bands with their width
    // and area, in units.
    for (const char* option : {"--band-columns", "--bands"}) {
        const std::string withBands = Out("bands.pdf");
        ASSERT_EQ(RunReport(Quoted(kFilm) + " --valleys 5 " + option + " -o " + Quoted(withBands)), 0);
        const std::string w = PdfText(withBands);
        EXPECT_TRUE(Contains(w, "半高宽(cm-1)") && Contains(w, "面积(Abs·cm-1)")) << option << "\n" << w;
        EXPECT_TRUE(Contains(w, "1601.000")) << w;
    }
    // A height above every band: the page says nothing was found.
    const std::string none = Out("none.pdf");
    ASSERT_EQ(RunReport(Quoted(kFilm) + " --peaks 500 -o " + Quoted(none)), 0);
    const std::string n = PdfText(none);
    EXPECT_TRUE(Contains(n, "没有检索到峰值")) << n;
    EXPECT_FALSE(Contains(n, "峰谷数值")) << n;
}

TEST_F(CliReport, EveryRowOfTheDataListOverAsManyPagesAsItTakes)
{
    const std::string out = Out("d.pdf");
    ASSERT_EQ(RunReport(Quoted(kFilm) + " --data 0 -o " + Quoted(out)), 0);
    const int pages = PdfPages(out);
    EXPECT_GT(pages, 40);
    // Rows 1 ... 2601 in order, each once, each on its own line.
    std::vector<int> numbers;
    std::istringstream in(PdfText(out));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int number = 0;
        double x = 0, y = 0;
        std::string rest;
        if (words >> number >> x >> y && !(words >> rest))
            numbers.push_back(number);
    }
    ASSERT_EQ(numbers.size(), 2601u);
    for (size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], static_cast<int>(i) + 1);
    EXPECT_TRUE(ContainsUnspaced(PdfPageText(out, 1), "第 1 页 共 " + std::to_string(pages) + " 页"));
    EXPECT_TRUE(Contains(PdfPageText(out, pages), "售后服务"));
    EXPECT_FALSE(Contains(PdfPageText(out, pages - 1), "售后服务"));
}

TEST_F(CliReport, MarginsAndPlotHeightAsInThePrintWindow)
{
    const std::string out = Out("m.pdf");
    ASSERT_EQ(RunReport(Quoted(kFilm) + " --top 5 --left 2 --height 8 -o " + Quoted(out)), 0);
    // At 254 dpi a pixel is a tenth of a millimetre: the frame's top edge
    // 5 cm under the sheet's, its left edge right of the 2 cm margin.
    const QImage page = PdfPicture(out, 254);
    ASSERT_FALSE(page.isNull());
    int top = -1;
    for (int y = 150; y < page.height() && top < 0; ++y) {
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
        if (dark > page.width() / 2)
            top = y;
    }
    EXPECT_NEAR(top, 500, 10);
    int left = -1;
    for (int x = 0; x < page.width() && left < 0; ++x)
        if (qGray(page.pixel(x, top)) < 128)
            left = x;
    EXPECT_GT(left, 75 + 200);  // the printable area's edge and the margin
    for (const char* bad : {"--top -1", "--top x", "--height"})
        EXPECT_EQ(RunReport(Quoted(kFilm) + " " + bad + " -o " + Quoted(Out("x.pdf"))), 2) << bad;
}

}  // namespace
