// The invoice page drawn from hand-written NF-e files: what a reader finds in
// the PDF (texts through pdftotext, the key through zbarimg), how the rows
// flow over pages, and the files the reader refuses.
#include "report/danfe/danfelayout.h"
#include "report/danfe/nfereader.h"
#include "report/danfe/nfexml.h"
#include "report/output.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// Joins the name onto the directory that the ZK_NFE_FIXTURES macro names, with a slash between
// them.
QString fixture(const char* name)
{
    return QStringLiteral(ZK_NFE_FIXTURES "/") + QString::fromUtf8(name);
}

// Reads a fixture whole. A failed open is reported as a test failure but does not stop the test.
QByteArray fixtureBytes(const char* name)
{
    QFile f(fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The one-item invoice with its single item repeated to the count.
QByteArray withItems(int count)
{
    // The fixture holds a single det element. Its text is cut out and written count times in its
    // place.
    QByteArray xml = fixtureBytes("nfe_um_item.xml");
    // The six spaces of indentation are part of the search, so the first match is the item's start
    // tag at its usual depth.
    const qsizetype start = xml.indexOf("      <det ");
    // "</det>" has six characters. Adding seven also takes the character right after the closing
    // tag, so each copy ends the way the original did.
    const qsizetype end = xml.indexOf("</det>") + 7;
    const QByteArray det = xml.mid(start, end - start);
    QByteArray all;
    for (int i = 0; i < count; ++i)
        all += det;
    // With count 0 the item disappears. With 990 the invoice is at the limit the reader accepts,
    // and 991 goes one over it.
    return xml.replace(start, end - start, all);
}

// A fixture drawn to a PDF, the texts that PDF must and must not contain, and the 44-digit access
// key that every page's bar code must decode to.
struct RenderCase
{
    const char* name;
    const char* file;
    int pages;
    QStringList texts;    // found on the pages, in the order written
    QStringList notTexts; // never found
    const char* key;
};

void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.file << ", " << c.pages << " page(s))";
}

class DanfeRender : public ::testing::TestWithParam<RenderCase>
{
};

TEST_P(DanfeRender, ShowsTheInvoiceAndItsKeyDecodes)
{
    const RenderCase& c = GetParam();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("danfe.pdf"));
    // readNfeFile reads the fixture from disk. DanfeLayout builds the pages from the parsed
    // invoice, and writePdf draws them.
    const DanfeLayout layout(readNfeFile(fixture(c.file)));
    writePdf(layout.pages(), pdf);

    // The page count is asserted first, because the bar code loop below visits every page.
    ASSERT_EQ(pdfPageCount(pdf), c.pages);
    const QSizeF size = pdfPageSizeMm(pdf);
    // Every page is A4 portrait, 210 × 297 mm, within half a millimetre.
    EXPECT_NEAR(size.width(), 210, 0.5);
    EXPECT_NEAR(size.height(), 297, 0.5);
    const QString text = pdfText(pdf);
    for (const auto& t : c.texts)
        EXPECT_TRUE(text.contains(t)) << t.toStdString();
    for (const auto& t : c.notTexts)
        EXPECT_FALSE(text.contains(t)) << t.toStdString();
    // Every page carries the access key as a Code 128 bar code, not just the first page.
    for (int page = 1; page <= c.pages; ++page)
        EXPECT_EQ(decodeBarcodes(pdf, page),
                  QStringList{QStringLiteral("CODE-128:") + QString::fromUtf8(c.key)})
            << "page " << page;
}

// Three fixtures: a single item; sixty items whose XML uses prefixed element names and needs two
// sheets; and a test-environment invoice with a CPF recipient and neither carrier nor billing. The
// printed key appears in groups of four digits, and the number appears zero-padded with dots, as
// in Nº 000.000.001.
INSTANTIATE_TEST_SUITE_P(
    Danfe, DanfeRender,
    ::testing::Values(
        RenderCase{"OneItem",
                   "nfe_um_item.xml",
                   1,
                   {QStringLiteral("DANFE"), QStringLiteral("Mercearia São João Ltda"),
                    QStringLiteral("Padaria Pão de Açúcar & Cia"), QStringLiteral("98.765.432/0001-10"),
                    QStringLiteral("Nº 000.000.001"), QStringLiteral("SÉRIE 1"), QStringLiteral("FOLHA 1/1"),
                    QStringLiteral("3524 0512 3456 7800 0199 5500 1000 0000 0110 0000 0010"),
                    QStringLiteral("135240000123456 - 10/05/2024 09:16:02"), QStringLiteral("1.234,56"),
                    QStringLiteral("617,28"), QStringLiteral("2,00"),
                    QStringLiteral("Transportes Rápidos Ltda"), QStringLiteral("13,750"),
                    QStringLiteral("Núm. 002"), QStringLiteral("617,28"),
                    // Markup from the XML prints as the characters it is.
                    QStringLiteral("Cerveja artesanal <b>IPA</b> 500 ml"), QStringLiteral("Lote 42"),
                    QStringLiteral("Texto <b>sem negrito</b> e acentuação: ção, ã, é.")},
                   {QStringLiteral("SEM VALOR FISCAL")},
                   "35240512345678000199550010000000011000000010"},
        RenderCase{"SixtyItemsOverTwoSheetsWithPrefixedElements",
                   "nfe_60_itens.xml",
                   2,
                   {QStringLiteral("Nº 000.000.124"), QStringLiteral("FOLHA 1/2"),
                    QStringLiteral("FOLHA 2/2"), QStringLiteral("Produto de teste número 1"),
                    QStringLiteral("Produto de teste número 60"),
                    QStringLiteral("3524 0512 3456 7800 0199 5500 1000 0001 2410 0000 1246")},
                   {QStringLiteral("SEM VALOR FISCAL")},
                   "35240512345678000199550010000001241000001246"},
        RenderCase{
            "TestEnvironmentCpfRecipientWithoutCarrierOrBilling",
            "nfe_homologacao_cpf.xml",
            1,
            {QStringLiteral("SEM VALOR FISCAL"), QStringLiteral("José da Silva Araújo"),
             QStringLiteral("123.456.789-09"), QStringLiteral("Nº 000.004.321"), QStringLiteral("SÉRIE 2"),
             QStringLiteral("Água mineral sem gás 500 ml"), QStringLiteral("10,00"), QStringLiteral("1,50"),
             QStringLiteral("15,00"), QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS")},
            {QStringLiteral("FATURA / DUPLICATAS"), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO\n1")},
            "35240512345678000199550020000043211000043210"}),
    RowName{});

// 990 items, the most an invoice may carry, must spread over more than ten pages.
TEST(DanfePages, EveryRowOfAManyItemInvoiceIsOnExactlyOnePageUnderARepeatedHeader)
{
    const DanfeLayout layout(readNfe(withItems(990)));
    ASSERT_GT(layout.pageCount(), 10);
    int rows = 0;
    for (int i = 0; i < layout.pageCount(); ++i) {
        int onPage = 0;
        bool header = false;
        bool sheet = false;
        // Rows are recognised by their text. Every copied row begins with "Cerveja artesanal", so
        // each one is counted on the page that draws it.
        for (const auto& item : layout.page(i).items) {
            if (const auto* t = std::get_if<TextItem>(&item)) {
                onPage += t->text.startsWith(QStringLiteral("Cerveja artesanal"));
                // Each page must repeat the products header and number itself FOLHA i/n, where n
                // is the layout's page count.
                header |= t->text == QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS");
                sheet |= t->text == QStringLiteral("FOLHA %1/%2").arg(i + 1).arg(layout.pageCount());
            }
        }
        EXPECT_GT(onPage, 0) << "page " << i + 1;
        EXPECT_TRUE(header && sheet) << "page " << i + 1;
        rows += onPage;
    }
    // Every page holds at least one row, and the counts over all pages must add up to the 990
    // items written.
    EXPECT_EQ(rows, 990);
}

TEST(DanfePages, AnInvoiceWithoutItemsStillHasItsOnePage)
{
    // The reader refuses such an invoice; the layout still draws one.
    NfeDocument nfe = readNfe(fixtureBytes("nfe_homologacao_cpf.xml"));
    // The reader refuses an invoice with no items, so the items are cleared after reading and the
    // layout is built from what remains.
    nfe.itens.clear();
    const DanfeLayout layout(std::move(nfe));
    EXPECT_EQ(layout.pageCount(), 1);
    // The single page still has drawn items even though it has no product rows.
    EXPECT_FALSE(layout.page(0).items.empty());
}

// An input that readNfe must refuse, with a fragment that the NfeError's message must contain.
struct BadInput
{
    const char* name;
    QByteArray xml;
    const char* message;
};

void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.name << " (" << c.xml.size() << " bytes, expects \"" << c.message << "\")";
}

class NfeReaderRefuses : public ::testing::TestWithParam<BadInput>
{
};

// Returning from readNfe fails the case. Only an NfeError whose message contains the fragment
// passes, and any other exception escapes the try and fails the test through gtest.
TEST_P(NfeReaderRefuses, WithAMessageThatSaysWhy)
{
    try {
        readNfe(GetParam().xml);
        FAIL() << "read";
    } catch (const NfeError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(GetParam().message))) << e.what();
    }
}

