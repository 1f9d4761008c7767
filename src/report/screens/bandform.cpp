/*
 * Shows one band's height, columns and dataset, read from the band model for an XML node. Every
 * user change goes through context_.apply() as an edit on that node. When apply() fails, the form
 * reloads from the model, so the widgets show what the template really holds. load() blocks the
 * widgets' signals while it fills them, so filling never triggers an edit. Column count, width and
 * gap always travel together in one edit.
 */
#include "report/screens/bandform.h"

#include "report/screens/formwidgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zk::report {

BandForm::BandForm(EditorContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("Banda"), this);
    auto* form = new QFormLayout(group);
    height_ = millimetreBox(group, QStringLiteral("alturaBanda"), 0, kMaxEditMm);
    columns_ = new QSpinBox(group);
    columns_->setObjectName(QStringLiteral("colunas"));
    columns_->setRange(1, kMaxBandColumns);
    // With tracking off, valueChanged fires when the entry is committed, so typing "12" applies 12
    // once instead of 1 and then 12.
    columns_->setKeyboardTracking(false);
    columnWidth_ = millimetreBox(group, QStringLiteral("larguraColuna"), 0, kMaxEditMm);
    columnGap_ = millimetreBox(group, QStringLiteral("espacoColunas"), 0, kMaxEditMm);
    dataSet_ = new QComboBox(group);
    dataSet_->setObjectName(QStringLiteral("conjuntoDados"));
    form->addRow(QStringLiteral("Altura:"), height_);
    form->addRow(QStringLiteral("Colunas:"), columns_);
    form->addRow(QStringLiteral("Largura da coluna:"), columnWidth_);
    form->addRow(QStringLiteral("Espaço entre colunas:"), columnGap_);
    form->addRow(QStringLiteral("Conjunto de dados:"), dataSet_);
    layout->addWidget(group);
    layout->addStretch();
    connect(height_, &QDoubleSpinBox::valueChanged, this, &BandForm::applyHeight);
    connect(columns_, &QSpinBox::valueChanged, this, &BandForm::applyColumns);
    connect(columnWidth_, &QDoubleSpinBox::valueChanged, this, &BandForm::applyColumns);
    connect(columnGap_, &QDoubleSpinBox::valueChanged, this, &BandForm::applyColumns);
    // activated fires only on a user's choice, never on the setCurrentIndex() in load().
    connect(dataSet_, &QComboBox::activated, this, &BandForm::applyDataSet);
}

void BandForm::load(const pugi::xml_node& node)
{
    node_ = node;
    const Band* b = context_.edit->band(node);
    // A node with no band behind it leaves the widgets showing what they showed before.
    if (!b)
        return;
    // The blockers last until load() returns, covering every setValue and the combo's refill.
    const QSignalBlocker q1(height_), q2(columns_), q3(columnWidth_), q4(columnGap_), q5(dataSet_);
    height_->setValue(b->heightMm);
    columns_->setValue(b->columns);
    columnWidth_->setValue(b->columnWidthMm);
    columnGap_->setValue(b->columnGapMm);
    dataSet_->clear();
    // Item 0 carries an empty name and stands for "no dataset"; it is also the fallback selection.
    dataSet_->addItem(QStringLiteral("(nenhum)"), QString());
    QStringList names = context_.data->names();
    names.sort(Qt::CaseInsensitive);
    // An empty band dataset counts as listed, since item 0 already covers it.
    bool listed = b->dataSet.isEmpty();
    for (const QString& name : names) {
        dataSet_->addItem(name, name);
        listed = listed || name.compare(b->dataSet, Qt::CaseInsensitive) == 0;
    }
    // The template's own name stays choosable even when nothing registers it.
    if (!listed)
        dataSet_->addItem(b->dataSet, b->dataSet);
    int current = 0;
    // Starting at 1 skips the empty entry. Matching ignores case, so a band naming "fsprodutos"
    // selects a registered "FsProdutos" with no extra item.
    for (int i = 1; i < dataSet_->count(); ++i)
        if (dataSet_->itemData(i).toString().compare(b->dataSet, Qt::CaseInsensitive) == 0)
            current = i;
    dataSet_->setCurrentIndex(current);
}

void BandForm::applyHeight()
{
    // A refused edit reloads the band, putting the widgets back to the model's values.
    if (!context_.apply(node_, [&] { context_.edit->setBandHeight(node_, height_->value()); }))
        load(node_);
}

void BandForm::applyColumns()
{
    if (!context_.apply(node_, [&] {
            // All three values are sent together, so changing only the gap resends the count and
            // width shown.
            context_.edit->setBandColumns(node_, columns_->value(), columnWidth_->value(),
                                          columnGap_->value());
        }))
        load(node_);
}

void BandForm::applyDataSet()
{
    // The item data is used, not the text, so "(nenhum)" sends an empty name.
    const QString name = dataSet_->currentData().toString();
    if (!context_.apply(node_, [&] { context_.edit->setBandDataSet(node_, name); }))
        load(node_);
}

} // namespace zk::report
