#pragma once
// A small modal dialog that asks the user to pick one of two or three
// options, each on a large button with a function-key shortcut (F1, F2, F3),
// under a message.
#include <QDialog>

class QAction;
class QLabel;

namespace zk {

class ClickablePanel;

class TFrmOpcoes : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmOpcoes(QWidget* parent = nullptr);

    // 0 while shown and when closed without a choice; 1, 2 or 3 otherwise.
    int OpcaoEscolhida = 0;

    // Fills the dialog before it is shown. An empty third option hides its
    // button (and F3 then does nothing).
    void PreencherOpcoes(const QString& opcao1, const QString& opcao2, const QString& opcao3,
                         const QString& texto);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void escolher(int opcao);
    void ActTresExecute();

    QLabel* lbMensagem_ = nullptr;
    ClickablePanel* pnBtnUm_ = nullptr;
    ClickablePanel* pnBtnDois_ = nullptr;
    ClickablePanel* pnBtnTres_ = nullptr;
    QLabel* lbUm_ = nullptr;
    QLabel* lbDois_ = nullptr;
    QLabel* lbTres_ = nullptr;
};

} // namespace zk
