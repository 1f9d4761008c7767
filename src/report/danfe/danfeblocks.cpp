/*
 * Draws the fixed blocks of a DANFE page onto a Canvas, in millimetres from the left margin L
 * across the content width W. Most block functions take a top y and return the y just below what
 * they drew, so a caller can stack the stub, identification, recipient, billing, taxes, transport
 * and product table. Product rows are drawn without vertical rules: productRowHeight measures a
 * row, productRow draws it, and productColumns adds the column rules over the whole table
 * afterwards. The additional-data block sits at a fixed place at the page foot, and a full-width
 * continuation frame is placed at a given top.
 */
#include "report/danfe/danfeblocks.h"

#include "report/danfe/danfetext.h"
#include "report/objectprimitives.h"

#include <QColor>
#include <algorithm>
#include <array>

namespace zk::report::danfe {
namespace {

constexpr double L = kMarginMm;
constexpr double W = kContentWidthMm;
// Height of every captioned field row; row() advances y by exactly this much.
constexpr double kRowMm = 7;
constexpr double kItemPadMm = 0.4;
// Upper bound for a single product row, however long its description.
constexpr double kMaxRowMm = 60;
// Instalments fill a grid of six per row and at most three rows, so eighteen boxes at most.
constexpr int kInstalmentsPerRow = 6;
constexpr int kInstalmentRows = 3;

// Converts this file's UTF-8 literals, which carry accented captions, into QString.
QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

constexpr const char* kEmitidaEmContingencia = "EMITIDA EM CONTINGÊNCIA";

// A CNPJ wins over a CPF, and a foreign party's id is shown as stored, without cnpjCpf formatting.
QString partyDocument(const NfeParty& p)
{
    if (!p.cnpj.isEmpty())
        return cnpjCpf(p.cnpj);
    if (!p.cpf.isEmpty())
        return cnpjCpf(p.cpf);
    return p.idEstrangeiro;
}

// Each part is trimmed and blank ones are dropped, so separators never double up: {"Rua A", "", "
// 10 "} joined with ", " gives "Rua A, 10".
QString joined(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const auto& p : parts) {
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    }
    return kept.join(separator);
}

// Example: "Rua A", "10", "Sala 2" gives "Rua A, 10 - Sala 2"; with no number it gives "Rua A -
// Sala 2".
QString street(const NfeAddress& a)
{
    return joined({joined({a.logradouro, a.numero}, QStringLiteral(", ")), a.complemento},
                  QStringLiteral(" - "));
}

// A contingency's page carries no protocol: its protocol box says why, and
// this line, first in the additional data, adds when the contingency began
// and its reason.
QString contingencyLine(const NfeDocument& nfe)
{
    // Only a note printed in contingency gets this line; the empty result is otherwise dropped by
    // joined in additionalInfo.
    if (!nfe.impressaEmContingencia())
        return {};
    // With neither an entry time nor a justification, the line is just the contingency notice,
    // since joined drops the empty parts.
    const QString& since = nfe.entradaContingencia;
    return joined(
        {s(kEmitidaEmContingencia),
         since.isEmpty()
             ? QString()
             : s("Entrada em contingência: ") + joined({date(since), time(since)}, QStringLiteral(" ")),
         nfe.justificativaContingencia.isEmpty() ? QString()
                                                 : s("Justificativa: ") + nfe.justificativaContingencia},
        QStringLiteral(" - "));
}

// Fields side by side on one row: their widths add up to the content width.
struct Cell
{
    const char* caption;
    double width;
    QString value;
    // The defaults let most cells be written as {caption, width, value}.
    int align = Qt::AlignLeft;
    bool bold = false;
};

// Cells are laid left to right from L with no gaps, and widths are not checked here; each caller
// sizes its cells to fill the line. Returns the y below the row.
double row(Canvas& c, double y, std::initializer_list<Cell> cells)
{
    double x = L;
    for (const auto& cell : cells) {
        c.field(QRectF(x, y, cell.width, kRowMm), s(cell.caption), cell.value, cell.align, cell.bold);
        x += cell.width;
    }
    return y + kRowMm;
}

// Money always goes through number() with two decimals.
QString money(const QString& v)
{
    return number(v, 2);
}

struct Column
{
    const char* caption;
    double width;
    int align;
};

constexpr int R = Qt::AlignRight;
constexpr int C = Qt::AlignHCenter;
constexpr int Lf = Qt::AlignLeft;
// The widths add up to 198 mm; captions and alignments are matched by index to the values built in
// productRow.
constexpr std::array<Column, 15> kColumns{{{"CÓDIGO PRODUTO", 15, Lf},
                                           {"DESCRIÇÃO DO PRODUTO / SERVIÇO", 47, Lf},
                                           {"NCM/SH", 12, C},
                                           {"O/CST", 8, C},
                                           {"CFOP", 8, C},
                                           {"UN", 8, C},
                                           {"QUANT.", 13, R},
                                           {"VALOR UNIT.", 14, R},
                                           {"VALOR TOTAL", 14, R},
                                           {"VALOR DESC.", 11, R},
                                           {"B.CÁLC. ICMS", 13, R},
                                           {"VALOR ICMS", 11, R},
                                           {"VALOR IPI", 10, R},
                                           {"ALÍQ. ICMS", 7, R},
                                           {"ALÍQ. IPI", 7, R}}};
// Only this column wraps, and its text alone sets a row's height.
constexpr int kDescriptionColumn = 1;
constexpr double kHeaderRowMm = 6;

QString description(const NfeItem& item)
{
    return item.informacoes.isEmpty() ? item.descricao
                                      : item.descricao + QLatin1Char('\n') + item.informacoes;
}

double totalOf(const std::vector<NfeVolume>& volumes, QString NfeVolume::*field)
{
    double sum = 0;
    for (const auto& v : volumes)
        sum += (v.*field).toDouble();
    return sum;
}

} // namespace

