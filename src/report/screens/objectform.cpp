/*
 * A property panel for one template object. The constructor builds its group boxes once: place and
 * size, text, font, barcode and appearance. load fills them from the object and shows only the
 * groups that fit its kind. Each user change reaches a handler that reads the current widget
 * values and passes one TemplateEdit call for node_ to context_.apply. When apply returns false,
 * the handler calls reload. load blocks every child widget's signals while it fills them, so
 * showing an object records no edit.
 */
#include "report/screens/objectform.h"

#include "report/screens/formwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zk::report {
namespace {

// A label shown in a combo box, paired with the value stored as the item's data and written to the
// template.
struct Choice
{
    const char* label;
    const char* value;
};

// The types the engine draws, under the names the format writes.
const Choice kBarTypes[] = {
    {"EAN-13", "bcCodeEAN13"},
    {"EAN-8", "bcCodeEAN8"},
    {"UPC-A", "bcCodeUPC_A"},
    {"Code 128", "bcCode128"},
    {"Code 128 A", "bcCode128A"},
    {"Code 128 B", "bcCode128B"},
    {"Code 128 C", "bcCode128C"},
    {"GS1-128", "bcCodeEAN128"},
    {"Code 39", "bcCode39"},
    {"Code 93", "bcCode93"},
    {"2 de 5 intercalado", "bcCode2_5interleaved"},
    {"Codabar", "bcCodeCodabar"},
    {"QR Code", "bcCodeQR"},
    {"DataMatrix", "bcCodeDataMatrix"},
    {"PDF417", "bcCodePDF417"},
};

// The names offered in the editable font box; a family not in this list can still be typed.
const char* const kFonts[] = {"Arial",  "Arial Narrow",    "Courier New", "Segoe UI",
                              "Tahoma", "Times New Roman", "Verdana"};

// Selects the item whose data equals value and falls back to the first item when none matches. For
// example, an unknown format kind shows "Nenhum".
void selectData(QComboBox* box, const QVariant& value)
{
    const int i = box->findData(value);
    box->setCurrentIndex(i >= 0 ? i : 0);
}

} // namespace

// The groups appear top to bottom in the order of these calls, and the closing stretch keeps them
// packed at the top.
ObjectForm::ObjectForm(EditorContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildPlace();
    buildText();
    buildFont();
    buildBarcode();
    buildLook();
    layout->addStretch();
}

void ObjectForm::buildPlace()
{
    auto* group = new QGroupBox(QStringLiteral("Posição e tamanho"), this);
    auto* form = new QFormLayout(group);
    // The range allows negative values, but load raises the width and height minimum to 0 for
    // every kind except a line.
    x_ = millimetreBox(group, QStringLiteral("posicaoX"), -kMaxEditMm, kMaxEditMm);
    y_ = millimetreBox(group, QStringLiteral("posicaoY"), -kMaxEditMm, kMaxEditMm);
    width_ = millimetreBox(group, QStringLiteral("largura"), -kMaxEditMm, kMaxEditMm);
    height_ = millimetreBox(group, QStringLiteral("altura"), -kMaxEditMm, kMaxEditMm);
    form->addRow(QStringLiteral("X:"), x_);
    form->addRow(QStringLiteral("Y:"), y_);
    form->addRow(QStringLiteral("Largura:"), width_);
    form->addRow(QStringLiteral("Altura:"), height_);
    // Each box changes its own side only: the others show rounded values.
    connect(x_, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { applyGeometry([v](QRectF& r) { r.moveLeft(v); }); });
    // moveTop keeps the height, while setHeight keeps the top. So an object at top 10 with height
    // 5, given Y 20, spans 20 to 25.
    connect(y_, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { applyGeometry([v](QRectF& r) { r.moveTop(v); }); });
    connect(width_, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { applyGeometry([v](QRectF& r) { r.setWidth(v); }); });
    connect(height_, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { applyGeometry([v](QRectF& r) { r.setHeight(v); }); });
    layout()->addWidget(group);
}

