#pragma once
// The main window's colours and the small widget helpers its parts share.
// Every label made here shows plain text, so that outside text (a company
// name with "<b>") is never read as markup.
#include "shell/shell_fonts.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace zk::style {

inline const QColor kAzulClaro(187, 224, 255);
inline const QColor kAzulIcone(40, 70, 110);
inline const QColor kAzulDestaque(0, 120, 215);
inline const QColor kVerde(0, 150, 70);
inline const QColor kVermelho(210, 30, 30);
inline const QColor kLaranja(230, 120, 0);

inline QLabel* plainLabel(const QString& text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

inline void fill(QWidget* w, const QColor& color)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}

inline void setTextColor(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// A status block of the top bar: a bold status line over a plain detail line.
inline QFrame* statusPanel(QWidget* parent, const char* panelName, const char* statusName,
                           const char* detailName, QLabel*& status, QLabel*& detail)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(panelName));
    auto* lines = new QVBoxLayout(panel);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    status = plainLabel(QString(), panel, statusName);
    status->setFont(fonts::fonte(12, fonts::Corte::Semibold, true));
    detail = plainLabel(QString(), panel, detailName);
    lines->addWidget(status);
    lines->addWidget(detail);
    return panel;
}

} // namespace zk::style
