#pragma once
// Small text routines shared by the searches, the screens and the cloud
// clients: digits only, padding, accent removal, integer checks, document
// numbers, typed money values, the EAN-13 check digit and SQL text pieces.
#include <QString>
#include <stdexcept>

namespace zk {

// The characters 0 to 9 of text, in order.
QString SomenteNumeros(const QString& text);

// Pads text to length: side "E" puts fill in front, "D" appends it, "M"
// alternates (in front at odd positions, appended at even ones, counting from
// the text's length); any other side adds nothing. A longer text is cut to
// length. A fill of several characters is added whole at each step.
QString PreencherTexto(const QString& text, int length, const QString& side, const QString& fill);

// Replaces á à â ã ä é è ê ë í ì î ï ó ò ô õ ö ú ù û ü ç ñ and their
// capitals by the plain letter: the table PadraoGlobSemAcento uses too.
QString RemoverAcentos(const QString& text);

// The integer in decimal (the fallback is never needed for an integer).
QString InteiroParaTexto(qint64 value, const QString& fallback = QString());

// True for an optional sign followed by decimal digits within 64 bits.
bool EhInteiro(const QString& text);

// The text after the last "/" or ":", or the whole text when it has neither.
// The result is not a safe file name: pass it through Paths::safeChildPath.
QString NomeArquivoDaUrl(const QString& urlOrPath);

// The longest text a search takes, far above any name the shop stores and,
// as a pattern of PadraoGlobSemAcento (at most 23 bytes a character), below
// what SQLite takes as a LIKE or GLOB pattern (50,000 bytes).
inline constexpr qsizetype kMaximoTextoBusca = 1000;

// A search text refused for its length; what() is the message for the user.
class TextoBuscaLongo : public std::runtime_error
{
public:
    TextoBuscaLongo();
};

// The typed text of a search without the blanks around it. Throws
// TextoBuscaLongo when longer than kMaximoTextoBusca.
QString TextoDaBusca(const QString& digitado);

// texto without accents (RemoverAcentos), in lower case.
QString PadraoDaBusca(const QString& texto);

// The GLOB pattern that finds texto, accents and case ignored, inside a
// text column compared as lower(column): texto goes through PadraoDaBusca,
// and each plain letter of the accent table stands for itself and every
// accented letter the table turns into it, small and capital (SQLite's
// lower() changes only A to Z). "%" and "_" keep the meaning they have in
// LIKE (any run, any one character); "*", "?" and "[" are plain characters.
// The stored side needs no SQL of its own: nested REPLACE calls for every
// letter of the table are deeper than SQLite's parser takes.
QString PadraoGlobSemAcento(const QString& texto);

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
