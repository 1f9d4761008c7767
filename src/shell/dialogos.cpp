#include "shell/dialogos.h"

#include <QMessageBox>

namespace zk {
namespace {

class DialogosQt final : public IDialogos
{
public:
    bool Perguntar(QWidget* parent, const QString& titulo, const QString& texto) override
    {
        QMessageBox box(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No, parent);
        box.setTextFormat(Qt::PlainText);
        // An Enter meant for something else (typed while the window was busy)
        // must not end the program: only a deliberate Yes does.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
    void Informar(QWidget* parent, const QString& titulo, const QString& texto) override
    {
        QMessageBox box(QMessageBox::Information, titulo, texto, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
};

} // namespace

IDialogos& dialogosPadrao()
{
    static DialogosQt dialogos;
    return dialogos;
}

} // namespace zk
