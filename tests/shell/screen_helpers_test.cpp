/*
 * Tests for three layout helpers. CentralizarPainel moves a panel to half the size difference
 * inside its container. AlturaTexto measures the height of text wrapped to a given font and width.
 * LimparScrollBox deletes the widgets placed in a scroll area's content while keeping the content
 * widget.
 */
#include "shell/screen_helpers.h"
#include "shell/shell_fonts.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zk {
namespace {

struct CentreCase
{
    QSize container;
    QSize panel;
    QPoint expected;
};

TEST(ScreenHelpersTest, CentralizarPainelTruncatesTowardZero)
{
    // The position is (container − panel) / 2 in integer division. For example, 801 − 200 = 601
    // gives 300. A larger panel gives a negative offset: 100 − 107 = −7 gives −3, not −4.
    const CentreCase cases[] = {
        {{800, 600}, {200, 100}, {300, 250}},
        {{801, 601}, {200, 100}, {300, 250}},
        {{100, 100}, {105, 100}, {-2, 0}}, // -5 / 2 -> -2
        {{100, 100}, {107, 111}, {-3, -5}},
    };
    for (const auto& c : cases) {
        QWidget container;
        container.resize(c.container);
        QWidget panel(&container);
        panel.resize(c.panel);
        CentralizarPainel(&panel, &container);
        EXPECT_EQ(panel.pos(), c.expected) << c.container.width() << "x" << c.container.height();
    }
}

TEST(ScreenHelpersTest, AlturaTextoGrowsWithWrappedLines)
{
    const QFont font = fonts::fonte(16);
    const int one = AlturaTexto(QStringLiteral("Curto"), font, 300);
    // Replacing each of 40 spaces with "palavra " builds 40 words, far more than fit on one
    // 300-pixel line.
    const int many = AlturaTexto(
        QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("palavra ")), font, 300);
    EXPECT_GT(one, 0);
    // Forty words wrapped at 300 pixels must take well over three single lines of height.
    EXPECT_GT(many, 3 * one);
    // Narrower means taller.
    EXPECT_GT(AlturaTexto(QStringLiteral("uma frase com algumas palavras"), font, 60),
              AlturaTexto(QStringLiteral("uma frase com algumas palavras"), font, 600));
}

TEST(ScreenHelpersTest, LimparScrollBoxDeletesEveryPlacedWidget)
{
    QScrollArea box;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    // A QPointer turns null when its label is deleted, so the check never touches freed memory.
    QList<QPointer<QLabel>> labels;
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QString::number(i), content);
        layout->addWidget(label);
        labels << label;
    }
    box.setWidget(content);
    LimparScrollBox(&box);
    for (const auto& label : labels)
        EXPECT_TRUE(label.isNull());
    // Only the placed widgets go; the scroll area still holds the same content widget.
    EXPECT_EQ(box.widget(), content);
}

} // namespace
} // namespace zk