void ObjectForm::buildText()
{
    textGroup_ = new QGroupBox(QStringLiteral("Texto"), this);
    auto* form = new QFormLayout(textGroup_);
    text_ = new QPlainTextEdit(textGroup_);
    text_->setObjectName(QStringLiteral("texto"));
    // Tab moves focus out of the box instead of typing a tab character.
    text_->setTabChangesFocus(true);
    text_->setFixedHeight(80);
    insertField_ = new QPushButton(QStringLiteral("Inserir campo"), textGroup_);
    insertField_->setObjectName(QStringLiteral("inserirCampo"));
    // A chosen field is inserted at the cursor. The textChanged that follows records it as a text
    // edit.
    insertField_->setMenu(fieldMenu(*context_.data, insertField_,
                                    [this](const QString& ds, const QString& f) { insertField(ds, f); }));
    form->addRow(text_);
    form->addRow(insertField_);
    // applyText runs on every change to the text, including each key typed and each field
    // inserted.
    connect(text_, &QPlainTextEdit::textChanged, this, &ObjectForm::applyText);

    hAlign_ = new QComboBox(textGroup_);
    hAlign_->setObjectName(QStringLiteral("alinhamentoHorizontal"));
    // Item data 0 to 3 is the code shared with load and applyAlignment, where 3 means justified
    // rather than a Qt flag.
    hAlign_->addItem(QStringLiteral("Esquerda"), 0);
    hAlign_->addItem(QStringLiteral("Centro"), 1);
    hAlign_->addItem(QStringLiteral("Direita"), 2);
    hAlign_->addItem(QStringLiteral("Justificado"), 3);
    vAlign_ = new QComboBox(textGroup_);
    vAlign_->setObjectName(QStringLiteral("alinhamentoVertical"));
    vAlign_->addItem(QStringLiteral("Topo"), 0);
    vAlign_->addItem(QStringLiteral("Centro"), 1);
    vAlign_->addItem(QStringLiteral("Base"), 2);
    form->addRow(QStringLiteral("Alinhamento horizontal:"), hAlign_);
    form->addRow(QStringLiteral("Alinhamento vertical:"), vAlign_);
    // activated fires only on a user's choice, not when load sets the index. Both boxes call the
    // same handler because setAlignment takes the horizontal and vertical parts together.
    connect(hAlign_, &QComboBox::activated, this, &ObjectForm::applyAlignment);
    connect(vAlign_, &QComboBox::activated, this, &ObjectForm::applyAlignment);

    wordWrap_ = namedCheckBox(textGroup_, QStringLiteral("Quebra de linha"), QStringLiteral("quebraLinha"));
    form->addRow(wordWrap_);
    connect(wordWrap_, &QCheckBox::toggled, this, [this](bool on) {
        if (!context_.apply(node_, [&] { context_.edit->setWordWrap(node_, on); }))
            reload();
    });

    formatKind_ = new QComboBox(textGroup_);
    formatKind_->setObjectName(QStringLiteral("formatoTipo"));
    // The item data is DisplayFormat::Kind cast to int, which applyFormat casts back.
    formatKind_->addItem(QStringLiteral("Nenhum"), static_cast<int>(DisplayFormat::Kind::None));
    formatKind_->addItem(QStringLiteral("Texto"), static_cast<int>(DisplayFormat::Kind::Text));
    formatKind_->addItem(QStringLiteral("Número"), static_cast<int>(DisplayFormat::Kind::Numeric));
    formatKind_->addItem(QStringLiteral("Data e hora"), static_cast<int>(DisplayFormat::Kind::DateTime));
    formatKind_->addItem(QStringLiteral("Sim/Não"), static_cast<int>(DisplayFormat::Kind::Boolean));
    formatPattern_ = new QLineEdit(textGroup_);
    formatPattern_->setObjectName(QStringLiteral("formatoPadrao"));
    formatPattern_->setPlaceholderText(QStringLiteral("###,###,##0.00"));
    decimalSeparator_ = new QLineEdit(textGroup_);
    decimalSeparator_->setObjectName(QStringLiteral("separadorDecimal"));
    decimalSeparator_->setMaxLength(1);
    form->addRow(QStringLiteral("Formato de exibição:"), formatKind_);
    form->addRow(QStringLiteral("Padrão:"), formatPattern_);
    form->addRow(QStringLiteral("Separador decimal:"), decimalSeparator_);
    connect(formatKind_, &QComboBox::activated, this, &ObjectForm::applyFormat);
    // The pattern and the separator apply only when editing finishes, on Enter or when focus
    // leaves. Each of the three triggers sends the kind, the pattern and the separator together.
    connect(formatPattern_, &QLineEdit::editingFinished, this, &ObjectForm::applyFormat);
    connect(decimalSeparator_, &QLineEdit::editingFinished, this, &ObjectForm::applyFormat);
    layout()->addWidget(textGroup_);
}

