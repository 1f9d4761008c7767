// A long product name on a label: wrapped at word boundaries onto the lines
// its text box holds, with none of those lines cut by the box's padding. Read
// back from the PDF: the lines as text, and where each word was drawn.
#include "report/output.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace zk::report;
using namespace zk::test;

namespace {

// The built-in label's description box, in points: below the page's 1 mm
// top margin, 34.016 px high from 0.756 px down (96 px per inch), room for two
// lines of its 15 px bold font.
constexpr double kDescricaoBottomPt = (1.0 / 25.4 * 96.0 + 0.755905512 + 34.015748031) * 72.0 / 96.0;

struct PalavraNaPagina
{
    QString texto;
    double yMinPt;
    double yMaxPt;
};

// Every word pdftotext finds on page 1 with the bottom of its box.
std::vector<PalavraNaPagina> palavras(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
             QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    p.waitForFinished(-1);
    static const QRegularExpression word(
        QStringLiteral("<word [^>]*yMin=\"([0-9.]+)\"[^>]*yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PalavraNaPagina> out;
    for (auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

struct NomeLongo
{
    std::string name;
    const char* descricao;
    QStringList linhas; // as the label shows them
};

class NomeLongoNaEtiqueta : public ::testing::TestWithParam<NomeLongo>
{
};

TEST_P(NomeLongoNaEtiqueta, ReadsBackAsItsLinesAllInsideTheBox)
{
    const NomeLongo& c = GetParam();
    Report report;
    report.loadBuiltIn(BuiltInTemplate::DefaultLabel);
    report.addDataSet(
        QStringLiteral("fsProdutosEtiqueta"),
        table(labelFields(), {labelRecord(QString::fromUtf8(c.descricao), 5, QStringLiteral("2990000001238"),
                                          QStringLiteral("UN"), 1)}));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("etiqueta.pdf"));
    writePdf(report.prepare(), pdf);

    QProcess layout;
    layout.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                               QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    layout.waitForFinished(-1);
    QStringList lidas;
    for (const QString& l : QString::fromUtf8(layout.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lidas << l.simplified();
    EXPECT_EQ(lidas.mid(0, static_cast<int>(c.linhas.size())).join(QLatin1Char('|')).toStdString(),
              c.linhas.join(QLatin1Char('|')).toStdString());

    const QStringList doNome = QString::fromUtf8(c.descricao).split(QLatin1Char(' '));
    int vistas = 0;
    for (const auto& w : palavras(pdf)) {
        if (w.yMinPt >= kDescricaoBottomPt || !doNome.contains(w.texto))
            continue; // the price, unit and code below the name
        ++vistas;
        // A hundredth of a millimetre of the font's own line gap may pass the box.
        EXPECT_LE(w.yMaxPt, kDescricaoBottomPt + 0.05) << w.texto.toStdString();
    }
    EXPECT_EQ(vistas, doNome.size());
}

INSTANTIATE_TEST_SUITE_P(
    Etiqueta, NomeLongoNaEtiqueta,
    ::testing::Values(NomeLongo{"ShortWordsOnTwoLines",
                                "Biscoito recheado sabor chocolate com avelã pacote família 400 g",
                                {"Biscoito recheado sabor chocolate com avelã", "pacote família 400 g"}},
                      NomeLongo{"DescendersOnTheSecondLine",
                                "Refrigerante guaraná zero açúcar garrafa pet gelada 2 litros peça",
                                {"Refrigerante guaraná zero açúcar garrafa pet", "gelada 2 litros peça"}}),
    RowName{});

// Text that takes its padding (the big price does, in a box hardly taller
// than its font) is drawn on its own label, not over the first one.
TEST(TextoNaEtiqueta, EachLabelsPriceIsDrawnOnItsOwnLabel)
{
    Report report;
    report.loadBuiltIn(BuiltInTemplate::DefaultLabel);
    report.addDataSet(
        QStringLiteral("fsProdutosEtiqueta"),
        table(labelFields(), {labelRecord(QStringLiteral("Biscoito"), 7.49, QStringLiteral("2990000001238"),
                                          QStringLiteral("UN"), 1),
                              labelRecord(QStringLiteral("Arroz"), 25.9, QStringLiteral("2990000001238"),
                                          QStringLiteral("UN"), 2)}));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("etiquetas.pdf"));
    writePdf(report.prepare(), pdf);
    std::map<QString, double> topo;
    for (const auto& w : palavras(pdf))
        topo.emplace(w.texto, w.yMinPt);
    ASSERT_EQ(topo.count(QStringLiteral("25,90")), 1u);
    ASSERT_EQ(topo.count(QStringLiteral("Arroz")), 1u);
    ASSERT_EQ(topo.count(QStringLiteral("7,49")), 1u);
    EXPECT_GT(topo[QStringLiteral("25,90")], topo[QStringLiteral("Arroz")]);
    EXPECT_LT(topo[QStringLiteral("7,49")], topo[QStringLiteral("Arroz")]);
}

} // namespace
