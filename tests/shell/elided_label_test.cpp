// A label of fixed width shortens what does not fit with "…" and keeps the
// whole text; the user panel shows the name and e-mail this way.
#include "shell/elided_label.h"
#include "support/named_rows.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

struct TextoReduzido
{
    std::string name;
    const char* texto;
    bool reduzido;
};

class ElidedLabelWidth : public ::testing::TestWithParam<TextoReduzido>
{
};

// 165 pixels: the user panel's width less its margins.
TEST_P(ElidedLabelWidth, ShowsWhatFitsAndKeepsTheWholeText)
{
    const TextoReduzido& c = GetParam();
    ElidedLabel label;
    label.setFixedWidth(165);
    label.setText(QString::fromUtf8(c.texto));
    label.show();
    EXPECT_EQ(label.text(), QString::fromUtf8(c.texto));
    const QString shown = label.shownText();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
    EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.reduzido) << shown.toStdString();
    if (!c.reduzido) {
        EXPECT_EQ(shown, label.text());
    }
}

INSTANTIATE_TEST_SUITE_P(
    UserPanel, ElidedLabelWidth,
    ::testing::Values(TextoReduzido{"ShortEmail", "ana@mercado.test", false},
                      TextoReduzido{"LongEmail", "ana.carolina.souza.financeiro@distribuidorasaojoao.com.br",
                                    true},
                      TextoReduzido{"Empty", "", false}),
    RowName{});

} // namespace
} // namespace zk::test