void ObjectForm::buildFont()
{
    fontGroup_ = new QGroupBox(QStringLiteral("Fonte"), this);
    auto* form = new QFormLayout(fontGroup_);
    fontFamily_ = new QComboBox(fontGroup_);
    fontFamily_->setObjectName(QStringLiteral("fonte"));
    // Editable, so any family can be typed. activated covers a pick from the list, and the line
    // edit's editingFinished covers a typed name.
    fontFamily_->setEditable(true);
    for (const char* name : kFonts)
        fontFamily_->addItem(QString::fromLatin1(name));
    fontSize_ = new QSpinBox(fontGroup_);
    fontSize_->setObjectName(QStringLiteral("tamanhoFonte"));
    fontSize_->setRange(1, 500);
    fontSize_->setSuffix(QStringLiteral(" px"));
    // Only committed values emit valueChanged, so typing "12" is one font edit, not two.
    fontSize_->setKeyboardTracking(false);
    bold_ = namedCheckBox(fontGroup_, QStringLiteral("Negrito"), QStringLiteral("negrito"));
    italic_ = namedCheckBox(fontGroup_, QStringLiteral("Itálico"), QStringLiteral("italico"));
    auto* styles = new QHBoxLayout;
    styles->addWidget(bold_);
    styles->addWidget(italic_);
    form->addRow(QStringLiteral("Nome:"), fontFamily_);
    form->addRow(QStringLiteral("Tamanho:"), fontSize_);
    form->addRow(styles);
    connect(fontFamily_, &QComboBox::activated, this, &ObjectForm::applyFont);
    connect(fontFamily_->lineEdit(), &QLineEdit::editingFinished, this, &ObjectForm::applyFont);
    // All four controls feed applyFont, which resends family, size, bold and italic from the
    // widgets as one setFont call.
    connect(fontSize_, &QSpinBox::valueChanged, this, &ObjectForm::applyFont);
    connect(bold_, &QCheckBox::toggled, this, &ObjectForm::applyFont);
    connect(italic_, &QCheckBox::toggled, this, &ObjectForm::applyFont);
    layout()->addWidget(fontGroup_);
}

void ObjectForm::buildBarcode()
{
    barcodeGroup_ = new QGroupBox(QStringLiteral("Código de barras"), this);
    auto* form = new QFormLayout(barcodeGroup_);
    barType_ = new QComboBox(barcodeGroup_);
    barType_->setObjectName(QStringLiteral("tipoCodigo"));
    for (const auto& t : kBarTypes)
        barType_->addItem(QString::fromUtf8(t.label), QString::fromLatin1(t.value));
    expression_ = new QLineEdit(barcodeGroup_);
    expression_->setObjectName(QStringLiteral("expressao"));
    expression_->setPlaceholderText(QStringLiteral("<Conjunto.\"campo\">"));
    barcodeText_ = new QLineEdit(barcodeGroup_);
    barcodeText_->setObjectName(QStringLiteral("textoCodigo"));
    showText_ = namedCheckBox(barcodeGroup_, QStringLiteral("Mostrar texto"), QStringLiteral("mostrarTexto"));
    form->addRow(QStringLiteral("Tipo:"), barType_);
    form->addRow(QStringLiteral("Expressão:"), expression_);
    form->addRow(QStringLiteral("Texto:"), barcodeText_);
    form->addRow(showText_);
    connect(barType_, &QComboBox::activated, this, &ObjectForm::applyBarcode);
    connect(expression_, &QLineEdit::editingFinished, this, &ObjectForm::applyBarcode);
    connect(barcodeText_, &QLineEdit::editingFinished, this, &ObjectForm::applyBarcode);
    // Any of the four controls resends the whole barcode: type, expression, text and show-text.
    connect(showText_, &QCheckBox::toggled, this, &ObjectForm::applyBarcode);
    layout()->addWidget(barcodeGroup_);
}

