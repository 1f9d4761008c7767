#pragma once
// Qt's own texts in Brazilian Portuguese: the standard buttons of message
// boxes ("Sim", "Não", "Cancelar"), the file dialogs, the context menus of
// text fields and the calendar. The program speaks only Portuguese, so the
// toolkit must too, whatever the machine's language.
//
// CarregarTraducoesQt installs Qt's catalogue (qtbase_pt_BR.qm from the
// system's translations folder) on the application and pins the default
// locale to pt-BR, so month and day names and the order of a date's fields
// are Brazilian. It is the one routine the program, the screenshot tool and
// the screen tests call right after making the application object. A
// missing or unreadable catalogue is not an error: the program starts with
// the toolkit's English texts and the call returns false. Main thread only.
class QCoreApplication;

namespace zk {

bool CarregarTraducoesQt(QCoreApplication& app);

} // namespace zk
