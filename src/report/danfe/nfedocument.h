#pragma once
// The fields of an NF-e (the Brazilian electronic invoice) that its printed
// page, the DANFE, shows: identification, emitter, recipient, items, totals,
// carrier, instalments, additional data and the authorization protocol.
//
// Texts are kept as the XML writes them (numbers with "." decimals, dates in
// ISO form); the page formats them. A field the XML leaves out is empty, and
// an empty number reads as zero.
#include <QString>
#include <vector>

namespace zk::report {

struct NfeAddress
{
    QString logradouro; // xLgr
    QString numero;     // nro
    QString complemento;
    QString bairro;
    QString municipio; // xMun
    QString uf;
    QString cep;
    QString fone;
};

struct NfeParty
{
    QString cnpj;
    QString cpf;
    QString idEstrangeiro;
    QString nome;     // xNome
    QString fantasia; // xFant
    NfeAddress endereco;
    QString ie;
    QString iest;
    QString im;
    QString crt;
    QString email;
};

struct NfeItem
{
    QString codigo;    // cProd
    QString descricao; // xProd
    QString ncm;
    QString cfop;
    QString unidade;    // uCom
    QString quantidade; // qCom
    QString valorUnitario;
    QString valorTotal; // vProd
    QString desconto;   // vDesc
    QString origem;     // orig of the ICMS group
    QString cst;        // CST, or CSOSN under the simple regime
    QString baseIcms;
    QString aliquotaIcms;
    QString valorIcms;
    QString valorIpi;
    QString aliquotaIpi;
    QString informacoes; // infAdProd
};

struct NfeTotals
{
    QString baseIcms;
    QString valorIcms;
    QString baseIcmsSt;
    QString valorIcmsSt;
    QString valorProdutos;
    QString frete;
    QString seguro;
    QString desconto;
    QString impostoImportacao;
    QString valorIpi;
    QString outras;
    QString valorNota;
    QString tributos; // vTotTrib
};

struct NfeVolume
{
    QString quantidade; // qVol
    QString especie;
    QString marca;
    QString numeracao; // nVol
    QString pesoLiquido;
    QString pesoBruto;
};

struct NfeTransport
{
    QString modalidade; // modFrete
    QString cnpj;
    QString cpf;
    QString nome;
    QString ie;
    QString endereco;
    QString municipio;
    QString uf;
    QString placa;
    QString placaUf;
    QString rntc;
    std::vector<NfeVolume> volumes;
};

struct NfeInstalment
{
    QString numero;     // nDup
    QString vencimento; // dVenc
    QString valor;      // vDup
};

struct NfeBilling
{
    QString numero; // nFat
    QString valorOriginal;
    QString desconto;
    QString valorLiquido;
    std::vector<NfeInstalment> duplicatas;
};

struct NfeProtocol
{
    QString ambiente; // tpAmb: 1 production, 2 test
    QString chave;    // chNFe
    QString numero;   // nProt
    QString recebido; // dhRecbto
    QString status;   // cStat
    QString motivo;   // xMotivo
};

struct NfeDocument
{
    QString chave; // the 44 digits of the access key
    QString naturezaOperacao;
    QString modelo;
    QString serie;
    QString numero;
    QString emissao; // dhEmi (dEmi in older layouts)
    QString saidaEntrada;
    QString tipo; // tpNF: 0 entry, 1 exit
    QString tipoImpressao;
    QString tipoEmissao;               // tpEmis: 1 normal, the others contingencies
    QString entradaContingencia;       // dhCont
    QString justificativaContingencia; // xJust
    QString ambiente;                  // tpAmb: 1 production, 2 test
    NfeParty emitente;
    NfeParty destinatario;
    std::vector<NfeItem> itens;
    NfeTotals totais;
    NfeTransport transporte;
    bool temTransporte = false;
    NfeBilling cobranca;
    bool temCobranca = false;
    QString informacoesComplementares; // infCpl
    QString informacoesFisco;          // infAdFisco
    NfeProtocol protocolo;

    bool semValorFiscal() const { return ambiente == QLatin1String("2"); }
    // Layouts that predate the field are normal emissions.
    bool emissaoNormal() const { return tipoEmissao.isEmpty() || tipoEmissao == QLatin1String("1"); }
    // A production invoice issued in contingency and printed without its
    // authorization: its page must say so, as nothing else on it does.
    bool impressaEmContingencia() const
    {
        return !emissaoNormal() && !semValorFiscal() && protocolo.numero.isEmpty();
    }
};

} // namespace zk::report