void ObjectForm::buildLook()
{
    auto* group = new QGroupBox(QStringLiteral("Aparência"), this);
    auto* form = new QFormLayout(group);
    visible_ = namedCheckBox(group, QStringLiteral("Visível"), QStringLiteral("visivel"));
    form->addRow(visible_);
    connect(visible_, &QCheckBox::toggled, this, [this](bool on) {
        if (!context_.apply(node_, [&] { context_.edit->setVisible(node_, on); }))
            reload();
    });
    frameLeft_ = namedCheckBox(group, QStringLiteral("Esquerda"), QStringLiteral("molduraEsquerda"));
    frameRight_ = namedCheckBox(group, QStringLiteral("Direita"), QStringLiteral("molduraDireita"));
    frameTop_ = namedCheckBox(group, QStringLiteral("Topo"), QStringLiteral("molduraTopo"));
    frameBottom_ = namedCheckBox(group, QStringLiteral("Base"), QStringLiteral("molduraBase"));
    auto* sides = new QHBoxLayout;
    // Each side's box triggers applyFrame, which rebuilds the side mask from all four boxes and
    // the thickness.
    for (auto* box : {frameLeft_, frameRight_, frameTop_, frameBottom_}) {
        sides->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &ObjectForm::applyFrame);
    }
    // Frame thickness is limited to 0 to 50 mm.
    frameWidth_ = millimetreBox(group, QStringLiteral("espessuraMoldura"), 0, 50);
    connect(frameWidth_, &QDoubleSpinBox::valueChanged, this, &ObjectForm::applyFrame);
    form->addRow(QStringLiteral("Moldura:"), sides);
    form->addRow(QStringLiteral("Espessura:"), frameWidth_);
    layout()->addWidget(group);
}

void ObjectForm::load(const pugi::xml_node& node)
{
    // node_ is stored before the lookup. When the edit holds no object for it, the widgets keep
    // their previous values and applyGeometry, the one handler that checks, makes no edit.
    node_ = node;
    const ReportObject* o = context_.edit->object(node);
    if (!o)
        return;
    // findChildren is recursive, so the blockers in quiet silence every widget in every group
    // until load returns. Without them, each setValue and setChecked below would run its apply
    // handler and record an edit.
    const QList<QWidget*> all = findChildren<QWidget*>();
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QWidget* w : all)
        quiet.push_back(std::make_unique<QSignalBlocker>(w));

    const bool text = o->kind == ReportObject::Kind::Text;
    const bool barcode = o->kind == ReportObject::Kind::Barcode;
    const bool line = o->kind == ReportObject::Kind::Line;
    // The minimum is set before the value, so a line's negative width, such as -15, is not clamped
    // to 0 by the previous object's limit.
    width_->setMinimum(line ? -kMaxEditMm : 0);
    height_->setMinimum(line ? -kMaxEditMm : 0);
    x_->setValue(o->geometry.x());
    y_->setValue(o->geometry.y());
    width_->setValue(o->geometry.width());
    height_->setValue(o->geometry.height());

    textGroup_->setVisible(text);
    fontGroup_->setVisible(text || barcode);
    barcodeGroup_->setVisible(barcode);
    if (text) {
        text_->setPlainText(o->text);
        // justify takes precedence over the flags, then AlignRight, then AlignHCenter. A justified
        // object that is also right-aligned shows 3; with none of these it shows 0, "Esquerda".
        selectData(hAlign_, o->justify                          ? 3
                            : (o->alignment & Qt::AlignRight)   ? 2
                            : (o->alignment & Qt::AlignHCenter) ? 1
                                                                : 0);
        // AlignBottom takes precedence over AlignVCenter; anything else shows as 0, "Topo".
        selectData(vAlign_, (o->alignment & Qt::AlignBottom) ? 2 : (o->alignment & Qt::AlignVCenter) ? 1 : 0);
        wordWrap_->setChecked(o->wordWrap);
        selectData(formatKind_, static_cast<int>(o->format.kind));
        formatPattern_->setText(o->format.pattern);
        decimalSeparator_->setText(o->format.decimalSeparator);
    }
    if (text || barcode) {
        fontFamily_->setCurrentText(o->font.family);
        // The pixel size is rounded to the nearest integer, halves away from zero, so 10.5 shows
        // 11. The box then keeps it within 1 to 500.
        fontSize_->setValue(static_cast<int>(std::lround(o->font.pixelSize)));
        bold_->setChecked(o->font.bold);
        italic_->setChecked(o->font.italic);
    }
    if (barcode) {
        // A type the list does not name stays as the template has it.
        if (barType_->findData(o->barType) < 0)
            barType_->addItem(o->barType, o->barType);
        selectData(barType_, o->barType);
        expression_->setText(o->expression);
        barcodeText_->setText(o->text);
        showText_->setChecked(o->showText);
    }
    visible_->setChecked(o->visible);
    // Each side's box shows its own bit of frame.sides.
    frameLeft_->setChecked(o->frame.sides & TemplateFrame::Left);
    frameRight_->setChecked(o->frame.sides & TemplateFrame::Right);
    frameTop_->setChecked(o->frame.sides & TemplateFrame::Top);
    frameBottom_->setChecked(o->frame.sides & TemplateFrame::Bottom);
    frameWidth_->setValue(o->frame.widthMm);
}

