/*
 * Tests for reading and writing text files and for Base64 encoding, each run inside a temporary
 * data root. Reads must tell the encoding from the bytes, and writes produce UTF-8 without a BOM.
 * Base64 output is split into lines of at most 76 characters joined by CRLF.
 */
#include "core/base/base64.h"
#include "core/base/textfile.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class TextFileTest : public zk::test::TempDataRoot
{
protected:
    // Writes the bytes under the given name in the temporary root and returns the full path. It
    // uses EXPECT rather than ASSERT because the helper returns a value.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString p = path(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
};

TEST_F(TextFileTest, ReadsEveryEncodingWeMeet)
{
    const QString expected = QString::fromUtf8("Ação ç €");
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf8", expected.toUtf8(), expected},
        {"utf8-bom", "\xEF\xBB\xBF" + expected.toUtf8(), expected},
        {"utf16le",
         QByteArray("\xFF\xFE", 2) +
             QByteArray(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2),
         expected},
        {"utf16be", QByteArray("\xFE\xFF", 2) + QByteArray("\x00\x41\x00\xE7", 4), QString::fromUtf8("Aç")},
        {"cp1252", QByteArray("A\xE7\xE3o \x80"), expected.left(4) + " " + QChar(0x20AC)},
        {"lone", QByteArray("\xE7"), QString::fromUtf8("ç")},
        {"empty", QByteArray(), QString()},
    };
    // The rows cover UTF-8 with and without a BOM, UTF-16 after either byte-order mark, and bytes
    // that are not valid UTF-8, which are read as Windows-1252 (0x80 becomes the euro sign). An
    // empty file gives a null string.
    for (const auto& c : cases)
        EXPECT_EQ(zk::LerArquivoTexto(write(c.name, c.bytes)), c.text) << c.name;
    // A missing file reads as empty text rather than an error, unlike the folder and
    // unreadable-file cases below.
    EXPECT_EQ(zk::LerArquivoTexto(path("missing.txt")), "");
}

TEST_F(TextFileTest, PathThatCannotBeReadAsAFileThrows)
{
    // A folder under the name exists but holds no text: an error, not "".
    // Unlike file permissions this holds for every user, root included.
    ASSERT_TRUE(QDir().mkpath(path("pasta.txt")));
    EXPECT_THROW(zk::LerArquivoTexto(path("pasta.txt")), std::runtime_error);
}

TEST_F(TextFileTest, UnreadableFileThrows)
{
    const QString p = write("locked.txt", "x");
    QFile::setPermissions(p, QFileDevice::WriteOwner);
    // Skipped when the process can still open the file after its read right is taken away.
    if (QFile(p).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_THROW(zk::LerArquivoTexto(p), std::runtime_error);
}

TEST_F(TextFileTest, WritesUtf8WithoutBomIntoNewFolders)
{
    const QString p = path("a/b/c.txt");
    zk::GravarArquivoTexto(p, QString::fromUtf8("olá"));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ol\xC3\xA1"));
    f.close();
    zk::GravarArquivoTexto(p, "x");
    EXPECT_EQ(zk::LerArquivoTexto(p), "x");
    // Writing below a path that is a file throws std::runtime_error.
    EXPECT_THROW(zk::GravarArquivoTexto(path("a/b/c.txt/inside"), "y"), std::runtime_error);
}

TEST_F(TextFileTest, Base64LinesAndRoundTrip)
{
    // 100 bytes encode to 136 characters: a 76-character line, then a 60-character line ending in
    // padding.
    const QString hundred(100, QLatin1Char('a'));
    const QString encoded = zk::TextoParaBase64(hundred);
    const auto lines = encoded.split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_TRUE(lines[1].endsWith("="));
    EXPECT_EQ(zk::Base64ParaTexto(encoded), hundred);

    const struct
    {
        int bytes;
        int lines;
    } sizes[] = {{0, 1}, {57, 1}, {58, 2}, {114, 2}, {115, 3}};
    // 57 bytes encode to exactly 76 characters, one full line. 58 bytes spill into a second line
    // and 115 into a third. No output ends with CRLF, and empty input is one empty line.
    for (const auto& s : sizes) {
        const QString e = zk::StreamParaBase64(QByteArray(s.bytes, 'x'));
        EXPECT_EQ(e.split("\r\n").size(), s.lines) << s.bytes;
        EXPECT_FALSE(e.endsWith("\r\n"));
    }
    EXPECT_EQ(zk::Base64ParaTexto(zk::TextoParaBase64(QString::fromUtf8("senha ç"))),
              QString::fromUtf8("senha ç"));

    const QString p = write("bin", QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(zk::ArquivoParaBase64(p), "AAEC");
    // A blank path gives "" while a missing file throws.
    EXPECT_EQ(zk::ArquivoParaBase64("  "), "");
    EXPECT_THROW(zk::ArquivoParaBase64(path("missing")), std::runtime_error);
}

} // namespace
