#pragma once
// "Editor de modelo": the modal dialog in which support staff and users
// change a report template. Left, the tree of pages, bands and objects;
// centre, the page drawn with the selection outlined; right, the selection's
// properties. Actions add a text, a field, a barcode, a line or a
// rectangle, duplicate or delete the selected object, "Salvar" and "Fechar".
//
// The template is edited in place (report/templateedit.h), so a save
// changes only what the user touched. Every edit, from the property panel
// or by hand on the page, is one step of an undo stack (Ctrl+Z; Ctrl+Y or
// Ctrl+Shift+Z to redo); the template has changes while the stack is away
// from the state last saved (or opened), so an undo after "Salvar" leaves
// changes to save again. "Salvar" writes the report back to
// the file it was loaded from (Report::save) and nowhere else, unless the
// caller says where (EditorOptions::save); a report
// without a file is shown as the built-in layout of its kind or an empty A4
// page, on a copy, with "Salvar" disabled. The caller's report is held while
// the dialog lives, so a template download ending meanwhile waits for it
// to close. Closing with changes asks first; changes not saved are dropped
// from the report again.
#include "report/report.h"
#include "report/screens/designcanvas.h"
#include "report/screens/editorcontext.h"

#include <QDialog>
#include <QHash>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;
class QVBoxLayout;

namespace zk::report {

class BandForm;
class EditCommand;
class ObjectForm;
class PageForm;

struct EditorOptions
{
    // What a report holding no template yet shows; an empty A4 page when unset.
    std::optional<BuiltInTemplate> builtIn;
    // The model's name on the status line; its file's name when empty.
    QString name;
    // What "Salvar" does, when the template must not simply go back to its
    // file (a shop-wide one is customised as the company's own copy, made
    // at its first save): writes the report, throwing with the reason when
    // it cannot, and gives the model's name from then on (empty: the same).
    std::function<QString(Report& report)> save;
};

// The dialog's questions and messages; tests answer them without a window.
struct EditorPrompts
{
    std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons buttons)> ask;
    std::function<void(const QString& text)> warn;
};

class EditorModeloDialog : public QDialog
{
    Q_OBJECT
public:
    EditorModeloDialog(Report& report, EditorOptions options = {}, QWidget* parent = nullptr);
    ~EditorModeloDialog() override;

    void setPrompts(EditorPrompts prompts);

    bool canSave() const { return own_ == nullptr; }
    bool hasChanges() const;
    bool wasSaved() const { return saved_; }
    // The report the dialog edits: the caller's, or its copy when "Salvar" is disabled.
    Report& editedReport() { return *target_; }
    TemplateEdit& edit() { return *edit_; }
    QUndoStack& undoStack() { return *undo_; }

    pugi::xml_node selected() const { return selection_; }
    void select(const pugi::xml_node& node);

    pugi::xml_node addObject(NewObject kind, const QString& text = {});
    pugi::xml_node addField(const QString& dataSet, const QString& field);
    void duplicateSelected();
    void deleteSelected();
    // The object moved by delta, or given a new place and size on the page
    // (mm, as the page picture lays it out); a refused value is reported.
    void moveObject(const pugi::xml_node& node, QPointF deltaMm);
    void resizeObject(const pugi::xml_node& node, const QRectF& pageRectMm);
    // "Salvar"; false, with a message, when the file could not be written.
    bool save();
    // Applies pending edits to the picture and the tree at once.
    void refreshNow();

    // Sizes and places the dialog in a screen's available area (the one of
    // its parent's screen when it opens): roomy when the area allows, the
    // whole area (maximised) when it is smaller than the editor's preferred
    // 1280 x 800.
    void fitInto(const QRect& available);

    // "Fechar", Esc and the window's close button: asks when there are changes.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class EditCommand;
    // Takes a recorded change back or does it again, then shows the element
    // at focus (or the first page when that is gone).
    void replay(const TemplateChange& change, bool forward, const std::vector<int>& focus);
    void buildActions(QVBoxLayout* layout);
    void buildBody(QVBoxLayout* layout);
    void loadTemplate(Report& report, const EditorOptions& options);
    void rebuildTree();
    QTreeWidgetItem* treeItem(const pugi::xml_node& node) const;
    void updateTreeText(const pugi::xml_node& node);
    void edited(const pugi::xml_node& node, bool structural);
    void showProperties();
    pugi::xml_node targetBand();
    bool confirmClose();
    void updateState();
    const ReportPage* currentPage();

    Report& report_;
    std::function<QString(Report&)> saveWith_;
    QString name_;
    std::unique_ptr<Report> own_;
    Report* target_ = nullptr;
    Diagnostics diagnostics_;
    std::unique_ptr<TemplateEdit> edit_;
    EditorContext context_;
    EditorPrompts prompts_;
    pugi::xml_node selection_;
    QUndoStack* undo_ = nullptr;
    bool saved_ = false;
    bool structural_ = false;
    QList<pugi::xml_node> touched_;
    bool syncingTree_ = false;

    QTreeWidget* tree_ = nullptr;
    QHash<const void*, QTreeWidgetItem*> items_;
    DesignCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    bool zoomFitted_ = false;
    QStackedWidget* properties_ = nullptr;
    ObjectForm* objectForm_ = nullptr;
    BandForm* bandForm_ = nullptr;
    PageForm* pageForm_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* save_ = nullptr;
    QList<QPushButton*> addButtons_;
    QPushButton* duplicate_ = nullptr;
    QPushButton* delete_ = nullptr;
    QTimer* refresh_ = nullptr;
};

} // namespace zk::report
