#pragma once
// The sync fixture signed in, with company 10 open on the hub, fixed document
// filters installed, the error log captured and the print queue readable.
#include "sync/documentfilters.h"
#include "sync_fixture.h"

#include <QMutex>
#include <QVariantMap>
#include <map>

namespace zk::test {

// Filters as a test sets them.
struct FixedFilters : sync::IDocumentFilters
{
    QStringList tipos;
    std::map<QString, QString> origens;    // type word -> condition
    std::map<QString, QString> marcadores; // type word -> "[..]"
    QString tiposNotaFiscal;
    bool notaFiscal = false;
    bool romaneio = false;

    QStringList ParametrosTipoDocumentosVenda() const override { return tipos; }
    QString ParametrosSistemaIntegradoIdpk(const QString& t) const override { return lookup(origens, t); }
    QString ParametrosMarcadoresIdpk(const QString& t) const override { return lookup(marcadores, t); }
    QString ParametrosTipoNotaFiscal() const override { return tiposNotaFiscal; }
    bool NotaFiscalSelecionada() const override { return notaFiscal; }
    bool NotaFiscalPertenceRomaneio() const override { return romaneio; }

private:
    static QString lookup(const std::map<QString, QString>& m, const QString& key)
    {
        auto it = m.find(key);
        return it == m.end() ? QString() : it->second;
    }
};

class QueueFixture : public SyncFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Every queue row, by idpk, as column -> value (null columns hold an
    // invalid QVariant).
    std::vector<QVariantMap> queue();
    int count(const QString& table);
    // A queue row as the feeders would have made it, for deletion tests.
    void insertQueueRow(int origem, const QString& id, qint64 empresa, int impStatus,
                        const QString& docStatus, const QString& versao, const QVariant& impDataHora = {});
    // Labels of the error-log records made so far.
    QStringList loggedLabels() const;

    FixedFilters filters;

private:
    mutable QMutex logMutex_;
    QStringList logged_;
};

} // namespace zk::test
