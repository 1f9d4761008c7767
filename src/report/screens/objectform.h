#pragma once
// The template editor's properties of one object: place and size in mm;
// for text, the text with "Inserir campo", font, alignment, word wrap and
// display format; for a barcode, its type, expression, text and font;
// visibility and frame for every object. A value is written when the user
// commits it (leaves the field, ticks a box); a refused one is put back.
#include "report/screens/editorcontext.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace zk::report {

class ObjectForm : public QWidget
{
    Q_OBJECT
public:
    ObjectForm(EditorContext& context, QWidget* parent = nullptr);

    // Shows the object's values as the model now reads them.
    void load(const pugi::xml_node& node);
    // Inserts `[dataset."field"]` at the text cursor.
    void insertField(const QString& dataSet, const QString& field);

private:
    void buildPlace();
    void buildText();
    void buildFont();
    void buildBarcode();
    void buildLook();
    void applyGeometry(const std::function<void(QRectF&)>& change);
    void applyText();
    void applyFont();
    void applyAlignment();
    void applyFormat();
    void applyBarcode();
    void applyFrame();
    // Puts the model's values back after a refused edit.
    void reload() { load(node_); }

    EditorContext& context_;
    pugi::xml_node node_;

    QDoubleSpinBox* x_ = nullptr;
    QDoubleSpinBox* y_ = nullptr;
    QDoubleSpinBox* width_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;

    QGroupBox* textGroup_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* insertField_ = nullptr;
    QComboBox* hAlign_ = nullptr;
    QComboBox* vAlign_ = nullptr;
    QCheckBox* wordWrap_ = nullptr;
    QComboBox* formatKind_ = nullptr;
    QLineEdit* formatPattern_ = nullptr;
    QLineEdit* decimalSeparator_ = nullptr;

    QGroupBox* fontGroup_ = nullptr;
    QComboBox* fontFamily_ = nullptr;
    QSpinBox* fontSize_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QCheckBox* italic_ = nullptr;

    QGroupBox* barcodeGroup_ = nullptr;
    QComboBox* barType_ = nullptr;
    QLineEdit* expression_ = nullptr;
    QLineEdit* barcodeText_ = nullptr;
    QCheckBox* showText_ = nullptr;

    QCheckBox* visible_ = nullptr;
    QCheckBox* frameLeft_ = nullptr;
    QCheckBox* frameRight_ = nullptr;
    QCheckBox* frameTop_ = nullptr;
    QCheckBox* frameBottom_ = nullptr;
    QDoubleSpinBox* frameWidth_ = nullptr;
};

} // namespace zk::report