void ObjectForm::insertField(const QString& dataSet, const QString& field)
{
    // Focus returns to the text so typing can go on after the field.
    text_->insertPlainText(TemplateEdit::fieldText(dataSet, field));
    text_->setFocus();
}

// Starts from the stored geometry rather than the other boxes. So if x is stored as 10.004 and
// shown as 10, a width change keeps x at 10.004.
void ObjectForm::applyGeometry(const std::function<void(QRectF&)>& change)
{
    // With no object for node_, nothing is edited and nothing is reloaded.
    const ReportObject* o = context_.edit->object(node_);
    if (!o)
        return;
    QRectF rect = o->geometry;
    change(rect);
    if (!context_.apply(node_, [&] { context_.edit->setGeometry(node_, rect); }))
        reload();
}

void ObjectForm::applyText()
{
    // The whole text is sent each time, not only the typed change.
    const QString text = text_->toPlainText();
    if (!context_.apply(node_, [&] { context_.edit->setText(node_, text); }))
        reload();
}

void ObjectForm::applyFont()
{
    const QString family = fontFamily_->currentText();
    if (!context_.apply(node_, [&] {
            context_.edit->setFont(node_, family, fontSize_->value(), bold_->isChecked(),
                                   italic_->isChecked());
        }))
        reload();
}

void ObjectForm::applyAlignment()
{
    const int h = hAlign_->currentData().toInt();
    const int v = vAlign_->currentData().toInt();
    // For h = 3, horizontal is AlignLeft and the justify argument is true. For h = 1 and v = 2,
    // the edit gets AlignHCenter, no justify, and AlignBottom.
    const Qt::Alignment horizontal = h == 2 ? Qt::AlignRight : h == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
    const Qt::Alignment vertical = v == 2 ? Qt::AlignBottom : v == 1 ? Qt::AlignVCenter : Qt::AlignTop;
    if (!context_.apply(node_, [&] { context_.edit->setAlignment(node_, horizontal, h == 3, vertical); }))
        reload();
}

void ObjectForm::applyFormat()
{
    // Turns the stored int back into the kind, as it was cast in buildText.
    const auto kind = static_cast<DisplayFormat::Kind>(formatKind_->currentData().toInt());
    if (!context_.apply(node_, [&] {
            context_.edit->setDisplayFormat(node_, kind, formatPattern_->text(), decimalSeparator_->text());
        }))
        reload();
}

void ObjectForm::applyBarcode()
{
    if (!context_.apply(node_, [&] {
            context_.edit->setBarcode(node_, barType_->currentData().toString(), expression_->text(),
                                      barcodeText_->text(), showText_->isChecked());
        }))
        reload();
}

void ObjectForm::applyFrame()
{
    // With Left and Top checked, sides is Left | Top, sent with the thickness box's value.
    int sides = 0;
    sides |= frameLeft_->isChecked() ? TemplateFrame::Left : 0;
    sides |= frameRight_->isChecked() ? TemplateFrame::Right : 0;
    sides |= frameTop_->isChecked() ? TemplateFrame::Top : 0;
    sides |= frameBottom_->isChecked() ? TemplateFrame::Bottom : 0;
    if (!context_.apply(node_, [&] { context_.edit->setFrame(node_, sides, frameWidth_->value()); }))
        reload();
}

} // namespace zk::report
