#pragma once
// Small text routines shared by the searches, the screens and the cloud
// clients: digits only, padding, accent removal, integer checks, document
// numbers, typed money values, the EAN-13 check digit and SQL text pieces.
#include <QString>

namespace zk {

// The characters 0 to 9 of text, in order.
QString SomenteNumeros(const QString& text);

// Pads text to length: side "E" puts fill in front, "D" appends it, "M"
// alternates (in front at odd positions, appended at even ones, counting from
// the text's length); any other side adds nothing. A longer text is cut to
// length. A fill of several characters is added whole at each step.
QString PreencherTexto(const QString& text, int length, const QString& side, const QString& fill);

// Replaces á à â ã ä é è ê ë í ì î ï ó ò ô õ ö ç and their capitals by the
// plain letter. Accented u and ñ stay as they are.
QString RemoverAcentos(const QString& text);

// The integer in decimal (the fallback is never needed for an integer).
QString InteiroParaTexto(qint64 value, const QString& fallback = QString());

// True for an optional sign followed by decimal digits within 64 bits.
bool EhInteiro(const QString& text);

// The text after the last "/" or ":", or the whole text when it has neither.
// The result is not a safe file name: pass it through Paths::safeChildPath.
QString NomeArquivoDaUrl(const QString& urlOrPath);

// An SQL expression that removes the common Portuguese accents from the text
// column expr (22 nested REPLACE calls). expr and alias are SQL and must be
// constants of the caller, never typed text. Empty expr gives empty text.
QString ExpressaoSemAcento(const QString& expr, const QString& alias = QString());

// 11 digits as 000.000.000-00, 14 digits as 00.000.000/0000-00; anything else
// (and a blank text) gives the empty text.
QString FormatarCpfCnpj(const QString& text);

// A money text typed the Brazilian way ("1.234,56") as a number: "." and
// white space are removed and "," is the decimal separator. 0 when it does not
// convert.
double TextoParaValor(const QString& text);

// The check digit of the first 12 digits of code. Throws std::invalid_argument
// when code is shorter than 12 or holds a non-digit among them.
QString DigitoVerificadorEan13(const QString& code);

bool EhPar(qint64 value);

// text as an SQL text literal: in apostrophes, inner apostrophes doubled.
// Values should be bound as parameters; this is for the few statements that
// are built as text from trusted pieces.
QString TextoSql(const QString& text);

} // namespace zk
