#pragma once
// The main window's own modal boxes (the close question, the "already open"
// notice), behind one seam so that tests and the single-instance test host
// answer them without a person. Main thread only; texts are plain text.
class QWidget;
class QString;

namespace zk {

class IDialogos
{
public:
    virtual ~IDialogos() = default;
    // A question with the question icon and the buttons Yes and No, No the
    // default (Enter answers No); true for Yes.
    virtual bool Perguntar(QWidget* parent, const QString& titulo, const QString& texto) = 0;
    // A notice with the information icon and an OK button.
    virtual void Informar(QWidget* parent, const QString& titulo, const QString& texto) = 0;
};

// The boxes of the toolkit (QMessageBox).
IDialogos& dialogosPadrao();

} // namespace zk
