#include "labels/campodata.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace zk::labels {

CampoData::CampoData(const QDate& data, QWidget* parent) : QDateEdit(data, parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
}

void CampoData::keyPressEvent(QKeyEvent* event)
{
    const QString texto = event->text();
    const bool digito = texto.size() == 1 && texto.at(0).isDigit();
    const bool avancou = avancou_;
    avancou_ = false;
    if (!digito) {
        secaoDigitada_ = -1;
        // A full section already moved on: the "/" typed after it belongs to
        // that step, not to a second one over the next section.
        if (avancou && texto == QLatin1String("/")) {
            event->accept();
            return;
        }
        QDateEdit::keyPressEvent(event);
        return;
    }
    const int secao = currentSectionIndex();
    const Section tipo = currentSection();
    const QDate antes = date();
    if (secaoDigitada_ != secao && !lineEdit()->hasSelectedText())
        setSelectedSection(tipo);
    QDateEdit::keyPressEvent(event);
    if (tipo != DaySection && date().day() != antes.day()) {
        // The toolkit would move the day to fit the month typed (31/02 to
        // 28/02): a date the user did not type. Refused; the section stays
        // selected for another try.
        setDate(antes);
        setSelectedSection(tipo);
        secaoDigitada_ = -1;
        return;
    }
    avancou_ = currentSectionIndex() != secao;
    secaoDigitada_ = lineEdit()->hasSelectedText() ? -1 : currentSectionIndex();
}

void CampoData::mousePressEvent(QMouseEvent* event)
{
    secaoDigitada_ = -1;
    avancou_ = false;
    QDateEdit::mousePressEvent(event);
}

void CampoData::focusInEvent(QFocusEvent* event)
{
    secaoDigitada_ = -1;
    avancou_ = false;
    QDateEdit::focusInEvent(event);
}

} // namespace zk::labels
