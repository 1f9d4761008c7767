/*
 * Checks the device token and the identity helpers. obterTokenDispositivoEm reads a token file
 * under the given root, stripping line breaks and uppercasing the text. Only when that file is
 * missing or blank does it ask the hardware callback, falling back to a 64-digit uppercase hex
 * token when the callback gives nothing, and it writes the result once. The fixture points the
 * root at a temporary directory.
 */
#include "core/base/device.h"
#include "core/base/textfile.h"
#include "support/temp_data_root.h"

#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class DeviceTokenTest : public zk::test::TempDataRoot
{
protected:
    QString tokenFile() { return path("deviceToken.txt"); }
    QByteArray fileBytes()
    {
        QFile f(tokenFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(DeviceTokenTest, FirstCallWritesTheHardwareIdSecondReadsItBack)
{
    int calls = 0;
    auto hw = [&] {
        ++calls;
        // The surrounding space and line break must be trimmed before the token is returned and
        // written.
        return QStringLiteral(" AA-BB-CC-DD-EE-FF\n");
    };
    EXPECT_EQ(zk::obterTokenDispositivoEm(root(), hw), "AA-BB-CC-DD-EE-FF");
    EXPECT_EQ(fileBytes(), "AA-BB-CC-DD-EE-FF"); // one line, no line break, no BOM
    // A different hardware id on the second call is ignored because the stored file wins, and
    // calls stays at 1.
    EXPECT_EQ(zk::obterTokenDispositivoEm(root(), [] { return QStringLiteral("11-22-33-44-55-66"); }),
              "AA-BB-CC-DD-EE-FF");
    EXPECT_EQ(calls, 1);
}

TEST_F(DeviceTokenTest, ExistingFileIsReadCleanedAndNeverRewritten)
{
    const struct
    {
        QByteArray content;
        const char* token;
    } cases[] = {
        {"abc\r\n", "ABC"},
        {"\xEF\xBB\xBF"
         "1a2b-3c4d",
         "1A2B-3C4D"},
        {"x\r\ny", "XY"},
    };
    // Line breaks anywhere are removed ("x\r\ny" gives "XY"), a UTF-8 BOM is dropped and letters
    // are uppercased, while the file keeps its original bytes.
    for (const auto& c : cases) {
        QFile f(tokenFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        EXPECT_EQ(zk::obterTokenDispositivoEm(root(), [] { return QStringLiteral("NEW"); }), c.token);
        EXPECT_EQ(fileBytes(), c.content);
    }
}

TEST_F(DeviceTokenTest, NoHardwareIdGivesAShaTokenAndABlankFileIsReplaced)
{
    // Two spaces count as blank, so the file is replaced as if it were absent.
    zk::GravarArquivoTexto(tokenFile(), "  ");
    const QString token = zk::obterTokenDispositivoEm(root(), [] { return QString(); });
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{64}$").match(token).hasMatch()) << token.toStdString();
    EXPECT_EQ(QString::fromUtf8(fileBytes()), token);
}

TEST_F(DeviceTokenTest, ConcurrentFirstCallsAgreeOnOneToken)
{
    std::vector<QString> results(8);
    std::vector<std::thread> threads;
    // Eight threads race on an empty directory; whichever writes first, all must return the single
    // token left in the file.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(
            [&, i] { results[i] = zk::obterTokenDispositivoEm(root(), [] { return QString(); }); });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, results[0]);
    EXPECT_EQ(QString::fromUtf8(fileBytes()), results[0]);
}

TEST_F(DeviceTokenTest, RealSourcesGiveAWellFormedToken)
{
    const QString token = zk::ObterTokenDispositivo();
    EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2}(-[0-9A-F]{2})+|[0-9A-F]{4}-[0-9A-F]{4}|[0-9A-F]{64})$")
                    .match(token)
                    .hasMatch())
        << token.toStdString();
    EXPECT_EQ(zk::ObterTokenDispositivo(), token);
}

TEST(DeviceTest, IdentifierFormats)
{
    EXPECT_EQ(zk::formatarEnderecoHardware(QByteArray("\xaa\xbb\x0c\xdd\xee\xff", 6)), "AA-BB-0C-DD-EE-FF");
    EXPECT_EQ(zk::formatarEnderecoHardware(QByteArray()), "");
    EXPECT_EQ(zk::formatarSerialVolume(0x1A2B3C4D), "1A2B-3C4D");
    // The serial is written as eight zero-padded hex digits split 4-4, so 0xBEEF gives 0000-BEEF;
    // zero yields empty text.
    EXPECT_EQ(zk::formatarSerialVolume(0xBEEF), "0000-BEEF");
    EXPECT_EQ(zk::formatarSerialVolume(0), ""); // no serial: not a shared token
}

TEST(DeviceTest, VersionsAndSystemTexts)
{
    const struct
    {
        const char* version;
        int expected;
    } cases[] = {
        {"1.0.12.4", 10124}, {"10.20.300.4000", -1}, {"1.0.0.0", 1000}, {"", -1}, {"2.1.0.99", 21099}};
    for (const auto& c : cases)
        EXPECT_EQ(zk::versaoParaInteiro(c.version), c.expected) << c.version;
    EXPECT_EQ(zk::ObterVersaoAplicativo(), zk::versaoParaInteiro(zk::versaoAplicativoTexto()));
    EXPECT_GT(zk::ObterVersaoAplicativo(), 0);
    EXPECT_EQ(zk::ObterSistemaOperacional(), "LINUX");
    EXPECT_TRUE(QRegularExpression("^\\d+$").match(zk::ObterVersaoSistemaOperacional()).hasMatch());
    EXPECT_EQ(zk::ObterModeloDispositivo(), "");
    EXPECT_FALSE(zk::ObterNomeDispositivo().trimmed().isEmpty());
    // COMPUTERNAME, when set, becomes the device name; it is removed afterwards so later tests see
    // the default name.
    qputenv("COMPUTERNAME", "CAIXA-01");
    EXPECT_EQ(zk::ObterNomeDispositivo(), "CAIXA-01");
    qunsetenv("COMPUTERNAME");
}

} // namespace
