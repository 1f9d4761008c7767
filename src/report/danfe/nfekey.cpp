/*
 * Rebuilds the access key's digits from the invoice fields and checks them against the key.
 * checkedNfeKey proves the key's length, digits and check digit; requireKeyMatchesFields then
 * renders each field of kNfeKeyParts as the key writes it and compares it with its slice of the
 * key, which relies on a key already checked.
 */
#include "report/danfe/nfekey.h"

#include "report/danfe/nfereader.h"

#include <algorithm>

namespace zk::report {
namespace {

bool asciiDigits(QStringView text)
{
    // Empty text passes, so keyDigits tests isEmpty itself.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The field as the key writes it; empty when no key can carry it.
QString keyDigits(const QString& value, qsizetype width)
{
    // An empty result never equals a slice of a checked key, so a missing or malformed field fails
    // the match.
    if (value.isEmpty() || value.size() > width || !asciiDigits(value))
        return {};
    return value.rightJustified(width, QLatin1Char('0'));
}

// "2024-05-10T09:15:00-03:00" (or "2024-05-10") is "2405".
QString yearAndMonth(const QString& date)
{
    // Only the shape is checked, not that the month lies in 1 to 12.
    const bool shaped = date.size() >= 7 && asciiDigits(QStringView(date).left(4)) &&
                        date.at(4) == QLatin1Char('-') && asciiDigits(QStringView(date).mid(5, 2));
    return shaped ? date.mid(2, 2) + date.mid(5, 2) : QString();
}

struct KeyPart
{
    NfeKeyField NfeKeyFields::*field;
    qsizetype offset;
    qsizetype width;
};

// In the order the key holds them.
constexpr KeyPart kNfeKeyParts[] = {
    {&NfeKeyFields::uf, 0, 2},           {&NfeKeyFields::emissao, 2, 4}, {&NfeKeyFields::emitente, 6, 14},
    {&NfeKeyFields::modelo, 20, 2},      {&NfeKeyFields::serie, 22, 3},  {&NfeKeyFields::numero, 25, 9},
    {&NfeKeyFields::tipoEmissao, 34, 1}, {&NfeKeyFields::codigo, 35, 8}, {&NfeKeyFields::digito, 43, 1},
};

QString asTheKeyWritesIt(const NfeKeyFields& fields, const KeyPart& part)
{
    const QString& value = (fields.*part.field).value;
    if (part.field == &NfeKeyFields::emissao)
        return yearAndMonth(value);
    if (part.field == &NfeKeyFields::tipoEmissao && value.isEmpty())
        return QStringLiteral("1");
    return keyDigits(value, part.width);
}

} // namespace

int nfeKeyCheckDigit(const QString& first43)
{
    int sum = 0;
    int weight = 2;
    // From the rightmost digit leftward the weights run 2 to 9 and restart at 2; a sum of 103
    // leaves 4 and gives 7, and a sum of 100 leaves 1 and gives 0.
    for (qsizetype i = first43.size() - 1; i >= 0; --i) {
        // digitValue is -1 for a non-digit, so checkedNfeKey tests the digits first.
        sum += first43.at(i).digitValue() * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

QString checkedNfeKey(const QString& id, const QString& fromProtocol)
{
    // An Id of just "NFe" leaves nothing and falls back to chNFe, like a blank Id.
    QString key = id.startsWith(QLatin1String("NFe")) ? id.mid(3) : id;
    if (key.isEmpty())
        key = fromProtocol;
    // Tested first so that key.at(43) below is in range.
    if (key.size() != 44 || !asciiDigits(key))
        throw NfeError(QStringLiteral("Chave de acesso inválida (%1 caracteres; são 44 dígitos): %2")
                           .arg(key.size())
                           .arg(key.left(60))
                           .toStdString());
    if (nfeKeyCheckDigit(key.left(43)) != key.at(43).digitValue())
        throw NfeError(
            QStringLiteral("Chave de acesso com dígito verificador errado: %1").arg(key).toStdString());
    return key;
}

void requireKeyMatchesFields(const QString& key, const NfeKeyFields& fields)
{
    for (const KeyPart& part : kNfeKeyParts) {
        const QString inKey = key.mid(part.offset, part.width);
        if (asTheKeyWritesIt(fields, part) == inKey)
            continue;
        const NfeKeyField& field = fields.*part.field;
        throw NfeError(QStringLiteral("A chave de acesso %1 não confere com o campo %2 da NF-e: a chave traz "
                                      "%3 e o campo, \"%4\".")
                           .arg(key, field.path, inKey, field.value.left(40))
                           .toStdString());
    }
}

} // namespace zk::report
