#pragma once
// An invoice of company 10 (origin 2, key 1) whose XML and charges are
// served by the fake service on loopback, printed on "ZK_PDF" of the private
// print system (impressora_fixture.h) with its charges asked for by the
// setting.
#include "fake_cloud.h"
#include "impressora_fixture.h"

#include <QString>
#include <QStringList>
#include <string>

namespace zk::test {

class FaturaImpressoraTest : public ImpressoraDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A file of the fake service's samples.
    static std::string amostra(const char* nome);
    // The fake service's address of a file it serves.
    QString url(const char* arquivo) const;
    // Sales print too, through their model, on the invoice's printer.
    void imprimirVendasTambem();
    // A queue row of the invoice whose XML is at xml.
    qint64 addNota(const QString& numero, const QString& origemId, const QString& xml);
    void addBoleto(int idpk, const QString& origemId, const QString& link);
    void addPix(int idpk, const QString& origemId, const QString& link);
    // The texts of the toasts shown so far.
    QStringList avisos() const;

    fake::FakeCloud cloud;
};

} // namespace zk::test
