#pragma once
// The open company: its record, this device's id at it, the program folders,
// and its settings loaded into the settings document. Opening a company also
// purges old print-queue rows, switches the document search on and opens the
// first screen its settings ask for.
#include "core/session/primeiratela.h"

#include <QDateTime>
#include <QString>
#include <mutex>

namespace zk {

class Database;
class IDeviceIdSource;
class IDocumentSearch;
class TParametros;

struct TDadosEmpresa
{
    QString EmpresaIdpk;
    QString RazaoSocial;
    QString Fantasia;
    QString Endereco;
    QString Numero;
    QString Bairro;
    QString Cidade;
    QString Uf;
    QString Complemento;
    QString Cep;
    QString Ibge;
    QString Telefone;
    QString Celular;
    QString Email;
    QString Cnpj;
    QString Ie;
    QString Im;
    QString Crt;
    qint32 PaisCodigo = 0;
    QString DispositivoIdpk;
};

struct TConfiguracoes
{
    QString CaminhoSistema; // the program folder, ending with "/"
    QString UrlCaminhoXml;  // CaminhoSistema + "XML"
};

class TConfiguracaoEmpresa
{
public:
    // db: the main connection; parametros: the shared settings document;
    // devices: this device's id per company (the synchronization hub).
    TConfiguracaoEmpresa(Database& db, TParametros& parametros, IDeviceIdSource& devices);

    // The automatic-printing module, once it exists (not owned; may be null).
    void setDocumentSearch(IDocumentSearch* search);

    TDadosEmpresa DadosEmpresa() const;
    TConfiguracoes Configuracoes() const;

    // Opens a company; does nothing (returns false) when it is already the
    // open one and atualizarDados is false. A company id that is not a whole
    // number raises std::invalid_argument; database errors propagate, and the
    // settings are then emptied rather than left from another company.
    bool PreencheDadosEmpresaAberta(const QString& empresaIdpk, bool atualizarDados);

    // Forgets which company is open, so that the next opening loads it
    // afresh (its rows may have changed underneath).
    void EsquecerEmpresaAberta();

    // Loads the settings of the open company (or of empresaIdpk) for this
    // device, creating the device's settings row from the company's template
    // row the first time. Without a device id or any settings row the
    // settings are emptied, never kept from another company. With no company
    // open the first form empties them quietly; a company id that is not one
    // or a device without an id is logged as an error.
    void PreencherParametros();
    void PreencherParametros(const QString& empresaIdpk);

    // A company's last synchronization as its config row records it; invalid
    // when never (no row, no time, or a key that is not one). Read with a
    // statement of its own: the data module's shared config query belongs to
    // whoever set its text last, on whichever thread.
    QDateTime UltimaSincronizacao(const QString& empresaIdpk) const;

    // The first screen chosen from the settings loaded now.
    PrimeiraTela primeiraTela() const;

private:
    Database& db_;
    TParametros& parametros_;
    IDeviceIdSource& devices_;
    IDocumentSearch* search_ = nullptr;
    // Held while a company opens; readers only take publicadoMutex_, which
    // is never held while calling out (the error log reads the company from
    // any thread, also while a company is opening and logging).
    std::recursive_mutex mutex_;
    mutable std::mutex publicadoMutex_;
    TDadosEmpresa dados_;
    TConfiguracoes configuracoes_;
};

} // namespace zk
