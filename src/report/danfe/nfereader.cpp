#include "report/danfe/nfereader.h"

#include "report/danfe/nfekey.h"
#include "report/danfe/nfexml.h"

#include <QFile>
#include <algorithm>
#include <pugixml.hpp>

namespace zk::report {
namespace {

NfeAddress readAddress(const NfeElement& n)
{
    NfeAddress a;
    a.logradouro = n.text("xLgr");
    a.numero = n.text("nro");
    a.complemento = n.text("xCpl");
    a.bairro = n.text("xBairro");
    a.municipio = n.text("xMun");
    a.uf = n.text("UF");
    a.cep = n.text("CEP");
    a.fone = n.text("fone");
    return a;
}

NfeParty readParty(const NfeElement& n, const char* addressName)
{
    NfeParty p;
    p.cnpj = n.text("CNPJ");
    p.cpf = n.text("CPF");
    p.idEstrangeiro = n.text("idEstrangeiro");
    p.nome = n.text("xNome");
    p.fantasia = n.text("xFant");
    p.endereco = readAddress(n.one(addressName));
    p.ie = n.text("IE");
    p.iest = n.text("IEST");
    p.im = n.text("IM");
    p.crt = n.text("CRT");
    p.email = n.text("email");
    return p;
}

NfeItem readItem(const NfeElement& det)
{
    NfeItem item;
    const NfeElement prod = det.one("prod");
    item.codigo = prod.text("cProd");
    item.descricao = prod.text("xProd");
    item.ncm = prod.text("NCM");
    item.cfop = prod.text("CFOP");
    item.unidade = prod.text("uCom");
    item.quantidade = prod.text("qCom");
    item.valorUnitario = prod.text("vUnCom");
    item.valorTotal = prod.text("vProd");
    item.desconto = prod.text("vDesc");
    const NfeElement imposto = det.one("imposto");
    // The ICMS group is one element named after the tax situation (ICMS00,
    // ICMSSN102...); its fields are the same in all of them.
    const NfeElement icms = imposto.one("ICMS").onlyChild();
    item.origem = icms.text("orig");
    item.cst = icms.text("CST");
    if (item.cst.isEmpty())
        item.cst = icms.text("CSOSN");
    item.baseIcms = icms.text("vBC");
    item.aliquotaIcms = icms.text("pICMS");
    item.valorIcms = icms.text("vICMS");
    const NfeElement ipi = imposto.one("IPI").one("IPITrib");
    item.valorIpi = ipi.text("vIPI");
    item.aliquotaIpi = ipi.text("pIPI");
    item.informacoes = det.text("infAdProd");
    return item;
}

NfeTotals readTotals(const NfeElement& tot)
{
    NfeTotals t;
    t.baseIcms = tot.text("vBC");
    t.valorIcms = tot.text("vICMS");
    t.baseIcmsSt = tot.text("vBCST");
    t.valorIcmsSt = tot.text("vST");
    t.valorProdutos = tot.text("vProd");
    t.frete = tot.text("vFrete");
    t.seguro = tot.text("vSeg");
    t.desconto = tot.text("vDesc");
    t.impostoImportacao = tot.text("vII");
    t.valorIpi = tot.text("vIPI");
    t.outras = tot.text("vOutro");
    t.valorNota = tot.text("vNF");
    t.tributos = tot.text("vTotTrib");
    return t;
}

NfeTransport readTransport(const NfeElement& transp)
{
    NfeTransport t;
    t.modalidade = transp.text("modFrete");
    const NfeElement carrier = transp.one("transporta");
    t.cnpj = carrier.text("CNPJ");
    t.cpf = carrier.text("CPF");
    t.nome = carrier.text("xNome");
    t.ie = carrier.text("IE");
    t.endereco = carrier.text("xEnder");
    t.municipio = carrier.text("xMun");
    t.uf = carrier.text("UF");
    const NfeElement vehicle = transp.one("veicTransp");
    t.placa = vehicle.text("placa");
    t.placaUf = vehicle.text("UF");
    t.rntc = vehicle.text("RNTC");
    transp.each("vol", [&](const NfeElement& vol) {
        t.volumes.push_back({vol.text("qVol"), vol.text("esp"), vol.text("marca"), vol.text("nVol"),
                             vol.text("pesoL"), vol.text("pesoB")});
    });
    return t;
}

NfeBilling readBilling(const NfeElement& cobr)
{
    NfeBilling b;
    const NfeElement fat = cobr.one("fat");
    b.numero = fat.text("nFat");
    b.valorOriginal = fat.text("vOrig");
    b.desconto = fat.text("vDesc");
    b.valorLiquido = fat.text("vLiq");
    cobr.each("dup", [&](const NfeElement& dup) {
        b.duplicatas.push_back({dup.text("nDup"), dup.text("dVenc"), dup.text("vDup")});
    });
    return b;
}

void readIdentification(const NfeElement& ide, NfeDocument& nfe)
{
    nfe.naturezaOperacao = ide.text("natOp");
    nfe.modelo = ide.text("mod");
    nfe.serie = ide.text("serie");
    nfe.numero = ide.text("nNF");
    nfe.emissao = ide.text("dhEmi");
    if (nfe.emissao.isEmpty())
        nfe.emissao = ide.text("dEmi");
    nfe.saidaEntrada = ide.text("dhSaiEnt");
    if (nfe.saidaEntrada.isEmpty() && !ide.text("dSaiEnt").isEmpty())
        nfe.saidaEntrada = (ide.text("dSaiEnt") + QLatin1Char('T') + ide.text("hSaiEnt"));
    nfe.tipo = ide.text("tpNF");
    nfe.tipoImpressao = ide.text("tpImp");
    nfe.tipoEmissao = ide.text("tpEmis");
    nfe.ambiente = ide.text("tpAmb");
}

// The fields the access key repeats, as the page prints them: the issuer's
// CNPJ before its CPF, the emission of dhEmi before that of dEmi.
NfeKeyFields keyFields(const NfeElement& ide, const NfeElement& emitente)
{
    const auto field = [](const NfeElement& parent, const char* name) {
        return NfeKeyField{parent.path() + QLatin1Char('/') + QLatin1String(name), parent.text(name)};
    };
    const char* emission = ide.text("dhEmi").isEmpty() && !ide.text("dEmi").isEmpty() ? "dEmi" : "dhEmi";
    const char* issuer = emitente.text("CNPJ").isEmpty() && !emitente.text("CPF").isEmpty() ? "CPF" : "CNPJ";
    return {field(ide, "cUF"),    field(ide, emission), field(emitente, issuer),
            field(ide, "mod"),    field(ide, "serie"),  field(ide, "nNF"),
            field(ide, "tpEmis"), field(ide, "cNF"),    field(ide, "cDV")};
}

// The layout lets an issuer carry its CNPJ or its CPF, never both: with both
// the page and the key check would pick one, and the file would print as
// the invoice of whichever that is.
void requireOneIssuerDocument(const NfeElement& emitente)
{
    if (emitente.one("CNPJ") && emitente.one("CPF"))
        throw NfeError(QStringLiteral("O emitente da NF-e traz CNPJ e CPF (%1/CNPJ e %1/CPF); a NF-e admite "
                                      "um só.")
                           .arg(emitente.path())
                           .toStdString());
}

// The schema's lengths count characters; a character outside the Basic
// Multilingual Plane (an emoji) is two UTF-16 units of a QString.
qsizetype characterCount(const QString& value)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < value.size(); ++i, ++count) {
        if (value.at(i).isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate())
            ++i;
    }
    return count;
}

