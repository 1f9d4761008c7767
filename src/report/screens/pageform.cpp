/*
 * Shows one page's paper, orientation and margins in a form and writes each change through the
 * EditorContext. load copies the page's values from context_.edit into the widgets with their
 * signals blocked, so filling the form never writes back. User edits reach applyPaper or
 * applyMargins, which wrap the TemplateEdit call in context_.apply. The node given to load is kept
 * in node_ and is the target of every later write.
 */
#include "report/screens/pageform.h"

#include "report/screens/formwidgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zk::report {

PageForm::PageForm(EditorContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("Página"), this);
    auto* form = new QFormLayout(group);
    paper_ = new QComboBox(group);
    paper_->setObjectName(QStringLiteral("papel"));
    paper_->addItem(QStringLiteral("A4 (210 x 297 mm)"), static_cast<int>(PaperChoice::A4));
    paper_->addItem(QStringLiteral("A5 (148 x 210 mm)"), static_cast<int>(PaperChoice::A5));
    paper_->addItem(QStringLiteral("Personalizado"), static_cast<int>(PaperChoice::Custom));
    width_ = millimetreBox(group, QStringLiteral("larguraPapel"), kMinPaperMm, kMaxEditMm);
    height_ = millimetreBox(group, QStringLiteral("alturaPapel"), kMinPaperMm, kMaxEditMm);
    orientation_ = new QComboBox(group);
    orientation_->setObjectName(QStringLiteral("orientacao"));
    orientation_->addItem(QStringLiteral("Retrato"), false);
    orientation_->addItem(QStringLiteral("Paisagem"), true);
    left_ = millimetreBox(group, QStringLiteral("margemEsquerda"), 0, kMaxEditMm);
    top_ = millimetreBox(group, QStringLiteral("margemSuperior"), 0, kMaxEditMm);
    right_ = millimetreBox(group, QStringLiteral("margemDireita"), 0, kMaxEditMm);
    bottom_ = millimetreBox(group, QStringLiteral("margemInferior"), 0, kMaxEditMm);
    form->addRow(QStringLiteral("Papel:"), paper_);
    form->addRow(QStringLiteral("Largura:"), width_);
    form->addRow(QStringLiteral("Altura:"), height_);
    form->addRow(QStringLiteral("Orientação:"), orientation_);
    form->addRow(QStringLiteral("Margem esquerda:"), left_);
    form->addRow(QStringLiteral("Margem superior:"), top_);
    form->addRow(QStringLiteral("Margem direita:"), right_);
    form->addRow(QStringLiteral("Margem inferior:"), bottom_);
    layout->addWidget(group);
    layout->addStretch();
    // activated fires only on a user's choice, not on setCurrentIndex in load; the spin boxes use
    // valueChanged, which setValue also fires, hence the blockers in load.
    connect(paper_, &QComboBox::activated, this, &PageForm::applyPaper);
    connect(orientation_, &QComboBox::activated, this, &PageForm::applyPaper);
    connect(width_, &QDoubleSpinBox::valueChanged, this, &PageForm::applyPaper);
    connect(height_, &QDoubleSpinBox::valueChanged, this, &PageForm::applyPaper);
    for (auto* box : {left_, top_, right_, bottom_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PageForm::applyMargins);
}

void PageForm::load(const pugi::xml_node& node)
{
    node_ = node;
    const ReportPage* p = context_.edit->page(node);
    // With no page for the node, the widgets keep what they showed before.
    if (!p)
        return;
    const QSignalBlocker q1(paper_), q2(width_), q3(height_), q4(orientation_), q5(left_), q6(top_),
        q7(right_), q8(bottom_);
    const PaperChoice choice = TemplateEdit::paperChoiceOf(*p);
    paper_->setCurrentIndex(paper_->findData(static_cast<int>(choice)));
    width_->setValue(p->paperWidthMm);
    height_->setValue(p->paperHeightMm);
    // Only the custom size can be typed; with A4 or A5 the boxes show the stored size greyed out.
    width_->setEnabled(choice == PaperChoice::Custom);
    height_->setEnabled(choice == PaperChoice::Custom);
    // Index 0 is Retrato and 1 Paisagem, matching the false and true data given in the
    // constructor.
    orientation_->setCurrentIndex(p->landscape ? 1 : 0);
    left_->setValue(p->leftMarginMm);
    top_->setValue(p->topMarginMm);
    right_->setValue(p->rightMarginMm);
    bottom_->setValue(p->bottomMarginMm);
}

void PageForm::applyPaper()
{
    const auto choice = static_cast<PaperChoice>(paper_->currentData().toInt());
    const bool landscape = orientation_->currentData().toBool();
    // Width and height are read from the boxes whatever the choice; the load afterwards shows what
    // setPaper actually stored.
    context_.apply(
        node_, [&] { context_.edit->setPaper(node_, choice, width_->value(), height_->value(), landscape); });
    // The sizes of A4 and A5, and whether they can be typed, follow the choice.
    load(node_);
}

void PageForm::applyMargins()
{
    // Margins are put back only when apply refuses the edit; an accepted value already matches the
    // model, so there is nothing to reload.
    if (!context_.apply(node_, [&] {
            context_.edit->setMargins(node_, left_->value(), top_->value(), right_->value(),
                                      bottom_->value());
        }))
        load(node_);
}

} // namespace zk::report