// Reads the fixture again on each call, so every helper edits its own fresh copy.
QByteArray oneItem()
{
    return fixtureBytes("nfe_um_item.xml");
}

// Writes id in place of the whole Id value, including the NFe prefix. It also drops the protocol's
// chNFe, so the written id is the only key the invoice carries.
QByteArray keyed(const char* id)
{
    QByteArray xml = oneItem();
    return xml.replace("NFe35240512345678000199550010000000011000000010", id)
        .replace("<chNFe>35240512345678000199550010000000011000000010</chNFe>", "");
}

// The invoice with digits written over its access key from position at (its
// check digit and ide/cDV worked out again), in infNFe's Id and in the
// protocol's chNFe: a key that carries the fields as they were changed.
QByteArray rekeyed(QByteArray xml, qsizetype at = 0, const QByteArray& digits = {})
{
    // Id="NFe is seven characters long, so the 44 characters right after it are the key.
    const QByteArray key = xml.mid(xml.indexOf("Id=\"NFe") + 7, 44);
    QByteArray changed = key;
    // Overwrites digits.size() digits starting at position at. With no digits the key stays as it
    // was, and only its check digit is worked out again.
    changed.replace(at, digits.size(), digits);
    // Position 43, the last of the 44, is the check digit, computed from the first 43 digits.
    changed[43] = char('0' + nfeKeyCheckDigit(QString::fromLatin1(changed.left(43))));
    // The first "cDV>" found is the opening tag. Its text, up to the next '<', is set to the newly
    // computed check digit.
    const qsizetype cdv = xml.indexOf("cDV>") + 4;
    xml.replace(cdv, xml.indexOf('<', cdv) - cdv, changed.right(1));
    // Replaces every copy of the old key, in the Id and in the protocol's chNFe, so the two still
    // agree. For example, at 34 with "9" makes the key's emission-type digit 9 and changes its
    // check digit to match.
    return xml.replace(key, changed);
}

// The one-item invoice without the element that starts with open and ends
// with close.
QByteArray without(const char* open, const char* close)
{
    QByteArray xml = oneItem();
    const qsizetype start = xml.indexOf(open);
    // The close is searched for from the open onwards, so the element removed runs from open to
    // the first close after it.
    const qsizetype end = xml.indexOf(close, start) + qsizetype(std::strlen(close));
    return xml.remove(start, end - start);
}

// One emoji: one character of the schema's lengths, two UTF-16 units.
const QByteArray kEmoji = QByteArray("\xF0\x9F\x98\x80");

QByteArray withAdditionalData(const QByteArray& infCpl)
{
    QByteArray xml = oneItem();
    // Replaces only the text between the infCpl tags and keeps the tags; 8 is the length of
    // "<infCpl>".
    const qsizetype start = xml.indexOf("<infCpl>") + 8;
    return xml.replace(start, xml.indexOf("</infCpl>") - start, infCpl);
}

QByteArray withFiscalData(const QByteArray& infAdFisco)
{
    // Adds an infAdFisco element right after infCpl, which the fixture does not otherwise have.
    return oneItem().replace("</infCpl>", "</infCpl><infAdFisco>" + infAdFisco + "</infAdFisco>");
}

QByteArray withTotal(const char* vNF)
{
    // Only the fixture's own total, exactly 1234.56, is replaced.
    return oneItem().replace("<vNF>1234.56</vNF>", QByteArray("<vNF>") + vNF + "</vNF>");
}

// The one-item invoice with from replaced by to in its protocol only, or in
// all but its protocol.
QByteArray inProtocol(const QByteArray& from, const QByteArray& to)
{
    QByteArray xml = oneItem();
    // Everything from the first <protNFe onwards counts as the protocol. The replacement applies
    // to that part alone, and the head is kept as it was.
    const qsizetype start = xml.indexOf("<protNFe");
    return xml.left(start) + xml.mid(start).replace(from, to);
}

QByteArray outsideProtocol(const QByteArray& from, const QByteArray& to)
{
    QByteArray xml = oneItem();
    const qsizetype start = xml.indexOf("<protNFe");
    // The mirror of inProtocol: the replacement applies before the first <protNFe and the protocol
    // is kept as it was.
    return xml.left(start).replace(from, to) + xml.mid(start);
}

// The one-item invoice with the element from open to close written again
// after itself, from replaced by to in the copy.
QByteArray withACopy(const char* open, const char* close, const QByteArray& from, const QByteArray& to)
{
    QByteArray xml = oneItem();
    const qsizetype start = xml.indexOf(open);
    const qsizetype end = xml.indexOf(close, start) + qsizetype(std::strlen(close));
    QByteArray copy = xml.mid(start, end - start);
    // The edited copy is inserted right after the original, so a reader that took only the first
    // copy would see the original's values.
    return xml.insert(end, copy.replace(from, to));
}

// The copy's use denied: read by its first copy, the file would print as
// authorized.
QByteArray withADeniedCopy(const char* open, const char* close)
{
    // The duplicate's status is 302, a denial. The reader must refuse the file rather than print
    // it from the first, authorized copy.
    return withACopy(open, close, "<cStat>100</cStat>", "<cStat>302</cStat>");
}

// A namespace the reader must not take for the NF-e's.
const QByteArray kOtherNamespace = "http://example.com/outro";

const QByteArray kNfeNamespaceBytes = QByteArray(kNfeNamespace);
// The issuer's CNPJ element exactly as the fixture writes it. The cases below replace it wherever
// this text occurs.
const QByteArray kIssuerCnpj = "<CNPJ>12345678000199</CNPJ>";

// The one-item invoice with attributes written into its infNFe.
QByteArray inInvoiceData(const QByteArray& attributes)
{
    // The attributes go first in the infNFe start tag, ahead of the Id attribute.
    return oneItem().replace("<infNFe ", "<infNFe " + attributes + " ");
}

// tpAmb 1 is production and 2 is the test environment, as the refusal messages name them.
const QByteArray kProductionEnvironment = "<tpAmb>1</tpAmb>";
const QByteArray kTestEnvironment = "<tpAmb>2</tpAmb>";