// The stub is two 8.5 mm rows beside a 38 mm box holding the number and series. The dashed cut
// line sits 2 mm below the stub, and the next block starts at y + 21.
double receiptStub(Canvas& c, const NfeDocument& nfe, double y)
{
    const Fonts& f = Fonts::get();
    const double side = 38;
    const double h = 8.5;
    // Missing parts of the recipient's address are dropped by joined, so no stray spaces remain
    // between the rest.
    const QString receipt =
        s("RECEBEMOS DE %1 OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA ABAIXO. "
          "EMISSÃO: %2 VALOR TOTAL: R$ %3 DESTINATÁRIO: %4 - %5")
            .arg(nfe.emitente.nome, date(nfe.emissao), money(nfe.totais.valorNota), nfe.destinatario.nome,
                 joined({street(nfe.destinatario.endereco), nfe.destinatario.endereco.bairro,
                         nfe.destinatario.endereco.municipio, nfe.destinatario.endereco.uf},
                        QStringLiteral(" ")));
    c.rect(QRectF(L, y, W - side, h));
    c.text(QRectF(L + 0.6, y + 0.4, W - side - 1.2, h - 0.8), receipt, f.item,
           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
    c.field(QRectF(L, y + h, 40, h), s("DATA DE RECEBIMENTO"), {});
    c.field(QRectF(L + 40, y + h, W - side - 40, h), s("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), {});
    const QRectF box(L + W - side, y, side, 2 * h);
    c.rect(box);
    c.text(QRectF(box.x(), y + 1, side, 6), s("NF-e"), f.large, Qt::AlignHCenter | Qt::AlignVCenter);
    c.text(QRectF(box.x(), y + 8, side, 4), s("Nº %1").arg(invoiceNumber(nfe.numero)), f.bold,
           Qt::AlignHCenter);
    c.text(QRectF(box.x(), y + 12, side, 4), s("Série %1").arg(nfe.serie), f.bold, Qt::AlignHCenter);
    c.dashedLine(QPointF(L, y + 2 * h + 2), QPointF(L + W, y + 2 * h + 2));
    return y + 2 * h + 4;
}

// The 34 mm band splits into the emitter (80 mm), the DANFE title box (36 mm) and the key box (the
// rest of W). Two field rows follow, so the result is y + 34 + 14.
double identification(Canvas& c, const NfeDocument& nfe,
                      const std::shared_ptr<const BarcodeShape>& keyBarcode, PageInfo page, double y)
{
    const Fonts& f = Fonts::get();
    const double h = 34;
    // Emitter
    const NfeParty& e = nfe.emitente;
    const QRectF emitter(L, y, 80, h);
    c.rect(emitter);
    c.text(QRectF(L + 0.6, y + 0.3, 78, 2.4), s("IDENTIFICAÇÃO DO EMITENTE"), f.caption);
    c.text(QRectF(L + 1, y + 4, 78, 10), e.nome, f.bold,
           Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap);
    const QString address =
        joined({street(e.endereco), joined({e.endereco.bairro, cep(e.endereco.cep)}, s(" - ")),
                joined({e.endereco.municipio, e.endereco.uf}, s(" - ")),
                e.endereco.fone.isEmpty() ? QString() : s("Fone: %1").arg(e.endereco.fone)},
               QStringLiteral("\n"));
    c.text(QRectF(L + 1, y + 15, 78, h - 16), address, f.value,
           Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);

    // DANFE, entry or exit, number, series, sheet
    const double dx = L + 80;
    const double dw = 36;
    c.rect(QRectF(dx, y, dw, h));
    c.text(QRectF(dx, y + 0.5, dw, 6), s("DANFE"), f.large, Qt::AlignHCenter | Qt::AlignVCenter);
    c.text(QRectF(dx + 1, y + 6.5, dw - 2, 5), s("Documento Auxiliar da Nota Fiscal Eletrônica"), f.caption,
           Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap);
    c.text(QRectF(dx + 2, y + 12, 22, 6), s("0 - ENTRADA\n1 - SAÍDA"), f.caption,
           Qt::AlignLeft | Qt::AlignVCenter);
    const QRectF kind(dx + dw - 9, y + 12.5, 6, 5);
    c.rect(kind);
    // nfe.tipo is printed as stored, in the small box beside the entry/exit legend.
    c.text(kind, nfe.tipo, f.bold, Qt::AlignCenter);
    c.text(QRectF(dx, y + 19, dw, 4.5), s("Nº %1").arg(invoiceNumber(nfe.numero)), f.bold, Qt::AlignHCenter);
    c.text(QRectF(dx, y + 23.5, dw, 4.5), s("SÉRIE %1").arg(nfe.serie), f.bold, Qt::AlignHCenter);
    c.text(QRectF(dx, y + 28, dw, 4.5), s("FOLHA %1/%2").arg(page.number).arg(page.count), f.bold,
           Qt::AlignHCenter);

    // Key: barcode, digits, where to check it
    const double kx = dx + dw;
    // The key column takes what the emitter and DANFE boxes leave: W - 116.
    const double kw = W - 80 - dw;
    c.rect(QRectF(kx, y, kw, 15));
    // The barcode arrives already encoded from the caller; this block only places it in the box.
    c.barcode(QRectF(kx + 2, y + 1.5, kw - 4, 12), keyBarcode);
    c.field(QRectF(kx, y + 15, kw, 8), s("CHAVE DE ACESSO"), groupedKey(nfe.chave), Qt::AlignHCenter, true);
    c.rect(QRectF(kx, y + 23, kw, h - 23));
    c.text(QRectF(kx + 1, y + 23.5, kw - 2, h - 24),
           s("Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal ou no site "
             "da Sefaz Autorizadora"),
           f.value, Qt::AlignCenter | Qt::TextWordWrap);

    y += h;
    const NfeProtocol& p = nfe.protocolo;
    // An authorised note shows the protocol number with date and time. Without a protocol number,
    // the box shows the contingency notice when printed in contingency, and is otherwise blank.
    const QString protocol = p.numero.isEmpty()
                                 ? (nfe.impressaEmContingencia() ? s(kEmitidaEmContingencia) : QString())
                                 : joined({p.numero, date(p.recebido) + QLatin1Char(' ') + time(p.recebido)},
                                          QStringLiteral(" - "));
    y = row(c, y,
            {{"NATUREZA DA OPERAÇÃO", 116, nfe.naturezaOperacao},
             {"PROTOCOLO DE AUTORIZAÇÃO DE USO", W - 116, protocol, Qt::AlignHCenter}});
    // The caption reads CPF only when the emitter has a CPF and no CNPJ, the same order
    // partyDocument uses to pick the value.
    return row(c, y,
               {{"INSCRIÇÃO ESTADUAL", 66, e.ie},
                {"INSCRIÇÃO ESTADUAL DO SUBST. TRIBUT.", 66, e.iest},
                {e.cnpj.isEmpty() && !e.cpf.isEmpty() ? "CPF" : "CNPJ", 66, partyDocument(e)}});
}

double recipient(Canvas& c, const NfeDocument& nfe, double y)
{
    const NfeParty& d = nfe.destinatario;
    y = c.title(L, y, s("DESTINATÁRIO / REMETENTE"));
    y = row(c, y,
            {{"NOME / RAZÃO SOCIAL", 120, d.nome},
             {"CNPJ / CPF", 45, partyDocument(d), Qt::AlignHCenter},
             {"DATA DA EMISSÃO", 33, date(nfe.emissao), Qt::AlignHCenter}});
    y = row(c, y,
            {{"ENDEREÇO", 95, street(d.endereco)},
             {"BAIRRO / DISTRITO", 45, d.endereco.bairro},
             {"CEP", 25, cep(d.endereco.cep), Qt::AlignHCenter},
             {"DATA DA SAÍDA/ENTRADA", 33, date(nfe.saidaEntrada), Qt::AlignHCenter}});
    return row(c, y,
               {{"MUNICÍPIO", 75, d.endereco.municipio},
                {"FONE / FAX", 35, d.endereco.fone},
                {"UF", 10, d.endereco.uf, Qt::AlignHCenter},
                {"INSCRIÇÃO ESTADUAL", 45, d.ie},
                {"HORA DA SAÍDA/ENTRADA", 33, time(nfe.saidaEntrada), Qt::AlignHCenter}});
}

double billing(Canvas& c, const NfeDocument& nfe, double y)
{
    // A note without billing adds no height.
    if (!nfe.temCobranca)
        return y;
    const NfeBilling& b = nfe.cobranca;
    y = c.title(L, y, s("FATURA / DUPLICATAS"));
    // With no instalments, only the invoice's own four values are printed, in a single row.
    if (b.duplicatas.empty()) {
        return row(c, y,
                   {{"NÚMERO", 50, b.numero},
                    {"VALOR ORIGINAL", 50, money(b.valorOriginal), Qt::AlignRight},
                    {"VALOR DO DESCONTO", 49, money(b.desconto), Qt::AlignRight},
                    {"VALOR LÍQUIDO", 49, money(b.valorLiquido), Qt::AlignRight}});
    }
    const Fonts& f = Fonts::get();
    const int cap = kInstalmentsPerRow * kInstalmentRows;
    const int shown = std::min<int>(static_cast<int>(b.duplicatas.size()), cap);
    // Each instalment box is W / 6 wide; box i sits in column i % 6 and row i / 6.
    const double w = W / kInstalmentsPerRow;
    for (int i = 0; i < shown; ++i) {
        const QRectF box(L + (i % kInstalmentsPerRow) * w, y + (i / kInstalmentsPerRow) * kRowMm, w, kRowMm);
        c.rect(box);
        const NfeInstalment& d = b.duplicatas[i];
        // Example: 20 instalments with a cap of 18 fill boxes 0 to 16 with instalments, and box 17
        // reads "e mais 3 parcela(s)", covering the 18th to the 20th.
        QString text = s("Núm. %1\nVenc. %2\nValor R$ %3").arg(d.numero, date(d.vencimento), money(d.valor));
        // The last box says how many more there are when they do not fit.
        if (i == cap - 1 && static_cast<int>(b.duplicatas.size()) > cap)
            text = s("e mais %1 parcela(s)").arg(b.duplicatas.size() - cap + 1);
        c.text(box.adjusted(0.8, 0.3, -0.8, -0.3), text, f.caption, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The height rounds up to whole rows: 7 boxes take (7 + 5) / 6 = 2 rows, 14 mm.
    return y + ((shown + kInstalmentsPerRow - 1) / kInstalmentsPerRow) * kRowMm;
}

// Two rows of six 33 mm cells; the note total is the only bold value.
double taxes(Canvas& c, const NfeDocument& nfe, double y)
{
    const NfeTotals& t = nfe.totais;
    const int r = Qt::AlignRight;
    y = c.title(L, y, s("CÁLCULO DO IMPOSTO"));
    y = row(c, y,
            {{"BASE DE CÁLC. DO ICMS", 33, money(t.baseIcms), r},
             {"VALOR DO ICMS", 33, money(t.valorIcms), r},
             {"BASE DE CÁLC. ICMS S.T.", 33, money(t.baseIcmsSt), r},
             {"VALOR DO ICMS SUBST.", 33, money(t.valorIcmsSt), r},
             {"V. APROX. DOS TRIBUTOS", 33, money(t.tributos), r},
             {"V. TOTAL DOS PRODUTOS", 33, money(t.valorProdutos), r}});
    return row(c, y,
               {{"VALOR DO FRETE", 33, money(t.frete), r},
                {"VALOR DO SEGURO", 33, money(t.seguro), r},
                {"DESCONTO", 33, money(t.desconto), r},
                {"OUTRAS DESPESAS", 33, money(t.outras), r},
                {"VALOR TOTAL DO IPI", 33, money(t.valorIpi), r},
                {"V. TOTAL DA NOTA", 33, money(t.valorNota), r, true}});
}

double transport(Canvas& c, const NfeDocument& nfe, double y)
{
    const NfeTransport& t = nfe.transporte;
    // A CNPJ is preferred, falling back to the CPF; either goes through cnpjCpf.
    const QString carrierDocument = cnpjCpf(t.cnpj.isEmpty() ? t.cpf : t.cnpj);
    y = c.title(L, y, s("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    y = row(c, y,
            {{"NOME / RAZÃO SOCIAL", 64, t.nome},
             {"FRETE POR CONTA", 34, freightMode(t.modalidade)},
             {"CÓDIGO ANTT", 22, t.rntc},
             {"PLACA DO VEÍCULO", 22, t.placa},
             {"UF", 10, t.placaUf, Qt::AlignHCenter},
             {"CNPJ / CPF", 46, carrierDocument, Qt::AlignHCenter}});
    y = row(c, y,
            {{"ENDEREÇO", 86, t.endereco},
             {"MUNICÍPIO", 56, t.municipio},
             {"UF", 10, t.uf, Qt::AlignHCenter},
             {"INSCRIÇÃO ESTADUAL", 46, t.ie}});
    // Several volume groups print as their sums, named after the first one.
    const NfeVolume first = t.volumes.empty() ? NfeVolume{} : t.volumes.front();
    // Without volumes, the numeric cells stay empty rather than printing zero, while the text
    // cells come from a default NfeVolume.
    const bool any = !t.volumes.empty();
    const int r = Qt::AlignRight;
    // The quantity is the sum shown with no decimals; gross and net weights are summed and shown
    // with three decimals.
    return row(
        c, y,
        {{"QUANTIDADE", 30,
          any ? number(QString::number(totalOf(t.volumes, &NfeVolume::quantidade)), 0) : QString(), r},
         {"ESPÉCIE", 36, first.especie},
         {"MARCA", 36, first.marca},
         {"NUMERAÇÃO", 30, first.numeracao},
         {"PESO BRUTO", 33,
          any ? number(QString::number(totalOf(t.volumes, &NfeVolume::pesoBruto), 'f', 3), 3) : QString(), r},
         {"PESO LÍQUIDO", 33,
          any ? number(QString::number(totalOf(t.volumes, &NfeVolume::pesoLiquido), 'f', 3), 3) : QString(),
          r}});
}

// Each column's caption cell is 6 mm high and wraps its text; returns the y where the first item
// row starts.
double productHeader(Canvas& c, double y)
{
    y = c.title(L, y, s("DADOS DOS PRODUTOS / SERVIÇOS"));
    double x = L;
    for (const auto& col : kColumns) {
        c.rect(QRectF(x, y, col.width, kHeaderRowMm));
        c.text(QRectF(x + 0.3, y + 0.2, col.width - 0.6, kHeaderRowMm - 0.4), s(col.caption),
               Fonts::get().caption, Qt::AlignCenter | Qt::TextWordWrap);
        x += col.width;
    }
    return y + kHeaderRowMm;
}

// Measures the description wrapped to the column's 46.2 mm inner width (47 mm minus two 0.4 mm
// pads), adds the pads back and caps the result at 60 mm.
double productRowHeight(const NfeItem& item)
{
    const double textWidth = kColumns[kDescriptionColumn].width - 2 * kItemPadMm;
    const double h = textHeightMm(Fonts::get().item, description(item), textWidth, Qt::TextWordWrap);
    return std::min(kMaxRowMm, h + 2 * kItemPadMm);
}

// Draws the values inside the padded cells without vertical rules and closes the row with a thin
// 0.1 line across the table; h is meant to come from productRowHeight for the same item.
double productRow(Canvas& c, const NfeItem& item, double h, double y)
{
    // The order must follow kColumns; origin and CST are joined into one cell.
    const std::array<QString, kColumns.size()> values{item.codigo,
                                                      description(item),
                                                      item.ncm,
                                                      item.origem + item.cst,
                                                      item.cfop,
                                                      item.unidade,
                                                      number(item.quantidade, 2),
                                                      number(item.valorUnitario, 2),
                                                      money(item.valorTotal),
                                                      money(item.desconto),
                                                      money(item.baseIcms),
                                                      money(item.valorIcms),
                                                      money(item.valorIpi),
                                                      number(item.aliquotaIcms, 2),
                                                      number(item.aliquotaIpi, 2)};
    double x = L;
    for (size_t i = 0; i < kColumns.size(); ++i) {
        const int wrap = i == kDescriptionColumn ? Qt::TextWordWrap : 0;
        c.text(QRectF(x + kItemPadMm, y + kItemPadMm, kColumns[i].width - 2 * kItemPadMm, h - 2 * kItemPadMm),
               values[i], Fonts::get().item, kColumns[i].align | Qt::AlignTop | wrap);
        x += kColumns[i].width;
    }
    c.line(QPointF(L, y + h), QPointF(L + W, y + h), 0.1);
    return y + h;
}

// Draws the left edge of each column and then the right edge after the last, 16 rules in all, plus
// the table's bottom line; the caller supplies top and bottom once all rows are placed.
void productColumns(Canvas& c, double top, double bottom)
{
    double x = L;
    for (const auto& col : kColumns) {
        c.line(QPointF(x, top), QPointF(x, bottom));
        x += col.width;
    }
    c.line(QPointF(x, top), QPointF(x, bottom));
    c.line(QPointF(L, bottom), QPointF(L + W, bottom));
}

namespace {

// Top of the frame, just below the DADOS ADICIONAIS title, so title and frame together end at the
// bottom margin; the frame's height works out to kAdditionalDataHeightMm - kTitleHeightMm.
constexpr double kAdditionalDataTopMm = kPageHeightMm - kMarginMm - kAdditionalDataHeightMm + kTitleHeightMm;
constexpr double kAdditionalDataWidthMm = 130;

// The left 130 mm of the block; additionalData gives the rest of W to the fisco field.
QRectF additionalDataFrame()
{
    return QRectF(L, kAdditionalDataTopMm, kAdditionalDataWidthMm,
                  kPageHeightMm - kMarginMm - kAdditionalDataTopMm);
}

// Full width, from just below the continuation title down to the bottom margin.
QRectF continuedDataFrame(double top)
{
    const double y = top + kTitleHeightMm;
    return QRectF(L, y, W, kPageHeightMm - kMarginMm - y);
}

} // namespace

// The contingency line comes first, then the complementary and fisco information, one per line,
// with blank parts dropped.
QString additionalInfo(const NfeDocument& nfe)
{
    return joined({contingencyLine(nfe), nfe.informacoesComplementares, nfe.informacoesFisco},
                  QStringLiteral("\n"));
}

// The text area inside the same frame that additionalData draws, so it matches the space the memo
// text actually gets.
QRectF additionalDataTextRect()
{
    return memoTextRect(additionalDataFrame());
}

QRectF continuedDataTextRect(double top)
{
    return memoTextRect(continuedDataFrame(top));
}

// Drawn at fixed positions whatever the current y; the fisco field is always left empty.
void additionalData(Canvas& c, const QString& text)
{
    c.title(L, kAdditionalDataTopMm - kTitleHeightMm, s("DADOS ADICIONAIS"));
    const QRectF frame = additionalDataFrame();
    c.memoField(frame, s("INFORMAÇÕES COMPLEMENTARES"), text);
    c.memoField(QRectF(frame.right(), frame.y(), W - frame.width(), frame.height()), s("RESERVADO AO FISCO"),
                {});
}

// top is where the title goes; the frame starts one title height below it.
void continuedData(Canvas& c, const QString& text, double top)
{
    c.title(L, top, s("DADOS ADICIONAIS (CONTINUAÇÃO)"));
    c.memoField(continuedDataFrame(top), s("INFORMAÇÕES COMPLEMENTARES"), text);
}

// Two grey lines of text at fixed tops of 140 mm and 163 mm, centred across the content width.
void testEnvironmentMark(Canvas& c)
{
    const Fonts& f = Fonts::get();
    c.text(QRectF(L, 140, W, 24), s("SEM VALOR FISCAL"), f.watermark, Qt::AlignCenter, QColor(190, 190, 190));
    c.text(QRectF(L, 163, W, 8), s("NF-e emitida em ambiente de homologação"), f.title, Qt::AlignCenter,
           QColor(150, 150, 150));
}

} // namespace zk::report::danfe
