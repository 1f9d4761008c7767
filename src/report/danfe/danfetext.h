#pragma once
// How the invoice page writes the NF-e's values: numbers in the Brazilian
// form with their decimals ("1234.5" -> "1.234,50"), the access key in groups
// of four, CNPJ, CPF and CEP with their masks, the invoice number in groups of
// three ("1" -> "000.000.001"), dates "DD/MM/YYYY" and times "HH:MM:SS" as the
// XML writes them (its UTC offset is the emitter's own clock, kept as is).
#include <QString>

namespace zk::report::danfe {

// An empty value stays empty; a value that is not a number, or one no box can
// show (NaN, infinity, 1e15 and above), is shown as given.
QString number(const QString& xmlValue, int decimals = 2);
QString groupedKey(const QString& key);
// 14 digits as a CNPJ, 11 as a CPF; anything else as given.
QString cnpjCpf(const QString& digits);
QString cep(const QString& digits);
QString invoiceNumber(const QString& nNF);
QString date(const QString& isoDateTime);
QString time(const QString& isoDateTime);
// "0 - Emitente", "1 - Destinatário"... for modFrete.
QString freightMode(const QString& modFrete);

} // namespace zk::report::danfe