// The additional data print whole, over as many pages as they take; a text
// longer than an NF-e may carry would print hundreds of pages.
QString boundedText(const NfeElement& parent, const char* name, qsizetype maxChars)
{
    const QString value = parent.text(name);
    const qsizetype chars = characterCount(value);
    if (chars > maxChars)
        throw NfeError(QStringLiteral("O campo %1 da NF-e tem %2 caracteres; o limite é %3.")
                           .arg(QLatin1String(name))
                           .arg(chars)
                           .arg(maxChars)
                           .toStdString());
    return value;
}

// The groups every DANFE shows; without them the page would print blank
// boxes and pass for a finished invoice.
void requireGroups(const NfeElement& inf)
{
    const bool consumerInvoice = inf.one("ide").text("mod") == QLatin1String("65");
    struct Group
    {
        NfeElement element;
        const char* path;
        bool required;
    };
    const Group groups[] = {
        {inf.one("emit"), "emit", true},
        // The consumer invoice (model 65) may leave out its buyer.
        {inf.one("dest"), "dest", !consumerInvoice},
        {inf.one("total").one("ICMSTot"), "total/ICMSTot", true},
    };
    for (const Group& g : groups) {
        if (g.required && !g.element)
            throw NfeError(QStringLiteral("O XML não traz o grupo obrigatório da NF-e infNFe/%1.")
                               .arg(QLatin1String(g.path))
                               .toStdString());
    }
}

