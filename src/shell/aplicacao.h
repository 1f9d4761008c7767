#pragma once
// The application object of the program. Every exception that escapes an
// event handler (a click, a timer, a queued call) is caught here, written to
// the error table with the label "ApplicationException" and otherwise
// ignored: the user sees nothing and the program goes on.
//
// Windows being hidden in the notification area, closing the last visible
// window (a message box) never ends the program; only an explicit request
// does (FecharAplicativo).
//
// Qt's own texts (standard buttons, file dialogs, context menus) are loaded
// in Brazilian Portuguese when the object is made (core/base/traducoesqt.h).
#include <QApplication>

namespace zk {

class TAplicacao : public QApplication
{
    Q_OBJECT
public:
    TAplicacao(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Records the exception being handled as "ApplicationException" (call from
// a catch block).
void ApplicationException() noexcept;

} // namespace zk
