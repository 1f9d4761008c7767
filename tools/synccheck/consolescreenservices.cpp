/*
 * Registers itself as the screen services when constructed and unregisters when destroyed. Each
 * message meant for the user becomes one flushed line on the error stream.
 */
#include "consolescreenservices.h"

namespace zk::synccheck {

ConsoleScreenServices::ConsoleScreenServices(QTextStream& err) : err_(err)
{
    setScreenServices(this);
}

ConsoleScreenServices::~ConsoleScreenServices()
{
    setScreenServices(nullptr);
}

// The position and duration arguments are ignored.
void ConsoleScreenServices::ExibirMensagemAviso(const QString& msg, const QString& tipo, const QString&, int)
{
    line(tipo + QStringLiteral(": ") + msg);
}

void ConsoleScreenServices::MostrarErro(const QString& msg)
{
    line(QStringLiteral("erro: ") + msg);
}

// "\r\n" becomes a space and simplified() collapses any remaining whitespace, so a multi-line
// question prints as one line. The answer is always false.
bool ConsoleScreenServices::Perguntar(const QString& texto, const QString& titulo, IconeMensagem)
{
    QString umaLinha = texto;
    umaLinha.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line(titulo + QStringLiteral(" (respondido Não): ") + umaLinha.simplified());
    return false;
}

void ConsoleScreenServices::line(const QString& text)
{
    // The lock keeps lines written from different threads from interleaving.
    std::lock_guard lock(mutex_);
    err_ << text << '\n';
    err_.flush();
}

} // namespace zk::synccheck