QString environmentName(const QString& tpAmb)
{
    if (tpAmb == QLatin1String("1"))
        return QStringLiteral("1 (produção)");
    if (tpAmb == QLatin1String("2"))
        return QStringLiteral("2 (homologação)");
    if (tpAmb.isEmpty())
        return QStringLiteral("não informado");
    return QStringLiteral("\"%1\" (desconhecido)").arg(tpAmb.left(20));
}

// A protocol authorizes an invoice of its own environment only: a test
// environment's protocol over a production invoice would print a page with
// no fiscal value as a valid one. The layout makes the protocol's tpAmb
// mandatory, so one without it is refused too.
void requireInvoicesEnvironment(const NfeProtocol& p, const QString& invoiceEnvironment)
{
    if (p.ambiente.isEmpty())
        throw NfeError("O protocolo de autorização não traz o seu ambiente (protNFe/infProt/tpAmb); sem ele "
                       "não se sabe se a nota tem valor fiscal.");
    const bool known = p.ambiente == QLatin1String("1") || p.ambiente == QLatin1String("2");
    if (!known || p.ambiente != invoiceEnvironment)
        throw NfeError(QStringLiteral("O protocolo de autorização é do ambiente %1 e a nota, do ambiente %2; "
                                      "um protocolo só autoriza uma nota do seu ambiente (1 produção, 2 "
                                      "homologação).")
                           .arg(environmentName(p.ambiente), environmentName(invoiceEnvironment))
                           .toStdString());
}

// A protocol authorizes its own invoice, of its own environment, and only
// under these statuses of the tax authority (100 in time, 150 out of time);
// under any other (use denied, a rejection, none at all) the page would pass
// for an invoice that may not circulate.
void requireAuthorizingProtocol(const NfeProtocol& p, const NfeDocument& nfe)
{
    if (p.chave != nfe.chave)
        throw NfeError(QStringLiteral("O protocolo de autorização é de outra nota (chave %1; a nota é %2).")
                           .arg(p.chave.isEmpty() ? QStringLiteral("ausente") : p.chave.left(60), nfe.chave)
                           .toStdString());
    requireInvoicesEnvironment(p, nfe.ambiente);
    if (p.status != QLatin1String("100") && p.status != QLatin1String("150"))
        throw NfeError(
            QStringLiteral("A NF-e não tem uso autorizado: o protocolo traz o status %1 (%2); só os "
                           "status 100 e 150 autorizam o uso.")
                .arg(p.status.isEmpty() ? QStringLiteral("vazio") : p.status.left(20),
                     p.motivo.isEmpty() ? QStringLiteral("sem motivo") : p.motivo.left(255))
                .toStdString());
}

// 1 normal, 2 to 7 and 9 the contingencies; an older layout may leave it out.
void requireKnownEmissionType(const QString& tpEmis)
{
    const bool known =
        tpEmis.isEmpty() ||
        (tpEmis.size() == 1 && ((tpEmis.at(0) >= QLatin1Char('1') && tpEmis.at(0) <= QLatin1Char('7')) ||
                                tpEmis.at(0) == QLatin1Char('9')));
    if (!known)
        throw NfeError(
            QStringLiteral("Tipo de emissão da NF-e desconhecido (ide/tpEmis \"%1\"; são 1 a 7 e 9).")
                .arg(tpEmis.left(20))
                .toStdString());
}

// The invoice's total as the schema writes it: digits, then a point and its
// decimals. Anything else would print as given in the total's box.
bool isDecimalNumber(const QString& value)
{
    const qsizetype point = value.indexOf(QLatin1Char('.'));
    const auto digits = [](QStringView part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    };
    if (point < 0)
        return digits(value);
    return digits(QStringView(value).left(point)) && digits(QStringView(value).mid(point + 1));
}

void refuseOversized(qint64 size)
{
    if (size > kMaxNfeBytes)
        throw NfeError(QStringLiteral("XML da nota fiscal grande demais (%1 bytes; o limite é %2).")
                           .arg(size)
                           .arg(kMaxNfeBytes)
                           .toStdString());
}

} // namespace