// Each case names the check that should fire: parse errors, size, a DOCTYPE with entities, key
// length and check digit, missing groups, protocol mismatches, item and text limits, and malformed
// totals. Totals accept only plain digits with an optional point and decimals. Every element the
// page prints from must appear exactly once. Elements of another or undeclared namespace count as
// absent, an element with a child inside its text is refused, and an issuer may carry a CNPJ or a
// CPF, never both.
INSTANTIATE_TEST_SUITE_P(
    Nfe, NfeReaderRefuses,
    ::testing::Values(
        BadInput{"NotXml", "isto não é um XML", "não é um XML válido"},
        BadInput{"AnotherXmlKind", "<?xml version=\"1.0\"?><relatorio><pagina/></relatorio>",
                 "não é de uma NF-e"},
        BadInput{"Truncated", oneItem().left(oneItem().size() / 2), "não é um XML válido"},
        BadInput{"TwentyMegabytes", oneItem() + QByteArray(20 * 1024 * 1024, ' '), "grande demais"},
        BadInput{
            "DocumentTypeWithEntities",
            QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE nfeProc [<!ENTITY x SYSTEM \"file:///etc/passwd\">"
                       "<!ENTITY y \"&x;&x;&x;\">]>\n") +
                oneItem().mid(oneItem().indexOf("<nfeProc")).replace("Venda de mercadoria", "&y;"),
            "DOCTYPE"},
        BadInput{"KeyOf43Digits", keyed("NFe3524051234567800019955001000000001100000001"), "44 dígitos"},
        BadInput{"KeyWithAWrongCheckDigit", keyed("NFe35240512345678000199550010000000011000000011"),
                 "dígito verificador"},
        BadInput{"NoInvoiceData", "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe/></nfeProc>",
                 "infNFe"},
        BadInput{"KeyOf45Digits", keyed("NFe352405123456780001995500100000000110000000100"), "44 dígitos"},
        BadInput{"NoEmitter", without("<emit>", "</emit>"), "infNFe/emit"},
        BadInput{"NoRecipient", without("<dest>", "</dest>"), "infNFe/dest"},
        BadInput{"NoTotals", without("<ICMSTot>", "</ICMSTot>"), "infNFe/total/ICMSTot"},
        BadInput{"NoNumber", without("<nNF>", "</nNF>"), "ide/nNF"},
        BadInput{"NormalEmissionWithoutProtocol", without("<protNFe", "</protNFe>"),
                 "protocolo de autorização"},
        BadInput{"ProtocolWithoutItsNumber", without("<nProt>", "</nProt>"), "protocolo de autorização"},
        BadInput{"ProtocolOfAnotherInvoice",
                 oneItem().replace("<chNFe>35240512345678000199550010000000011000000010</chNFe>",
                                   "<chNFe>35240512345678000199550010000000021000000026</chNFe>"),
                 "é de outra nota"},
        BadInput{"NineHundredNinetyOneItems", withItems(991), "tem 991 itens; o limite de uma NF-e é 990"},
        BadInput{"AdditionalDataAboveTheirLength",
                 oneItem().replace("<infCpl>Pedido 123.", "<infCpl>" + QByteArray(5000, 'x')),
                 "infCpl da NF-e tem 5"},
        BadInput{"AdditionalDataAboveTheirLengthInEmoji", withAdditionalData(kEmoji.repeated(5001)),
                 "infCpl da NF-e tem 5001 caracteres; o limite é 5000"},
        BadInput{"FiscalDataAboveTheirLength", withFiscalData(QByteArray(2001, 'x')),
                 "infAdFisco da NF-e tem 2001 caracteres; o limite é 2000"},
        BadInput{"ProtocolWithoutItsKey",
                 oneItem().replace("<chNFe>35240512345678000199550010000000011000000010</chNFe>", ""),
                 "é de outra nota (chave ausente"},
        BadInput{"ProtocolWithABlankKey",
                 oneItem().replace("<chNFe>35240512345678000199550010000000011000000010</chNFe>",
                                   "<chNFe> </chNFe>"),
                 "é de outra nota (chave ausente"},
        BadInput{"NoItem", without("<det ", "</det>"), "nenhum item"},
        BadInput{"NoTotal", without("<vNF>", "</vNF>"), "vNF) não é um número: \"\""},
        BadInput{"TotalInWords", withTotal("mil reais"), "vNF) não é um número: \"mil reais\""},
        BadInput{"TotalWithADecimalComma", withTotal("1234,56"), "vNF) não é um número"},
        BadInput{"TotalInExponentForm", withTotal("1.23456e3"), "vNF) não é um número"},
        BadInput{"TotalNotANumber", withTotal("NaN"), "vNF) não é um número"},
        BadInput{"TotalNegative", withTotal("-1234.56"), "vNF) não é um número"},
        BadInput{"TotalEndingInAPoint", withTotal("1234."), "vNF) não é um número"},
        BadInput{"TotalWithoutUnits", withTotal(".56"), "vNF) não é um número"},
        BadInput{"ProductionInvoiceUnderATestProtocol", inProtocol(kProductionEnvironment, kTestEnvironment),
                 "é do ambiente 2 (homologação) e a nota, do ambiente 1 (produção)"},
        BadInput{"TestInvoiceUnderAProductionProtocol",
                 outsideProtocol(kProductionEnvironment, kTestEnvironment),
                 "é do ambiente 1 (produção) e a nota, do ambiente 2 (homologação)"},
        BadInput{"ProtocolWithoutItsEnvironment", inProtocol(kProductionEnvironment, ""),
                 "não traz o seu ambiente (protNFe/infProt/tpAmb)"},
        BadInput{"ProtocolWithABlankEnvironment", inProtocol(kProductionEnvironment, "<tpAmb> </tpAmb>"),
                 "não traz o seu ambiente (protNFe/infProt/tpAmb)"},
        BadInput{"InvoiceWithoutItsEnvironment", outsideProtocol(kProductionEnvironment, ""),
                 "e a nota, do ambiente não informado"},
        BadInput{"BothOfAnEnvironmentThatIsNeither",
                 oneItem().replace(kProductionEnvironment, "<tpAmb>3</tpAmb>"),
                 "é do ambiente \"3\" (desconhecido)"},
        BadInput{"TwoProtocolsAuthorizedThenDenied", withADeniedCopy("<protNFe", "</protNFe>"),
                 "traz 2 elementos nfeProc/protNFe"},
        BadInput{"TwoProtocolGroupsAuthorizedThenDenied", withADeniedCopy("<infProt>", "</infProt>"),
                 "traz 2 elementos protNFe/infProt,"},
        BadInput{"TwoStatusesAuthorizedThenDenied", withADeniedCopy("<cStat>", "</cStat>"),
                 "traz 2 elementos protNFe/infProt/cStat"},
        BadInput{
            "TwoKeysThisOneFirst",
            inProtocol("</chNFe>", "</chNFe><chNFe>35240512345678000199550010000000021000000026</chNFe>"),
            "traz 2 elementos protNFe/infProt/chNFe"},
        BadInput{"TwoProtocolNumbers", inProtocol("</nProt>", "</nProt><nProt>135240000999999</nProt>"),
                 "traz 2 elementos protNFe/infProt/nProt"},
        BadInput{"TwoEnvironmentsInTheProtocol",
                 inProtocol(kProductionEnvironment, kProductionEnvironment + kTestEnvironment),
                 "traz 2 elementos protNFe/infProt/tpAmb"},
        BadInput{"TwoEnvironmentsInTheInvoice",
                 outsideProtocol(kProductionEnvironment, kProductionEnvironment + kTestEnvironment),
                 "traz 2 elementos infNFe/ide/tpAmb"},
        // Every element the page prints from is read from its one copy; the
        // second copies here say otherwise than the first.
        BadInput{"TwoInvoices", withACopy("<NFe>", "</NFe>", "<nNF>1</nNF>", "<nNF>9999</nNF>"),
                 "traz 2 elementos nfeProc/NFe,"},
        BadInput{"TwoInvoiceData", withACopy("<infNFe", "</infNFe>", "<nNF>1</nNF>", "<nNF>9999</nNF>"),
                 "traz 2 elementos nfeProc/NFe/infNFe,"},
        BadInput{"TwoIdentifications", withACopy("<ide>", "</ide>", "<nNF>1</nNF>", "<nNF>9999</nNF>"),
                 "traz 2 elementos infNFe/ide,"},
        BadInput{"TwoNumbers", withACopy("<nNF>", "</nNF>", ">1<", ">9999<"),
                 "traz 2 elementos infNFe/ide/nNF,"},
        BadInput{"TwoTotals", withACopy("<vNF>", "</vNF>", "1234.56", "1.00"),
                 "traz 2 elementos infNFe/total/ICMSTot/vNF,"},
        BadInput{"TwoIssuerCnpjs",
                 withACopy("<CNPJ>12345678000199", "</CNPJ>", "12345678000199", "55666777000188"),
                 "traz 2 elementos infNFe/emit/CNPJ,"},
        BadInput{"EmissionTypeNineThenOne",
                 oneItem().replace("<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis><tpEmis>1</tpEmis>"),
                 "traz 2 elementos infNFe/ide/tpEmis,"},
        BadInput{"TwoItemDescriptions", withACopy("<xProd>", "</xProd>", "IPA", "Lager"),
                 "traz 2 elementos infNFe/det[1]/prod/xProd,"},
        BadInput{"TwoTaxSituations", withACopy("<ICMS00>", "</ICMS00>", "ICMS00>", "ICMS20>"),
                 "traz 2 grupos em infNFe/det[1]/imposto/ICMS,"},
        BadInput{"TwoKeysInTheId",
                 oneItem().replace("Id=\"NFe35240512345678000199550010000000011000000010\"",
                                   "Id=\"NFe35240512345678000199550010000000011000000010\" "
                                   "Id=\"NFe35240512345678000199550010000000021000000026\""),
                 "traz 2 atributos infNFe/@Id,"},
        BadInput{"TwoDocuments", oneItem() + oneItem().mid(oneItem().indexOf("<nfeProc")),
                 "traz 2 elementos na raiz"},
        // Only the NF-e's namespace is read: an element of another, whatever
        // its name, is not the invoice's.
        BadInput{"ProtocolOfAnotherNamespace",
                 inProtocol("<protNFe versao=\"4.00\">",
                            "<protNFe versao=\"4.00\" xmlns=\"" + kOtherNamespace + "\">"),
                 "não traz o protocolo de autorização"},
        BadInput{"ProtocolEnvironmentOfAnotherNamespace",
                 inProtocol(kProductionEnvironment, "<tpAmb xmlns=\"" + kOtherNamespace + "\">1</tpAmb>"),
                 "não traz o seu ambiente (protNFe/infProt/tpAmb)"},
        BadInput{"ProtocolEnvironmentUnderAnUndeclaredPrefix",
                 inProtocol(kProductionEnvironment, "<x:tpAmb>1</x:tpAmb>"),
                 "não traz o seu ambiente (protNFe/infProt/tpAmb)"},
        BadInput{
            "ProtocolStatusUnderAnotherPrefix",
            inProtocol("<cStat>100</cStat>", "<o:cStat xmlns:o=\"" + kOtherNamespace + "\">100</o:cStat>"),
            "o protocolo traz o status vazio"},
        BadInput{
            "InvoiceEnvironmentOfAnotherNamespace",
            outsideProtocol(kProductionEnvironment, "<tpAmb xmlns=\"" + kOtherNamespace + "\">1</tpAmb>"),
            "e a nota, do ambiente não informado"},
        BadInput{"DocumentOfAnotherNamespace",
                 oneItem().replace("http://www.portalfiscal.inf.br/nfe", kOtherNamespace),
                 "elemento raiz \"nfeProc\" fora do namespace http://www.portalfiscal.inf.br/nfe"},
        BadInput{"DocumentWithoutNamespace",
                 oneItem().replace(" xmlns=\"http://www.portalfiscal.inf.br/nfe\"", ""), "fora do namespace"},
        // An element that declares its namespace twice has none one can tell,
        // whatever its ancestors declare.
        BadInput{"InvoiceDataDeclaringTheNamespaceTwice",
                 inInvoiceData("xmlns=\"" + kNfeNamespaceBytes + "\" xmlns=\"" + kNfeNamespaceBytes + "\""),
                 "infNFe"},
        BadInput{"InvoiceDataDeclaringTheNamespaceThenAnother",
                 inInvoiceData("xmlns=\"" + kNfeNamespaceBytes + "\" xmlns=\"" + kOtherNamespace + "\""),
                 "infNFe"},
        BadInput{"InvoiceDataDeclaringAnotherNamespaceThenTheNfes",
                 inInvoiceData("xmlns=\"" + kOtherNamespace + "\" xmlns=\"" + kNfeNamespaceBytes + "\""),
                 "infNFe"},
        // A value with an element inside it, of the NF-e or not, says nothing
        // one can tell.
        BadInput{"TotalSplitByAnElement", withTotal("1<vNF>0</vNF>234.56"),
                 "campo infNFe/total/ICMSTot/vNF da NF-e traz o elemento \"vNF\""},
        BadInput{"IssuerCnpjSplitByAnElementOfAnotherNamespace",
                 oneItem().replace(kIssuerCnpj, "<CNPJ>12345678<o:x xmlns:o=\"" + kOtherNamespace +
                                                    "\">9</o:x>000199</CNPJ>"),
                 "campo infNFe/emit/CNPJ da NF-e traz o elemento \"o:x\""},
        BadInput{"ProtocolStatusAroundAnEmptyElement",
                 inProtocol("<cStat>100</cStat>", "<cStat>1<b/>00</cStat>"),
                 "campo protNFe/infProt/cStat da NF-e traz o elemento \"b\""},
        // The layout lets an issuer carry one of the two.
        BadInput{"IssuerWithCnpjThenCpf",
                 oneItem().replace(kIssuerCnpj, kIssuerCnpj + "<CPF>12345678909</CPF>"),
                 "traz CNPJ e CPF (infNFe/emit/CNPJ e infNFe/emit/CPF)"},
        BadInput{"IssuerWithCpfThenCnpj",
                 oneItem().replace(kIssuerCnpj, "<CPF>12345678909</CPF>" + kIssuerCnpj),
                 "traz CNPJ e CPF (infNFe/emit/CNPJ e infNFe/emit/CPF)"}),
    RowName{});

