#pragma once
// The main window's own boxes (the close question, the "already open"
// notice) answered without a person: every question answered No, the titles
// of the questions asked kept in order.
#include "shell/dialogos.h"

#include <QString>
#include <QStringList>

namespace zk::test {

class DialogosNao final : public IDialogos
{
public:
    bool Perguntar(QWidget*, const QString& titulo, const QString&) override
    {
        perguntas << titulo;
        return false;
    }
    void Informar(QWidget*, const QString&, const QString&) override {}
    QStringList perguntas;
};

} // namespace zk::test