NfeDocument readNfe(const QByteArray& xml)
{
    refuseOversized(xml.size());
    pugi::xml_document doc;
    // The document type is parsed only to be refused: an invoice has none,
    // and none of its entities is ever expanded.
    const auto parsed = doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()),
                                        pugi::parse_default | pugi::parse_doctype);
    if (!parsed)
        throw NfeError(QStringLiteral("O arquivo não é um XML válido: %1 (posição %2).")
                           .arg(QString::fromUtf8(parsed.description()))
                           .arg(parsed.offset)
                           .toStdString());
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype)
            throw NfeError("O XML da nota fiscal traz uma declaração de tipo (DOCTYPE), que não é aceita.");
    }
    const NfeElement root = NfeElement::root(doc);
    const QString rootName = root.localName();
    NfeElement nfeElement;
    NfeElement protocolGroup;
    if (root.inNfeNamespace() && rootName == QLatin1String("nfeProc")) {
        nfeElement = root.one("NFe");
        protocolGroup = root.group("protNFe");
    } else if (root.inNfeNamespace() && rootName == QLatin1String("NFe")) {
        nfeElement = root;
    } else {
        const QString outside =
            root.inNfeNamespace() ? QString()
                                  : QStringLiteral(" fora do namespace %1").arg(QLatin1String(kNfeNamespace));
        throw NfeError(QStringLiteral("O XML não é de uma NF-e (elemento raiz \"%1\"%2).")
                           .arg(rootName.left(60), outside)
                           .toStdString());
    }
    const NfeElement inf = nfeElement.group("infNFe");
    const NfeElement ide = inf.one("ide");
    if (!ide)
        throw NfeError("O XML não traz os dados da NF-e (infNFe/ide).");
    requireGroups(inf);

    NfeDocument nfe;
    const NfeElement protocol = protocolGroup.one("infProt");
    nfe.protocolo = {protocol.text("tpAmb"),    protocol.text("chNFe"), protocol.text("nProt"),
                     protocol.text("dhRecbto"), protocol.text("cStat"), protocol.text("xMotivo")};
    nfe.chave = checkedNfeKey(inf.attribute("Id"), nfe.protocolo.chave);
    readIdentification(ide, nfe);
    if (protocolGroup)
        requireAuthorizingProtocol(nfe.protocolo, nfe);
    if (nfe.numero.isEmpty())
        throw NfeError("O XML não traz o número da NF-e (ide/nNF).");
    requireKnownEmissionType(nfe.tipoEmissao);
    const NfeElement emitente = inf.one("emit");
    requireOneIssuerDocument(emitente);
    requireKeyMatchesFields(nfe.chave, keyFields(ide, emitente));
    // A normal emission is valid only once authorized, so without its
    // protocol the page would pass for an invoice that is not one. The test
    // environment's invoices print marked as having no fiscal value instead.
    if (nfe.emissaoNormal() && !nfe.semValorFiscal() && nfe.protocolo.numero.isEmpty())
        throw NfeError("A NF-e não traz o protocolo de autorização (protNFe/infProt/nProt).");
    // Printed on the page of an invoice issued in contingency.
    nfe.entradaContingencia = boundedText(ide, "dhCont", kMaxNfeContingencyTimeChars);
    nfe.justificativaContingencia = boundedText(ide, "xJust", kMaxNfeContingencyReasonChars);
    nfe.emitente = readParty(emitente, "enderEmit");
    nfe.destinatario = readParty(inf.one("dest"), "enderDest");
    const qsizetype items = inf.count("det");
    if (items == 0)
        throw NfeError("A NF-e não traz nenhum item (infNFe/det).");
    if (items > kMaxNfeItems)
        throw NfeError(QStringLiteral("A NF-e tem %1 itens; o limite de uma NF-e é %2.")
                           .arg(items)
                           .arg(kMaxNfeItems)
                           .toStdString());
    nfe.itens.reserve(static_cast<size_t>(items));
    inf.each("det", [&](const NfeElement& det) { nfe.itens.push_back(readItem(det)); });
    nfe.totais = readTotals(inf.one("total").one("ICMSTot"));
    if (!isDecimalNumber(nfe.totais.valorNota))
        throw NfeError(QStringLiteral("O valor total da NF-e (total/ICMSTot/vNF) não é um número: \"%1\".")
                           .arg(nfe.totais.valorNota.left(40))
                           .toStdString());
    if (const NfeElement transp = inf.one("transp")) {
        nfe.temTransporte = true;
        nfe.transporte = readTransport(transp);
    }
    if (const NfeElement cobr = inf.one("cobr")) {
        nfe.temCobranca = true;
        nfe.cobranca = readBilling(cobr);
    }
    const NfeElement adic = inf.one("infAdic");
    nfe.informacoesComplementares = boundedText(adic, "infCpl", kMaxNfeComplementaryChars);
    nfe.informacoesFisco = boundedText(adic, "infAdFisco", kMaxNfeFiscalInfoChars);
    return nfe;
}

NfeDocument readNfeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw NfeError(QStringLiteral("Não foi possível abrir o XML \"%1\": %2")
                           .arg(path, file.errorString())
                           .toStdString());
    refuseOversized(file.size());
    // Read one byte past the cap, so a file that grew meanwhile is still refused.
    return readNfe(file.read(kMaxNfeBytes + 1));
}

} // namespace zk::report