// Invoices the reader takes although a group or the protocol is missing.
struct AcceptedInput
{
    const char* name;
    QByteArray xml;
};

void PrintTo(const AcceptedInput& c, std::ostream* os)
{
    *os << c.name << " (" << c.xml.size() << " bytes)";
}

class NfeReaderAccepts : public ::testing::TestWithParam<AcceptedInput>
{
};

// Reading and laying out must not throw, and the layout must yield at least one page.
TEST_P(NfeReaderAccepts, AndTheInvoiceIsDrawn)
{
    const DanfeLayout layout(readNfe(GetParam().xml));
    EXPECT_GE(layout.pageCount(), 1);
}

QByteArray withoutProtocol(QByteArray xml)
{
    // Removes everything from <protNFe through </protNFe>. The ten characters of the closing tag
    // are added so that the closing tag goes too.
    const qsizetype start = xml.indexOf("<protNFe");
    return xml.remove(start, xml.indexOf("</protNFe>") + 10 - start);
}

// A test-environment invoice may lack its protocol. So may a type 9 contingency, whose key digit
// at 34 is made 9. A model 65 invoice may lack its buyer once key positions 20–21 read 65. Exactly
// 990 items, 5000 emoji in infCpl and 2000 characters in infAdFisco sit at their limits, and a
// total needs no decimals.
INSTANTIATE_TEST_SUITE_P(
    Nfe, NfeReaderAccepts,
    ::testing::Values(
        AcceptedInput{"TestEnvironmentWithoutProtocol",
                      withoutProtocol(oneItem()).replace("<tpAmb>1</tpAmb>", "<tpAmb>2</tpAmb>")},
        AcceptedInput{
            "ContingencyEmissionWithoutProtocol",
            rekeyed(withoutProtocol(oneItem()).replace("<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>"), 34, "9")},
        AcceptedInput{
            "ConsumerInvoiceWithoutBuyer",
            rekeyed(without("<dest>", "</dest>").replace("<mod>55</mod>", "<mod>65</mod>"), 20, "65")},
        AcceptedInput{"NineHundredNinetyItems", withItems(990)},
        AcceptedInput{"TheLongestAdditionalDataInEmoji", withAdditionalData(kEmoji.repeated(5000))},
        AcceptedInput{"TheLongestFiscalData", withFiscalData(QByteArray(2000, 'x'))},
        AcceptedInput{"TotalWithoutDecimals", withTotal("1234")}),
    RowName{});

