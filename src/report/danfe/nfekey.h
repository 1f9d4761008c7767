#pragma once
// The NF-e access key and the invoice fields it repeats.
//
// The key is 44 digits: cUF (2), the year and month of emission as AAMM (4),
// the issuer's CNPJ, or its CPF left-padded with zeros (14), the model (2),
// the série (3), the number (9), the emission type tpEmis (1), the numeric
// code cNF (8) and the check digit cDV (1), modulo 11 over the first 43 with
// weights 2 to 9 from the right, a remainder of 0 or 1 giving 0. The invoice
// of 10/05/2024, issuer 12.345.678/0001-99, model 55, série 1, number 1,
// tpEmis 1, cNF 00000001 has the key
// "35 2405 12345678000199 55 001 000000001 1 00000001 0".
//
// The page prints the key and the fields side by side; a key that names
// another invoice than the fields do would print as this one. Each field is
// compared as the key writes it: its digits left-padded with zeros to their
// width (série "1" is "001"); a field with anything but digits, or longer
// than its width, agrees with no key. An emission type left out (layouts that
// predate it are normal emissions) agrees with a key that says 1.
#include <QString>

namespace zk::report {

// One field as the XML writes it, with the path that names it.
struct NfeKeyField
{
    QString path;
    QString value;
};

struct NfeKeyFields
{
    NfeKeyField uf;          // ide/cUF
    NfeKeyField emissao;     // ide/dhEmi (ide/dEmi in older layouts): "2024-05-10..."
    NfeKeyField emitente;    // emit/CNPJ, or emit/CPF
    NfeKeyField modelo;      // ide/mod
    NfeKeyField serie;       // ide/serie
    NfeKeyField numero;      // ide/nNF
    NfeKeyField tipoEmissao; // ide/tpEmis
    NfeKeyField codigo;      // ide/cNF
    NfeKeyField digito;      // ide/cDV
};

// The 44 digits of the key from infNFe's Id ("NFe" and the digits) or, when
// the Id is blank, from the protocol's chNFe, with a right check digit.
// Throws NfeError saying what is wrong with it.
QString checkedNfeKey(const QString& id, const QString& fromProtocol);

// Throws NfeError naming the first field whose digits the key does not carry.
void requireKeyMatchesFields(const QString& key, const NfeKeyFields& fields);

// The check digit of the first 43 digits of an access key.
int nfeKeyCheckDigit(const QString& first43);

} // namespace zk::report
