#include "report/danfe/nfereader.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

namespace zk::report {
namespace {

using pugi::xml_node;

const char* localName(xml_node n)
{
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

xml_node child(xml_node parent, const char* name)
{
    for (xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && std::strcmp(localName(c), name) == 0)
            return c;
    }
    return {};
}

template <typename Visit> void eachChild(xml_node parent, const char* name, Visit visit)
{
    for (xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && std::strcmp(localName(c), name) == 0)
            visit(c);
    }
}

xml_node firstElement(xml_node parent)
{
    for (xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element)
            return c;
    }
    return {};
}

QString text(xml_node parent, const char* name)
{
    return QString::fromUtf8(child(parent, name).child_value()).trimmed();
}

NfeAddress readAddress(xml_node n)
{
    NfeAddress a;
    a.logradouro = text(n, "xLgr");
    a.numero = text(n, "nro");
    a.complemento = text(n, "xCpl");
    a.bairro = text(n, "xBairro");
    a.municipio = text(n, "xMun");
    a.uf = text(n, "UF");
    a.cep = text(n, "CEP");
    a.fone = text(n, "fone");
    return a;
}

NfeParty readParty(xml_node n, const char* addressName)
{
    NfeParty p;
    p.cnpj = text(n, "CNPJ");
    p.cpf = text(n, "CPF");
    p.idEstrangeiro = text(n, "idEstrangeiro");
    p.nome = text(n, "xNome");
    p.fantasia = text(n, "xFant");
    p.endereco = readAddress(child(n, addressName));
    p.ie = text(n, "IE");
    p.iest = text(n, "IEST");
    p.im = text(n, "IM");
    p.crt = text(n, "CRT");
    p.email = text(n, "email");
    return p;
}

NfeItem readItem(xml_node det)
{
    NfeItem item;
    const xml_node prod = child(det, "prod");
    item.codigo = text(prod, "cProd");
    item.descricao = text(prod, "xProd");
    item.ncm = text(prod, "NCM");
    item.cfop = text(prod, "CFOP");
    item.unidade = text(prod, "uCom");
    item.quantidade = text(prod, "qCom");
    item.valorUnitario = text(prod, "vUnCom");
    item.valorTotal = text(prod, "vProd");
    item.desconto = text(prod, "vDesc");
    const xml_node imposto = child(det, "imposto");
    // The ICMS group is one element named after the tax situation (ICMS00,
    // ICMSSN102...); its fields are the same in all of them.
    const xml_node icms = firstElement(child(imposto, "ICMS"));
    item.origem = text(icms, "orig");
    item.cst = text(icms, "CST");
    if (item.cst.isEmpty())
        item.cst = text(icms, "CSOSN");
    item.baseIcms = text(icms, "vBC");
    item.aliquotaIcms = text(icms, "pICMS");
    item.valorIcms = text(icms, "vICMS");
    const xml_node ipi = child(child(imposto, "IPI"), "IPITrib");
    item.valorIpi = text(ipi, "vIPI");
    item.aliquotaIpi = text(ipi, "pIPI");
    item.informacoes = text(det, "infAdProd");
    return item;
}

NfeTotals readTotals(xml_node tot)
{
    NfeTotals t;
    t.baseIcms = text(tot, "vBC");
    t.valorIcms = text(tot, "vICMS");
    t.baseIcmsSt = text(tot, "vBCST");
    t.valorIcmsSt = text(tot, "vST");
    t.valorProdutos = text(tot, "vProd");
    t.frete = text(tot, "vFrete");
    t.seguro = text(tot, "vSeg");
    t.desconto = text(tot, "vDesc");
    t.impostoImportacao = text(tot, "vII");
    t.valorIpi = text(tot, "vIPI");
    t.outras = text(tot, "vOutro");
    t.valorNota = text(tot, "vNF");
    t.tributos = text(tot, "vTotTrib");
    return t;
}

NfeTransport readTransport(xml_node transp)
{
    NfeTransport t;
    t.modalidade = text(transp, "modFrete");
    const xml_node carrier = child(transp, "transporta");
    t.cnpj = text(carrier, "CNPJ");
    t.cpf = text(carrier, "CPF");
    t.nome = text(carrier, "xNome");
    t.ie = text(carrier, "IE");
    t.endereco = text(carrier, "xEnder");
    t.municipio = text(carrier, "xMun");
    t.uf = text(carrier, "UF");
    const xml_node vehicle = child(transp, "veicTransp");
    t.placa = text(vehicle, "placa");
    t.placaUf = text(vehicle, "UF");
    t.rntc = text(vehicle, "RNTC");
    eachChild(transp, "vol", [&](xml_node vol) {
        t.volumes.push_back({text(vol, "qVol"), text(vol, "esp"), text(vol, "marca"), text(vol, "nVol"),
                             text(vol, "pesoL"), text(vol, "pesoB")});
    });
    return t;
}