// The protocol's status as the tax authority wrote it: only 100 (authorized)
// and 150 (authorized out of time) let the invoice print; any other is
// refused naming the status and its reason.
struct ProtocolStatus
{
    const char* name;
    // A null cStat removes the element entirely, while an empty string leaves <cStat></cStat>.
    const char* cStat; // nullptr: no cStat element
    const char* xMotivo;
    bool authorizes;
};

void PrintTo(const ProtocolStatus& c, std::ostream* os)
{
    *os << c.name << " (cStat " << (c.cStat ? c.cStat : "absent") << ", " << c.xMotivo << ")";
}

class DanfeProtocolStatus : public ::testing::TestWithParam<ProtocolStatus>
{
};

TEST_P(DanfeProtocolStatus, OnlyAnAuthorizingStatusPrintsTheInvoice)
{
    const ProtocolStatus& c = GetParam();
    QByteArray xml = oneItem();
    // The fixture's status of 100 is replaced by the case's status, or by nothing at all.
    xml.replace("<cStat>100</cStat>", c.cStat ? QByteArray("<cStat>") + c.cStat + "</cStat>" : QByteArray());
    xml.replace("<xMotivo>Autorizado o uso da NF-e</xMotivo>",
                QByteArray("<xMotivo>") + c.xMotivo + "</xMotivo>");
    if (!c.authorizes) {
        try {
            readNfe(xml);
            FAIL() << "read";
        } catch (const NfeError& e) {
            const QString message = QString::fromUtf8(e.what());
            // The message names the status, or "vazio" when it is empty or absent, and it must
            // also repeat the case's reason.
            const QString status = c.cStat && *c.cStat ? QString::fromUtf8(c.cStat) : QStringLiteral("vazio");
            EXPECT_TRUE(message.contains(QStringLiteral("o protocolo traz o status ") + status)) << e.what();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.xMotivo))) << e.what();
        }
        return;
    }
    // An authorizing status must let the page print the protocol's number, date and time.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("danfe.pdf"));
    const DanfeLayout layout(readNfe(xml));
    writePdf(layout.pages(), pdf);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("135240000123456 - 10/05/2024 09:16:02"))) << text.toStdString();
}

// Only 100 and 150 authorize. "1000" begins with 100 and is still refused, so a status is never
// taken by its first digits.
INSTANTIATE_TEST_SUITE_P(
    Nfe, DanfeProtocolStatus,
    ::testing::Values(ProtocolStatus{"Authorized", "100", "Autorizado o uso da NF-e", true},
                      ProtocolStatus{"AuthorizedOutOfTime", "150",
                                     "Autorizado o uso da NF-e, autorização fora de prazo", true},
                      ProtocolStatus{"UseDenied", "110", "Uso Denegado", false},
                      ProtocolStatus{"DeniedForTheIssuer", "301",
                                     "Uso Denegado: Irregularidade fiscal do emitente", false},
                      ProtocolStatus{"DeniedForTheRecipient", "302",
                                     "Uso Denegado: Irregularidade fiscal do destinatário", false},
                      ProtocolStatus{"DeniedRecipientNotEnabled", "303",
                                     "Uso Denegado: Destinatário não habilitado a operar na UF", false},
                      ProtocolStatus{"DeniedInTheAuthoritysBase", "205",
                                     "NF-e está denegada na base de dados da SEFAZ", false},
                      ProtocolStatus{"DuplicateWithAnotherKey", "539",
                                     "Rejeição: Duplicidade de NF-e com diferença na Chave", false},
                      ProtocolStatus{"UnknownError", "999", "Rejeição: Erro não catalogado", false},
                      ProtocolStatus{"AuthorizedWithADigitMore", "1000", "Autorizado o uso da NF-e", false},
                      ProtocolStatus{"EmptyStatus", "", "Autorizado o uso da NF-e", false},
                      ProtocolStatus{"NoStatus", nullptr, "Autorizado o uso da NF-e", false}),
    RowName{});

// How the emission type (tpEmis) decides what the page says about its
// authorization: the protocol, a contingency line, or a refusal.
struct EmissionCase
{
    const char* name;
    const char* tpEmis; // nullptr: no tpEmis element
    // Whether the fixture keeps its protocol or has it removed with withoutProtocol.
    bool protocol;
    // Replaces every tpAmb 1, in the invoice and in its protocol alike, so the two environments
    // stay equal.
    bool testEnvironment;
    // Inserted right after tpEmis, or where tpEmis stood when tpEmis is null, so both elements end
    // up inside ide.
    QByteArray contingency; // dhCont and xJust, written into ide
    QStringList texts;      // on the page
    QStringList notTexts;
    // When set, readNfe must throw a message containing this text instead of producing a page.
    const char* refusal = nullptr; // the reader's message instead of a page
};

void PrintTo(const EmissionCase& c, std::ostream* os)
{
    *os << c.name << " (tpEmis " << (c.tpEmis ? c.tpEmis : "absent") << (c.protocol ? ", protocol" : "")
        << (c.testEnvironment ? ", test environment" : "") << ")";
}

class DanfeEmissionType : public ::testing::TestWithParam<EmissionCase>
{
};

TEST_P(DanfeEmissionType, SaysHowTheInvoiceWasAuthorizedOrIsRefused)
{
    const EmissionCase& c = GetParam();
    QByteArray xml = c.protocol ? oneItem() : withoutProtocol(oneItem());
    // The fixture's tpEmis 1 gives way to the case's element, or to nothing, followed by any
    // contingency elements.
    xml.replace("<tpEmis>1</tpEmis>",
                (c.tpEmis ? QByteArray("<tpEmis>") + c.tpEmis + "</tpEmis>" : QByteArray()) + c.contingency);
    if (c.testEnvironment)
        xml.replace("<tpAmb>1</tpAmb>", "<tpAmb>2</tpAmb>");
    // The key carries the emission type; one it cannot carry is refused as unknown.
    if (c.tpEmis && std::strlen(c.tpEmis) == 1 && c.tpEmis[0] >= '0' && c.tpEmis[0] <= '9')
        xml = rekeyed(xml, 34, c.tpEmis);
    if (c.refusal) {
        try {
            readNfe(xml);
            FAIL() << "read";
        } catch (const NfeError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.refusal))) << e.what();
        }
        return;
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("danfe.pdf"));
    const DanfeLayout layout(readNfe(xml));
    writePdf(layout.pages(), pdf);
    const QString text = pdfText(pdf);
    for (const auto& t : c.texts)
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    for (const auto& t : c.notTexts)
        EXPECT_FALSE(text.contains(t)) << t.toStdString();
}

// The protocol line as the page prints it: the protocol number, then its date and time.
const QString kProtocolShown = QStringLiteral("135240000123456 - 10/05/2024 09:16:02");
const QString kContingencyShown = QStringLiteral("EMITIDA EM CONTINGÊNCIA");

// A contingency emission in production with no protocol. The contingency notice prints, and no
// protocol line may print.
EmissionCase contingency(const char* name, const char* tpEmis)
{
    return {name, tpEmis, false, false, "", {kContingencyShown}, {kProtocolShown}};
}

// The protocol is kept. The reader must still refuse, quoting the tpEmis value in its message.
EmissionCase unknownType(const char* name, const char* tpEmis)
{
    return {name, tpEmis, true, false, "", {}, {}, "ide/tpEmis \""};
}

// Types 2 to 7 and 9 are contingencies that print without a protocol. A type 9 invoice that has
// since gained a protocol prints that protocol instead of the notice. In the test environment a
// contingency shows SEM VALOR FISCAL and not the notice. An xJust of 257 characters is refused,
// and 0, 8, 10 and letters are unknown types.
INSTANTIATE_TEST_SUITE_P(
    Nfe, DanfeEmissionType,
    ::testing::Values(
        EmissionCase{"NormalWithItsProtocol", "1", true, false, "", {kProtocolShown}, {kContingencyShown}},
        // Layouts older than the field are normal emissions, never a
        // contingency that prints without its protocol.
        EmissionCase{
            "NoTypeWithItsProtocol", nullptr, true, false, "", {kProtocolShown}, {kContingencyShown}},
        EmissionCase{"NoTypeWithoutProtocol", nullptr, false, false, "", {}, {}, "protocolo de autorização"},
        contingency("SecurityForm", "2"), contingency("Scan", "3"), contingency("PriorEventEpec", "4"),
        contingency("SecurityFormFsDa", "5"), contingency("SvcAn", "6"), contingency("SvcRs", "7"),
        contingency("OfflineConsumerInvoice", "9"),
        EmissionCase{"ContingencyWithItsStartAndReason",
                     "9",
                     false,
                     false,
                     "<dhCont>2024-05-10T09:10:00-03:00</dhCont><xJust>Falha de conexão com a Sefaz</xJust>",
                     {kContingencyShown, QStringLiteral("Entrada em contingência: 10/05/2024 09:10:00"),
                      QStringLiteral("Justificativa: Falha de conexão com a Sefaz")},
                     {kProtocolShown}},
        EmissionCase{
            "ContingencyAuthorizedSince", "9", true, false, "", {kProtocolShown}, {kContingencyShown}},
        EmissionCase{"NormalInTheTestEnvironmentWithItsProtocol",
                     "1",
                     true,
                     true,
                     "",
                     {QStringLiteral("SEM VALOR FISCAL"), kProtocolShown},
                     {kContingencyShown}},
        EmissionCase{"ContingencyInTheTestEnvironment",
                     "9",
                     false,
                     true,
                     "",
                     {QStringLiteral("SEM VALOR FISCAL")},
                     {kContingencyShown}},
        EmissionCase{"ContingencyWithAReasonLongerThanItMayBe",
                     "9",
                     false,
                     false,
                     "<xJust>" + QByteArray(257, 'x') + "</xJust>",
                     {},
                     {},
                     "xJust da NF-e tem 257"},
        unknownType("Zero", "0"), unknownType("Eight", "8"), unknownType("Ten", "10"),
        unknownType("ALetter", "A")),
    RowName{});

// Sixty items make more than one page. The invoice is a type 9 contingency without a protocol,
// with its key digit at 34 set to 9.
TEST(DanfePages, EveryPageOfAContingencySaysSo)
{
    QByteArray xml =
        rekeyed(withoutProtocol(withItems(60)).replace("<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>"), 34, "9");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("danfe.pdf"));
    const DanfeLayout layout(readNfe(xml));
    writePdf(layout.pages(), pdf);
    ASSERT_GT(pdfPageCount(pdf), 1);
    // The notice must appear on every page of the PDF, the last included.
    for (int page = 1; page <= pdfPageCount(pdf); ++page)
        EXPECT_TRUE(pdfPageText(pdf, page).contains(kContingencyShown)) << "page " << page;
}

// Quantities as the products' box shows them: a number the box cannot show
// prints as the XML writes it, never blank or as hundreds of digits.
struct ShownQuantity
{
    const char* name;
    const char* qCom;
    const char* shown;
};

void PrintTo(const ShownQuantity& c, std::ostream* os)
{
    *os << c.name << " (" << c.qCom << " shown as " << c.shown << ")";
}

class DanfeQuantity : public ::testing::TestWithParam<ShownQuantity>
{
};

TEST_P(DanfeQuantity, PrintsAsTheBoxCanShowIt)
{
    // Only the quantity changes; the rest of the item line stays as the fixture writes it.
    QByteArray xml = oneItem();
    xml.replace("<qCom>2.0000</qCom>", QByteArray("<qCom>") + GetParam().qCom + "</qCom>");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("danfe.pdf"));
    writePdf(DanfeLayout(readNfe(xml)).pages(), pdf);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().shown))) << text.toStdString();
    // A fully expanded 1e308 would print as long runs of dot-separated zero groups. This run of
    // groups must never appear for any case.
    EXPECT_FALSE(text.contains(QStringLiteral("000.000.000.000.000")));
}

// 2.5000 prints with two decimals as 2,50. 1e308, NaN and -INF print exactly as the XML writes
// them.
INSTANTIATE_TEST_SUITE_P(Danfe, DanfeQuantity,
                         ::testing::Values(ShownQuantity{"Ordinary", "2.5000", "2,50"},
                                           ShownQuantity{"LargestDouble", "1e308", "1e308"},
                                           ShownQuantity{"NotANumber", "NaN", "NaN"},
                                           ShownQuantity{"Infinite", "-INF", "-INF"}),
                         RowName{});

// A text of distinct six-letter words in letters no other part of the page
// uses, so that the page's text filtered to those letters is the text itself,
// in order, when nothing is lost.
const QString kMarks = QStringLiteral("αβγδ");

// Builds word n from n's base-4 digits, most significant first: n = 0 gives αααααα, n = 1 gives
// αααααβ, n = 4 gives ααααβα. There are 4^6 = 4096 distinct words, more than the 833 that 5000
// characters can hold.
QString markWords(int chars, const QString& separator)
{
    QString out;
    for (int n = 0;; ++n) {
        QString word;
        for (int i = 0, v = n; i < 6; ++i, v /= 4)
            word.prepend(kMarks.at(v % 4));
        // A word is added only while the text, the separator and the word together fit in chars.
        // The separator is counted even for the first word. For chars 300 with a space, 43 words
        // and 42 spaces fill exactly 300.
        if (out.size() + separator.size() + word.size() > chars)
            break;
        out += (out.isEmpty() ? QString() : separator) + word;
    }
    // Pads any shortfall with the first mark. For 5000 with a space, 714 words take 4997
    // characters and three more marks complete the text.
    return out.leftJustified(chars, kMarks.at(0));
}

// Keeps only the mark letters, in order, dropping everything the page prints around the text.
QString onlyMarks(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (kMarks.contains(c))
            out += c;
    }
    return out;
}

struct LongInfo
{
    const char* name;
    QString infCpl;
    int pages;
};

void PrintTo(const LongInfo& c, std::ostream* os)
{
    *os << c.name << " (" << c.infCpl.size() << " characters, " << c.pages << " page(s))";
}

class DanfeAdditionalData : public ::testing::TestWithParam<LongInfo>
{
};

TEST_P(DanfeAdditionalData, GoOnOverTheNextPagesWhole)
{
    QByteArray xml = oneItem();
    const qsizetype start = xml.indexOf("<infCpl>") + 8;
    // The case's text replaces the fixture's infCpl text, written as UTF-8.
    xml.replace(start, xml.indexOf("</infCpl>") - start, GetParam().infCpl.toUtf8());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("danfe.pdf"));
    const DanfeLayout layout(readNfe(xml));
    writePdf(layout.pages(), pdf);

    ASSERT_EQ(pdfPageCount(pdf), GetParam().pages);
    // Equal filtered texts mean every mark reached the PDF once and in order, with nothing cut,
    // repeated or reordered across pages.
    EXPECT_EQ(onlyMarks(pdfText(pdf)), onlyMarks(GetParam().infCpl));
    const QString last = pdfPageText(pdf, GetParam().pages);
    // The last page numbers itself n/n. It carries the continuation header only when the text
    // needed more than one page.
    EXPECT_TRUE(last.contains(QStringLiteral("FOLHA %1/%1").arg(GetParam().pages)));
    EXPECT_EQ(last.contains(QStringLiteral("DADOS ADICIONAIS (CONTINUAÇÃO)")), GetParam().pages > 1);
}

// 300 characters stay on page one, and 5000 with spaces take two pages. The same 5000 with line
// breaks take eight, because the breaks are kept. A single unbroken run of 5000, wider than the
// box, still prints whole over two pages.
INSTANTIATE_TEST_SUITE_P(
    Danfe, DanfeAdditionalData,
    ::testing::Values(LongInfo{"AShortTextStaysOnPageOne", markWords(300, QStringLiteral(" ")), 1},
                      LongInfo{"TheLongestTextAnInvoiceMayCarry", markWords(5000, QStringLiteral(" ")), 2},
                      LongInfo{"LinesOfTheTextKeepTheirBreaks", markWords(5000, QStringLiteral("\n")), 8},
                      LongInfo{"AWordWiderThanTheBox", markWords(5000, QString()), 2}),
    RowName{});