NfeBilling readBilling(xml_node cobr)
{
    NfeBilling b;
    const xml_node fat = child(cobr, "fat");
    b.numero = text(fat, "nFat");
    b.valorOriginal = text(fat, "vOrig");
    b.desconto = text(fat, "vDesc");
    b.valorLiquido = text(fat, "vLiq");
    eachChild(cobr, "dup", [&](xml_node dup) {
        b.duplicatas.push_back({text(dup, "nDup"), text(dup, "dVenc"), text(dup, "vDup")});
    });
    return b;
}

void readIdentification(xml_node ide, NfeDocument& nfe)
{
    nfe.naturezaOperacao = text(ide, "natOp");
    nfe.modelo = text(ide, "mod");
    nfe.serie = text(ide, "serie");
    nfe.numero = text(ide, "nNF");
    nfe.emissao = text(ide, "dhEmi");
    if (nfe.emissao.isEmpty())
        nfe.emissao = text(ide, "dEmi");
    nfe.saidaEntrada = text(ide, "dhSaiEnt");
    if (nfe.saidaEntrada.isEmpty() && !text(ide, "dSaiEnt").isEmpty())
        nfe.saidaEntrada = (text(ide, "dSaiEnt") + QLatin1Char('T') + text(ide, "hSaiEnt"));
    nfe.tipo = text(ide, "tpNF");
    nfe.tipoImpressao = text(ide, "tpImp");
    nfe.tipoEmissao = text(ide, "tpEmis");
    nfe.ambiente = text(ide, "tpAmb");
}