// The file printed to a PDF and read back: its page's text, after checking
// that every page's barcode is the key.
QString printedText(const QByteArray& xml, const QByteArray& key)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("danfe.pdf"));
    writePdf(DanfeLayout(readNfe(xml)).pages(), pdf);
    // Every page must decode to the given key, not only the first one.
    for (int page = 1; page <= pdfPageCount(pdf); ++page)
        EXPECT_EQ(decodeBarcodes(pdf, page),
                  QStringList{QStringLiteral("CODE-128:") + QString::fromLatin1(key)})
            << "page " << page;
    return pdfText(pdf);
}

// The file printed to a PDF and read back: its pages' text.
QString pageText(const QByteArray& xml)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("danfe.pdf"));
    writePdf(DanfeLayout(readNfe(xml)).pages(), pdf);
    return pdfText(pdf);
}

// Returns the NfeError's message, or an empty string when the file reads without error. Other
// exceptions are not caught here.
QString refusal(const QByteArray& xml)
{
    try {
        readNfe(xml);
    } catch (const NfeError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QByteArray keyOf(const QByteArray& xml)
{
    // The 44 characters after Id="NFe, taken from the first Id in the text.
    return xml.mid(xml.indexOf("Id=\"NFe") + 7, 44);
}

// The key as the page writes it, in groups of four digits.
QString spaced(const QByteArray& key)
{
    QStringList groups;
    // Cuts the key into groups of four digits joined by single spaces. The 44-digit key makes 11
    // groups, as in "3524 0512 …".
    for (qsizetype i = 0; i < key.size(); i += 4)
        groups << QString::fromLatin1(key.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}

// A field of the authorized one-item invoice changed (from -> to) while its
// key, in the Id and the protocol, still says what it was: refused, naming
// the field. With the key's digits from at changed to agree, the same
// invoice prints.
struct KeyFieldCase
{
    const char* name;
    QByteArray from;
    QByteArray to;
    qsizetype at;
    QByteArray digits;
    const char* field; // named by the refusal
    QString shown;     // on the page that prints
};

void PrintTo(const KeyFieldCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.field << ": " << c.to.toStdString() << ")";
}

class DanfeAccessKey : public ::testing::TestWithParam<KeyFieldCase>
{
};

TEST_P(DanfeAccessKey, PrintsOnlyWhenTheKeyCarriesTheField)
{
    const KeyFieldCase& c = GetParam();
    // from is replaced everywhere it occurs. The Id and the protocol still carry the old key.
    const QByteArray changed = oneItem().replace(c.from, c.to);
    // Fails the case at once when from is not in the fixture, because nothing would then have
    // changed.
    ASSERT_NE(changed, oneItem());
    // The refusal must name the field that no longer matches the key.
    const QString why = refusal(changed);
    EXPECT_TRUE(why.contains(QStringLiteral("não confere com o campo ") + QString::fromUtf8(c.field) +
                             QStringLiteral(" da NF-e")))
        << why.toStdString();

    // Writes the new field's digits into the key, then recomputes its check digit and cDV. The
    // same invoice must now print.
    const QByteArray agreeing = rekeyed(changed, c.at, c.digits);
    const QString text = printedText(agreeing, keyOf(agreeing));
    // The page must show the changed field, the new key in groups of four, and the protocol line.
    for (const QString& shown : {c.shown, spaced(keyOf(agreeing)), kProtocolShown})
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << "\n" << text.toStdString();
}

// Key positions: cUF 0–1, year and month 2–5, issuer 6–19 (a CPF is left-padded with three zeros),
// model 20–21, series 22–24, number 25–33, emission type 34, numeric code 35–42. For example, nNF
// 9999 becomes 000009999 at 25 and prints Nº 000.009.999.
INSTANTIATE_TEST_SUITE_P(
    Nfe, DanfeAccessKey,
    ::testing::Values(
        KeyFieldCase{"State", "<cUF>35</cUF>", "<cUF>41</cUF>", 0, "41", "infNFe/ide/cUF", QString()},
        KeyFieldCase{"Month", "<dhEmi>2024-05-10", "<dhEmi>2024-06-10", 2, "2406", "infNFe/ide/dhEmi",
                     QStringLiteral("10/06/2024")},
        KeyFieldCase{"Year", "<dhEmi>2024-05-10", "<dhEmi>2025-05-10", 2, "2505", "infNFe/ide/dhEmi",
                     QStringLiteral("10/05/2025")},
        KeyFieldCase{"EmissionDateOfAnOlderLayout", "<dhEmi>2024-05-10T09:15:00-03:00</dhEmi>",
                     "<dEmi>2024-06-10</dEmi>", 2, "2406", "infNFe/ide/dEmi", QStringLiteral("10/06/2024")},
        KeyFieldCase{"IssuerCnpj", "<CNPJ>12345678000199</CNPJ>", "<CNPJ>55666777000188</CNPJ>", 6,
                     "55666777000188", "infNFe/emit/CNPJ", QStringLiteral("55.666.777/0001-88")},
        KeyFieldCase{"IssuerCpf", "<CNPJ>12345678000199</CNPJ>", "<CPF>12345678909</CPF>", 6,
                     "00012345678909", "infNFe/emit/CPF", QStringLiteral("123.456.789-09")},
        KeyFieldCase{"Model", "<mod>55</mod>", "<mod>65</mod>", 20, "65", "infNFe/ide/mod", QString()},
        KeyFieldCase{"Series", "<serie>1</serie>", "<serie>7</serie>", 22, "007", "infNFe/ide/serie",
                     QStringLiteral("SÉRIE 7")},
        KeyFieldCase{"Number", "<nNF>1</nNF>", "<nNF>9999</nNF>", 25, "000009999", "infNFe/ide/nNF",
                     QStringLiteral("Nº 000.009.999")},
        KeyFieldCase{"EmissionType", "<tpEmis>1</tpEmis>", "<tpEmis>9</tpEmis>", 34, "9", "infNFe/ide/tpEmis",
                     QString()},
        KeyFieldCase{"NumericCode", "<cNF>00000001</cNF>", "<cNF>87654321</cNF>", 35, "87654321",
                     "infNFe/ide/cNF", QString()},
        // The key's own check digit is right; the one the invoice states is not.
        KeyFieldCase{"CheckDigit", "<cDV>0</cDV>", "<cDV>7</cDV>", 0, "", "infNFe/ide/cDV", QString()}),
    RowName{});

// Elements of another namespace beside the invoice's own are not the
// invoice's: the page prints from its own.
struct ForeignElementCase
{
    const char* name;
    QByteArray xml;
    QStringList shown;
    QStringList notShown;
};

void PrintTo(const ForeignElementCase& c, std::ostream* os)
{
    *os << c.name;
}

class DanfeForeignElements : public ::testing::TestWithParam<ForeignElementCase>
{
};

TEST_P(DanfeForeignElements, AreNotReadAsTheInvoices)
{
    const ForeignElementCase& c = GetParam();
    // Reading must succeed and every page's bar code must be the invoice's own key.
    const QString text = printedText(c.xml, keyOf(c.xml));
    for (const auto& t : c.shown)
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    for (const auto& t : c.notShown)
        EXPECT_FALSE(text.contains(t)) << t.toStdString();
}

// A foreign tpAmb 2 beside the production one leaves the page without SEM VALOR FISCAL. A foreign
// nNF 9999 written before the real one leaves Nº 000.000.001 printed. A denied protocol in another
// namespace, appended at the end, leaves the authorized protocol printed.
INSTANTIATE_TEST_SUITE_P(
    Nfe, DanfeForeignElements,
    ::testing::Values(
        ForeignElementCase{
            "EnvironmentBesideTheInvoices",
            outsideProtocol(kProductionEnvironment,
                            kProductionEnvironment + "<tpAmb xmlns=\"" + kOtherNamespace + "\">2</tpAmb>"),
            {kProtocolShown},
            {QStringLiteral("SEM VALOR FISCAL")}},
        ForeignElementCase{"NumberBeforeTheInvoices",
                           oneItem().replace("<nNF>1</nNF>", "<o:nNF xmlns:o=\"" + kOtherNamespace +
                                                                 "\">9999</o:nNF><nNF>1</nNF>"),
                           {QStringLiteral("Nº 000.000.001")},
                           {QStringLiteral("9.999")}},
        ForeignElementCase{
            "DeniedProtocolBesideTheInvoices",
            oneItem().replace("</nfeProc>", "<protNFe xmlns=\"" + kOtherNamespace +
                                                "\"><infProt><cStat>302</cStat><xMotivo>Uso "
                                                "Denegado</xMotivo></infProt></protNFe></nfeProc>"),
            {kProtocolShown},
            {}}),
    RowName{});

// A field the page prints, written as head and tail: the fixture's element
// `from` becomes <element>head tail</element> with the two parts joined
// whole or split as a writer of XML may split them.
struct SplitField
{
    const char* name;
    QByteArray from;
    const char* element;
    QByteArray head;
    QByteArray tail;
    QString shown; // on the page when the whole text is read
};

// One way to write a text inside its element. write joins the head and tail into the element's
// content.
struct TextWriting
{
    const char* name;
    QByteArray (*write)(const QByteArray& head, const QByteArray& tail);
};

// Five writings: plain, one CDATA section, split by a comment, split by a processing instruction,
// and the tail alone in CDATA.
const TextWriting kTextWritings[] = {
    {"Whole",
     [](const QByteArray& head, const QByteArray& tail) {
         return head + tail;
     }},
    {"WhollyInCdata",
     [](const QByteArray& head, const QByteArray& tail) {
         return "<![CDATA[" + head + tail + "]]>";
     }},
    {"SplitByAComment",
     [](const QByteArray& head, const QByteArray& tail) {
         return head + "<!-- x -->" + tail;
     }},
    {"SplitByAProcessingInstruction",
     [](const QByteArray& head, const QByteArray& tail) {
         return head + "<?zk x?>" + tail;
     }},
    {"PartlyInCdata",
     [](const QByteArray& head, const QByteArray& tail) {
         return head + "<![CDATA[" + tail + "]]>";
     }},
};

// Eight fields, including two quantities: 3 followed by 7.5000 reads as 37.5000 and prints as
// 37,50, and 4 followed by 321.09 prints as 4.321,09.
const SplitField kSplitFields[] = {
    // The total the page's receipt and totals print, "R$ 1,00" when read by
    // its first piece.
    {"Total", "<vNF>1234.56</vNF>", "vNF", "1", "12345.67", QStringLiteral("112.345,67")},
    // The key check reads it too: its first piece would be refused.
    {"IssuerCnpj", kIssuerCnpj, "CNPJ", "12345678", "000199", QStringLiteral("12.345.678/0001-99")},
    {"IssuerName", "<xNome>Mercearia São João Ltda</xNome>", "xNome", "Mercearia ", "São João Ltda",
     QStringLiteral("Mercearia São João Ltda")},
    {"ItemQuantity", "<qCom>2.0000</qCom>", "qCom", "3", "7.5000", QStringLiteral("37,50")},
    {"InstalmentValue", "<vDup>617.28</vDup>", "vDup", "4", "321.09", QStringLiteral("4.321,09")},
    {"AdditionalData",
     "<infCpl>Pedido 123. Texto &lt;b&gt;sem negrito&lt;/b&gt; e acentuação: ção, ã, é.</infCpl>", "infCpl",
     "Pedido 123. ", "Entrega na doca 4", QStringLiteral("Pedido 123. Entrega na doca 4")},
    // A status of "1" would be no authorization.
    {"ProtocolStatus", "<cStat>100</cStat>", "cStat", "1", "00", kProtocolShown},
    {"ProtocolNumber", "<nProt>135240000123456</nProt>", "nProt", "135240", "000123456", kProtocolShown},
};

struct SplitTextCase
{
    std::string name;
    QByteArray xml;
    QString shown;
};

void PrintTo(const SplitTextCase& c, std::ostream* os)
{
    *os << c.name;
}

// Crosses every field with every writing, 8 × 5 = 40 cases, each named as field then writing, such
// as TotalSplitByAComment.
std::vector<SplitTextCase> splitTextCases()
{
    std::vector<SplitTextCase> cases;
    for (const SplitField& f : kSplitFields) {
        for (const TextWriting& w : kTextWritings) {
            const QByteArray element(f.element);
            const QByteArray written = "<" + element + ">" + w.write(f.head, f.tail) + "</" + element + ">";
            // The fixture's element is replaced by the written one in a fresh copy of the one-item
            // invoice for each case.
            cases.push_back({std::string(f.name) + w.name, oneItem().replace(f.from, written), f.shown});
        }
    }
    return cases;
}

class DanfeFieldText : public ::testing::TestWithParam<SplitTextCase>
{
};

TEST_P(DanfeFieldText, PrintsWholeHoweverItIsSplit)
{
    const SplitTextCase& c = GetParam();
    const QString text = pageText(c.xml);
    // The page must show the whole value, as if the text had been written in one piece.
    EXPECT_TRUE(text.contains(c.shown)) << c.shown.toStdString() << "\n" << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Nfe, DanfeFieldText, ::testing::ValuesIn(splitTextCases()), RowName{});

// An invoice whose infNFe names no key reads with its protocol's, which the
// key check then holds to the invoice's fields as it would the Id.
struct KeyFromProtocolCase
{
    const char* name;
    QByteArray id; // written in place of the fixture's Id attribute
};

void PrintTo(const KeyFromProtocolCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.id.toStdString() << ")";
}

class DanfeKeyFromProtocol : public ::testing::TestWithParam<KeyFromProtocolCase>
{
};

TEST_P(DanfeKeyFromProtocol, IsTheOneThePagePrints)
{
    const QByteArray key = "35240512345678000199550010000000011000000010";
    // Replaces the Id attribute, together with its leading space, with the case's text: nothing, a
    // blank value, or only the NFe prefix.
    const QByteArray xml = oneItem().replace(" Id=\"NFe" + key + "\"", GetParam().id);
    // Fails at once if the fixture's Id is not the key written here.
    ASSERT_NE(xml, oneItem());
    // With no usable Id, the key read is the protocol's chNFe.
    EXPECT_EQ(readNfe(xml).chave, QString::fromLatin1(key));
    const QString text = printedText(xml, key);
    EXPECT_TRUE(text.contains(spaced(key))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Nfe, DanfeKeyFromProtocol,
                         ::testing::Values(KeyFromProtocolCase{"NoId", ""},
                                           KeyFromProtocolCase{"BlankId", " Id=\"\""},
                                           KeyFromProtocolCase{"IdOfItsPrefixOnly", " Id=\"NFe\""}),
                         RowName{});

TEST(NfeReader, AFileAboveTheCapIsRefusedBeforeItIsRead)
{
    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("grande.xml")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the cap. Only the file's size is set, and no content is written.
    ASSERT_TRUE(big.resize(kMaxNfeBytes + 1));
    big.close();
    EXPECT_THROW(readNfeFile(big.fileName()), NfeError);
    // A file that does not exist is refused with the same exception type.
    EXPECT_THROW(readNfeFile(dir.filePath(QStringLiteral("nao-existe.xml"))), NfeError);
}

TEST(NfeReader, ReadsABareInvoiceWithoutCarrierBillingOrProtocol)
{
    const NfeDocument nfe = readNfeFile(fixture("nfe_homologacao_cpf.xml"));
    EXPECT_EQ(nfe.chave, QStringLiteral("35240512345678000199550020000043211000043210"));
    // The fixture is from the test environment, so the invoice has no fiscal value and reads
    // without a protocol.
    EXPECT_TRUE(nfe.semValorFiscal());
    EXPECT_FALSE(nfe.temTransporte);
    EXPECT_FALSE(nfe.temCobranca);
    EXPECT_TRUE(nfe.protocolo.numero.isEmpty());
    EXPECT_EQ(nfe.destinatario.cpf, QStringLiteral("12345678909"));
    ASSERT_EQ(nfe.itens.size(), 1u);
    // The single item's cst reads as the text 00, with its leading zero kept.
    EXPECT_EQ(nfe.itens[0].cst, QStringLiteral("00"));
}

} // namespace