QString checkedKey(const QString& id, const QString& fromProtocol)
{
    QString key = id.startsWith(QLatin1String("NFe")) ? id.mid(3) : id;
    if (key.isEmpty())
        key = fromProtocol;
    const bool digits =
        std::all_of(key.begin(), key.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    if (key.size() != 44 || !digits)
        throw NfeError(QStringLiteral("Chave de acesso inválida (%1 caracteres; são 44 dígitos): %2")
                           .arg(key.size())
                           .arg(key.left(60))
                           .toStdString());
    if (nfeKeyCheckDigit(key.left(43)) != key.at(43).digitValue())
        throw NfeError(
            QStringLiteral("Chave de acesso com dígito verificador errado: %1").arg(key).toStdString());
    return key;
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
QString boundedText(xml_node parent, const char* name, qsizetype maxChars)
{
    const QString value = text(parent, name);
    const qsizetype chars = characterCount(value);
    if (chars > maxChars)
        throw NfeError(QStringLiteral("O campo %1 da NF-e tem %2 caracteres; o limite é %3.")
                           .arg(QLatin1String(name))
                           .arg(chars)
                           .arg(maxChars)
                           .toStdString());
    return value;
}

qsizetype countChildren(xml_node parent, const char* name)
{
    qsizetype count = 0;
    eachChild(parent, name, [&](xml_node) { ++count; });
    return count;
}

// The groups every DANFE shows; without them the page would print blank
// boxes and pass for a finished invoice.
void requireGroups(xml_node inf)
{
    const xml_node ide = child(inf, "ide");
    const bool consumerInvoice = text(ide, "mod") == QLatin1String("65");
    struct Group
    {
        xml_node node;
        const char* path;
        bool required;
    };
    const Group groups[] = {
        {child(inf, "emit"), "emit", true},
        // The consumer invoice (model 65) may leave out its buyer.
        {child(inf, "dest"), "dest", !consumerInvoice},
        {child(child(inf, "total"), "ICMSTot"), "total/ICMSTot", true},
    };
    for (const Group& g : groups) {
        if (g.required && !g.node)
            throw NfeError(QStringLiteral("O XML não traz o grupo obrigatório da NF-e infNFe/%1.")
                               .arg(QLatin1String(g.path))
                               .toStdString());
    }
}

// An element the layout allows once, written twice, would be read as its
// first copy while a reader of the file could take the other: a status 100
// followed by a 302 is not an authorized invoice.
void requireAtMostOne(xml_node parent, const char* name, const char* path)
{
    const qsizetype count = countChildren(parent, name);
    if (count > 1)
        throw NfeError(
            QStringLiteral("O XML traz %1 elementos %2, onde a NF-e tem um só; não se sabe qual vale.")
                .arg(count)
                .arg(QLatin1String(path))
                .toStdString());
}

// The invoice's environment, the protocol and each field of it the page
// relies on appear once at most; proc is the nfeProc element, or none for a
// bare NFe.
void requireSingleProtocol(xml_node proc, xml_node ide)
{
    requireAtMostOne(ide, "tpAmb", "infNFe/ide/tpAmb");
    requireAtMostOne(proc, "protNFe", "nfeProc/protNFe");
    const xml_node group = child(proc, "protNFe");
    requireAtMostOne(group, "infProt", "protNFe/infProt");
    const xml_node protocol = child(group, "infProt");
    struct Field
    {
        const char* name;
        const char* path;
    };
    const Field fields[] = {
        {"tpAmb", "protNFe/infProt/tpAmb"}, {"chNFe", "protNFe/infProt/chNFe"},
        {"nProt", "protNFe/infProt/nProt"}, {"dhRecbto", "protNFe/infProt/dhRecbto"},
        {"cStat", "protNFe/infProt/cStat"}, {"xMotivo", "protNFe/infProt/xMotivo"},
    };
    for (const Field& f : fields)
        requireAtMostOne(protocol, f.name, f.path);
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

int nfeKeyCheckDigit(const QString& first43)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = first43.size() - 1; i >= 0; --i) {
        sum += first43.at(i).digitValue() * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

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
    for (xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype)
            throw NfeError("O XML da nota fiscal traz uma declaração de tipo (DOCTYPE), que não é aceita.");
    }
    const xml_node root = doc.document_element();
    const QString rootName = QString::fromUtf8(localName(root));
    xml_node nfeNode;
    xml_node proc;
    xml_node protocolGroup;
    xml_node protocol;
    if (rootName == QLatin1String("nfeProc")) {
        proc = root;
        nfeNode = child(root, "NFe");
        protocolGroup = child(root, "protNFe");
        protocol = child(protocolGroup, "infProt");
    } else if (rootName == QLatin1String("NFe")) {
        nfeNode = root;
    } else {
        throw NfeError(
            QStringLiteral("O XML não é de uma NF-e (elemento raiz \"%1\").").arg(rootName).toStdString());
    }
    const xml_node inf = child(nfeNode, "infNFe");
    if (!inf || !child(inf, "ide"))
        throw NfeError("O XML não traz os dados da NF-e (infNFe/ide).");
    requireGroups(inf);

    const xml_node ide = child(inf, "ide");
    requireSingleProtocol(proc, ide);

    NfeDocument nfe;
    nfe.protocolo = {text(protocol, "tpAmb"),    text(protocol, "chNFe"), text(protocol, "nProt"),
                     text(protocol, "dhRecbto"), text(protocol, "cStat"), text(protocol, "xMotivo")};
    const QString id = QString::fromUtf8(inf.attribute("Id").value()).trimmed();
    nfe.chave = checkedKey(id, nfe.protocolo.chave);
    readIdentification(ide, nfe);
    if (protocolGroup)
        requireAuthorizingProtocol(nfe.protocolo, nfe);
    if (nfe.numero.isEmpty())
        throw NfeError("O XML não traz o número da NF-e (ide/nNF).");
    requireKnownEmissionType(nfe.tipoEmissao);
    // A normal emission is valid only once authorized, so without its
    // protocol the page would pass for an invoice that is not one. The test
    // environment's invoices print marked as having no fiscal value instead.
    if (nfe.emissaoNormal() && !nfe.semValorFiscal() && nfe.protocolo.numero.isEmpty())
        throw NfeError("A NF-e não traz o protocolo de autorização (protNFe/infProt/nProt).");
    // Printed on the page of an invoice issued in contingency.
    nfe.entradaContingencia = boundedText(ide, "dhCont", kMaxNfeContingencyTimeChars);
    nfe.justificativaContingencia = boundedText(ide, "xJust", kMaxNfeContingencyReasonChars);
    nfe.emitente = readParty(child(inf, "emit"), "enderEmit");
    nfe.destinatario = readParty(child(inf, "dest"), "enderDest");
    const qsizetype items = countChildren(inf, "det");
    if (items == 0)
        throw NfeError("A NF-e não traz nenhum item (infNFe/det).");
    if (items > kMaxNfeItems)
        throw NfeError(QStringLiteral("A NF-e tem %1 itens; o limite de uma NF-e é %2.")
                           .arg(items)
                           .arg(kMaxNfeItems)
                           .toStdString());
    nfe.itens.reserve(static_cast<size_t>(items));
    eachChild(inf, "det", [&](xml_node det) { nfe.itens.push_back(readItem(det)); });
    nfe.totais = readTotals(child(child(inf, "total"), "ICMSTot"));
    if (!isDecimalNumber(nfe.totais.valorNota))
        throw NfeError(QStringLiteral("O valor total da NF-e (total/ICMSTot/vNF) não é um número: \"%1\".")
                           .arg(nfe.totais.valorNota.left(40))
                           .toStdString());
    if (const xml_node transp = child(inf, "transp")) {
        nfe.temTransporte = true;
        nfe.transporte = readTransport(transp);
    }
    if (const xml_node cobr = child(inf, "cobr")) {
        nfe.temCobranca = true;
        nfe.cobranca = readBilling(cobr);
    }
    const xml_node adic = child(inf, "infAdic");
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
