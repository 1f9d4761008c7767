/*
 * Runs the modal template editor: a tree of pages, bands and objects, the design canvas and a
 * stacked property form, all following one selection. Every edit, whether from the buttons, the
 * canvas or a form, goes through EditorContext::apply, which calls edited(). edited() pushes the
 * recorded TemplateChange onto the undo stack, marks one band or every layout stale, and starts a
 * short timer whose refreshNow() lays out the current page again and updates the tree. Undo and
 * redo replay a change and find the focused node again by its path. Saving uses the caller's save
 * function or the report itself, and closing with changes asks whether to save, discard by
 * reverting the report, or stay.
 */
#include "report/screens/editormodelodialog.h"

#include "report/screens/bandform.h"
#include "report/screens/formwidgets.h"
#include "report/screens/objectform.h"
#include "report/screens/pageform.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace zk::report {
namespace {

const QString kTitle = QStringLiteral("Editor de modelo");

// A page to start from when a report has no template yet.
const char kEmptyA4[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
    "<TfrxReport Version=\"6.9\" ReportOptions.Name=\"Novo modelo\">\n"
    "  <Datasets/>\n  <Variables/>\n  <Style/>\n"
    "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
    "LeftMargin=\"10\" "
    "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" Orientation=\"poPortrait\">\n"
    "    <TfrxReportTitle Name=\"ReportTitle1\" Height=\"113.385826772\" Left=\"0\" Top=\"0\" "
    "Width=\"718.11023622\"/>\n"
    "  </TfrxReportPage>\n</TfrxReport>\n";

// Message text is plain, so it is never read as markup; the button pressed is returned.
QMessageBox::StandardButton askWithBox(QWidget* parent, const QString& text,
                                       QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Question, kTitle, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (auto* b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("Sim"));
    if (auto* b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("Não"));
    if (auto* b = box.button(QMessageBox::Cancel))
        b->setText(QStringLiteral("Cancelar"));
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void warnWithBox(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Only the first trimmed line is kept; past 40 characters it is cut to 39 plus an ellipsis, so a
// 50-character line gives 40.
QString firstLine(const QString& text)
{
    const QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.size() > 40 ? line.left(39) + QChar(0x2026) : line;
}

QString objectLabel(const ReportObject& o)
{
    QString kind;
    switch (o.kind) {
    case ReportObject::Kind::Text:
        kind = QStringLiteral("Texto: ") + firstLine(o.text);
        break;
    case ReportObject::Kind::Barcode:
        kind = QStringLiteral("Código de barras");
        break;
    case ReportObject::Kind::Picture:
        kind = QStringLiteral("Imagem");
        break;
    case ReportObject::Kind::Line:
        kind = QStringLiteral("Linha");
        break;
    case ReportObject::Kind::Shape:
        kind = QStringLiteral("Forma");
        break;
    }
    // Hidden objects are marked, since the canvas shows them too.
    return o.name + QStringLiteral(" · ") + kind + (o.visible ? QString() : QStringLiteral(" (oculto)"));
}

QString bandLabel(const Band& b)
{
    QString label = b.name + QStringLiteral(" · ") + bandKindName(b.kind);
    if (!b.dataSet.isEmpty())
        label += QStringLiteral(": ") + b.dataSet;
    return label;
}

QString pageLabel(const ReportPage& p)
{
    return QStringLiteral("Página %1 · %2 x %3 mm")
        .arg(p.name, millimetreText(p.paperWidthMm), millimetreText(p.paperHeightMm));
}

// The node's internal pointer, the key items_ maps tree items by.
const void* key(const pugi::xml_node& node)
{
    return node.internal_object();
}

} // namespace

// One edit on the undo stack: done already when pushed.
class EditCommand : public QUndoCommand
{
public:
    // focus is the node's path from pathOf, so nodeAt can find the node again after each replay.
    EditCommand(EditorModeloDialog& dialog, TemplateChange change, std::vector<int> focus)
        : dialog_(dialog), change_(std::move(change)), focus_(std::move(focus))
    {}
    void undo() override { dialog_.replay(change_, false, focus_); }
    void redo() override
    {
        // QUndoStack::push calls redo at once, but the change is already in the document: the
        // first call only clears pushed_, and later calls replay the change.
        if (std::exchange(pushed_, false))
            return;
        dialog_.replay(change_, true, focus_);
    }

private:
    EditorModeloDialog& dialog_;
    TemplateChange change_;
    std::vector<int> focus_;
    bool pushed_ = true;
};

EditorModeloDialog::EditorModeloDialog(Report& report, EditorOptions options, QWidget* parent)
    : QDialog(parent), report_(report), saveWith_(std::move(options.save)), name_(options.name)
{
    setWindowTitle(kTitle);
    setModal(true);
    // Held for the dialog's whole life; the destructor releases it.
    report_.hold();
    prompts_.ask = [this](const QString& text, QMessageBox::StandardButtons buttons) {
        return askWithBox(this, text, buttons);
    };
    prompts_.warn = [this](const QString& text) {
        warnWithBox(this, text);
    };
    // Must run before context_ and the forms are set up, since they use edit_ and target_.
    loadTemplate(report, options);

    context_.edit = edit_.get();
    context_.data = &target_->dataSets();
    context_.edited = [this](const pugi::xml_node& node, bool structural) {
        edited(node, structural);
    };
    context_.warn = [this](const QString& message) {
        prompts_.warn(message);
    };

    undo_ = new QUndoStack(this);
    QAction* undo = undo_->createUndoAction(this, QStringLiteral("Desfazer"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = undo_->createRedoAction(this, QStringLiteral("Refazer"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    addAction(undo);
    addAction(redo);
    // Reaching or leaving the saved point updates the Save button and the status line.
    connect(undo_, &QUndoStack::cleanChanged, this, [this] { updateState(); });

    refresh_ = new QTimer(this);
    refresh_->setSingleShot(true);
    // Typing a text redraws once the keys pause, not at every key.
    refresh_->setInterval(100);
    connect(refresh_, &QTimer::timeout, this, &EditorModeloDialog::refreshNow);

    auto* layout = new QVBoxLayout(this);
    buildActions(layout);
    buildBody(layout);
    // Enter commits a typed measure; it must not also press a button of the
    // dialog (the first would open its field menu).
    for (auto* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    rebuildTree();
    const auto& pages = edit_->model().pages;
    // Starts on the first page, or on nothing when the template has no page.
    select(pages.empty() ? pugi::xml_node() : pages.front().node);
    zoom_->setCurrentIndex(zoom_->findData(1.0));
    // The zoom factor times 96/25.4 gives canvas pixels per mm at 96 dpi, about 3.78 at 100%.
    canvas_->setZoom(zoom_->currentData().toDouble() * 96.0 / 25.4);
    refreshNow();
    updateState();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        fitInto(screen->availableGeometry());
}

void EditorModeloDialog::fitInto(const QRect& available)
{
    // Roomy on a large screen; on a laptop's 1366 x 768 the preferred size
    // would put "Salvar" and the bottom of the panels under the task bar.
    const QSize preferred(std::max(1280, available.width() * 85 / 100),
                          std::max(800, available.height() * 85 / 100));
    if (preferred.width() > available.width() || preferred.height() > available.height()) {
        // Also the size a window manager that ignores the state keeps.
        setGeometry(available);
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Otherwise the window is unmaximized and centred on the screen.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    resize(preferred);
    move(available.center() - QPoint(preferred.width() / 2, preferred.height() / 2));
}

EditorModeloDialog::~EditorModeloDialog()
{
    // The stack, deleted with the children, says it is clean again on its way out.
    disconnect(undo_, nullptr, this, nullptr);
    report_.release();
}

void EditorModeloDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zoom is fitted only on the first show, once the viewport has its real width.
    if (zoomFitted_)
        return;
    zoomFitted_ = true;
    // The largest zoom at which the page fits the width shown: small labels
    // are drawn larger, so that their texts can be read.
    const double available = scroll_->viewport()->width() - 8;
    // Scanning the ascending list keeps the last zoom that fits, with 50% when none does. An A4
    // picture is 258 mm wide: in 792 px, 100% needs 975 px, while 75% needs 731 and is chosen.
    int best = zoom_->findData(0.5);
    for (int i = 0; i < zoom_->count(); ++i)
        if (canvas_->view().sizeMm().width() * zoom_->itemData(i).toDouble() * 96.0 / 25.4 <= available)
            best = i;
    zoom_->setCurrentIndex(best);
    canvas_->setZoom(zoom_->currentData().toDouble() * 96.0 / 25.4);
}

void EditorModeloDialog::setPrompts(EditorPrompts prompts)
{
    // Only the functions given replace the current ones, so a caller may override just ask or just
    // warn.
    if (prompts.ask)
        prompts_.ask = std::move(prompts.ask);
    if (prompts.warn)
        prompts_.warn = std::move(prompts.warn);
}

void EditorModeloDialog::loadTemplate(Report& report, const EditorOptions& options)
{
    // The report is edited in place only when it is loaded and has a file to save to.
    if (report.isLoaded() && !report.fileName().isEmpty()) {
        target_ = &report;
    } else {
        // No file to save to: a copy, so edits that can never be saved do
        // not change what the caller prints either.
        own_ = std::make_unique<Report>();
        // The copy registers each of the report's datasets under the same name, so the canvas
        // draws the same rows.
        const DataSourceSet& data = report.dataSets();
        for (const QString& name : data.names())
            own_->addDataSet(name, data.find(name));
        // The copy starts from the loaded template's bytes, else the built-in template given, else
        // a blank page.
        if (report.isLoaded())
            own_->loadFromBytes(report.document()->toBytes(), report.diagnostics().templateLabel());
        else if (options.builtIn)
            own_->loadBuiltIn(*options.builtIn);
        else
            own_->loadFromBytes(QByteArray(kEmptyA4), QStringLiteral("novo"));
        target_ = own_.get();
    }
    // A copy of the report's notes: what was logged once is not logged again.
    diagnostics_ = target_->diagnostics();
    edit_ = std::make_unique<TemplateEdit>(*target_->document(), diagnostics_);
}

void EditorModeloDialog::buildActions(QVBoxLayout* layout)
{
    auto* bar = new QHBoxLayout;
    const auto button = [this, bar](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    auto* addText = button(QStringLiteral("Adicionar texto"), QStringLiteral("adicionarTexto"));
    auto* addField = button(QStringLiteral("Adicionar campo"), QStringLiteral("adicionarCampo"));
    auto* addBarcode =
        button(QStringLiteral("Adicionar código de barras"), QStringLiteral("adicionarCodigo"));
    auto* addLine = button(QStringLiteral("Adicionar linha"), QStringLiteral("adicionarLinha"));
    auto* addRectangle = button(QStringLiteral("Adicionar retângulo"), QStringLiteral("adicionarRetangulo"));
    addButtons_ = {addText, addField, addBarcode, addLine, addRectangle};
    duplicate_ = button(QStringLiteral("Duplicar"), QStringLiteral("duplicar"));
    delete_ = button(QStringLiteral("Excluir"), QStringLiteral("excluir"));
    bar->addStretch();
    zoom_ = new QComboBox(this);
    zoom_->setObjectName(QStringLiteral("zoom"));
    // Each entry carries its factor as data, 50 giving 0.5; the findData(1.0) and findData(0.5)
    // lookups rely on these values.
    for (int z : {50, 75, 100, 150, 200, 300, 400})
        zoom_->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    bar->addWidget(zoom_);
    save_ = button(QStringLiteral("Salvar"), QStringLiteral("salvar"));
    auto* close = button(QStringLiteral("Fechar"), QStringLiteral("fechar"));

    connect(addText, &QPushButton::clicked, this, [this] { addObject(NewObject::Text); });
    // The field button opens a menu of datasets and fields instead of acting on click.
    addField->setMenu(fieldMenu(target_->dataSets(), addField,
                                [this](const QString& ds, const QString& f) { this->addField(ds, f); }));
    connect(addBarcode, &QPushButton::clicked, this, [this] { addObject(NewObject::Barcode); });
    connect(addLine, &QPushButton::clicked, this, [this] { addObject(NewObject::Line); });
    connect(addRectangle, &QPushButton::clicked, this, [this] { addObject(NewObject::Rectangle); });
    connect(duplicate_, &QPushButton::clicked, this, &EditorModeloDialog::duplicateSelected);
    connect(delete_, &QPushButton::clicked, this, &EditorModeloDialog::deleteSelected);
    connect(save_, &QPushButton::clicked, this, &EditorModeloDialog::save);
    // Close goes through reject(), which asks about unsaved changes first.
    connect(close, &QPushButton::clicked, this, &EditorModeloDialog::reject);
    connect(zoom_, &QComboBox::activated, this,
            [this] { canvas_->setZoom(zoom_->currentData().toDouble() * 96.0 / 25.4); });
    layout->addLayout(bar);
}

void EditorModeloDialog::buildBody(QVBoxLayout* layout)
{
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tree_ = new QTreeWidget(splitter);
    tree_->setObjectName(QStringLiteral("estrutura"));
    tree_->setHeaderLabel(QStringLiteral("Estrutura"));
    tree_->header()->setStretchLastSection(true);
    // The item stores the node's internal pointer, turned back into a node here; syncingTree_
    // stops tree changes made by select() or rebuildTree() from selecting again.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (syncingTree_ || !item)
            return;
        pugi::xml_node node(
            reinterpret_cast<pugi::xml_node_struct*>(item->data(0, Qt::UserRole).value<quintptr>()));
        select(node);
    });

    scroll_ = new QScrollArea(splitter);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    canvas_ = new DesignCanvas;
    scroll_->setWidget(canvas_);
    connect(canvas_, &DesignCanvas::picked, this, &EditorModeloDialog::select);
    connect(canvas_, &DesignCanvas::moveRequested, this, &EditorModeloDialog::moveObject);
    connect(canvas_, &DesignCanvas::resizeRequested, this, &EditorModeloDialog::resizeObject);
    connect(canvas_, &DesignCanvas::deleteRequested, this, &EditorModeloDialog::deleteSelected);

    auto* side = new QScrollArea(splitter);
    side->setWidgetResizable(true);
    properties_ = new QStackedWidget;
    // Index 0 is an empty page, shown when the selection is neither object, band nor page.
    properties_->addWidget(new QWidget);
    objectForm_ = new ObjectForm(context_);
    bandForm_ = new BandForm(context_);
    pageForm_ = new PageForm(context_);
    properties_->addWidget(objectForm_);
    properties_->addWidget(bandForm_);
    properties_->addWidget(pageForm_);
    side->setWidget(properties_);
    side->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The side panel is never narrower than the forms, since it has no horizontal scroll bar.
    side->setMinimumWidth(properties_->sizeHint().width() + 24);

    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    splitter->setStretchFactor(2, 3);
    splitter->setSizes({260, 640, 360});
    layout->addWidget(splitter, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("situacao"));
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);
}

void EditorModeloDialog::rebuildTree()
{
    // Clearing and refilling the tree fires currentItemChanged; the flag keeps that from changing
    // the selection, and restoring the old value keeps an outer caller's guard.
    const bool wasSyncing = syncingTree_;
    syncingTree_ = true;
    tree_->clear();
    items_.clear();
    const auto store = [this](QTreeWidgetItem* item, const pugi::xml_node& node) {
        item->setData(0, Qt::UserRole,
                      QVariant::fromValue(reinterpret_cast<quintptr>(node.internal_object())));
        items_.insert(key(node), item);
    };
    for (const auto& page : edit_->model().pages) {
        auto* pageItem = new QTreeWidgetItem(tree_, {pageLabel(page)});
        store(pageItem, page.node);
        for (const auto& band : page.bands) {
            auto* bandItem = new QTreeWidgetItem(pageItem, {bandLabel(band)});
            store(bandItem, band.node);
            for (const auto& o : band.objects)
                store(new QTreeWidgetItem(bandItem, {objectLabel(o)}), o.node);
        }
    }
    tree_->expandAll();
    // The current selection's item is made current again when it still exists.
    if (auto* item = treeItem(selection_))
        tree_->setCurrentItem(item);
    syncingTree_ = wasSyncing;
}

QTreeWidgetItem* EditorModeloDialog::treeItem(const pugi::xml_node& node) const
{
    return items_.value(key(node), nullptr);
}

void EditorModeloDialog::updateTreeText(const pugi::xml_node& node)
{
    QTreeWidgetItem* item = treeItem(node);
    if (!item)
        return;
    // Checked as object, then band, then page; a node of none of these keeps its text.
    if (const ReportObject* o = edit_->object(node))
        item->setText(0, objectLabel(*o));
    else if (const Band* b = edit_->band(node))
        item->setText(0, bandLabel(*b));
    else if (const ReportPage* p = edit_->page(node))
        item->setText(0, pageLabel(*p));
}

void EditorModeloDialog::select(const pugi::xml_node& node)
{
    selection_ = node;
    // The tree follows the selection without its signal calling select() again.
    syncingTree_ = true;
    if (auto* item = treeItem(node))
        tree_->setCurrentItem(item);
    syncingTree_ = false;
    canvas_->setSelection(node);
    showProperties();
    updateState();
}

void EditorModeloDialog::showProperties()
{
    if (edit_->object(selection_)) {
        objectForm_->load(selection_);
        properties_->setCurrentWidget(objectForm_);
    } else if (edit_->band(selection_)) {
        bandForm_->load(selection_);
        properties_->setCurrentWidget(bandForm_);
    } else if (edit_->page(selection_)) {
        pageForm_->load(selection_);
        properties_->setCurrentWidget(pageForm_);
    } else {
        properties_->setCurrentIndex(0);
    }
}

const ReportPage* EditorModeloDialog::currentPage()
{
    const auto place = edit_->find(selection_);
    const auto& pages = edit_->model().pages;
    if (pages.empty())
        return nullptr;
    // When the selection is not found in the model, the first page is used.
    return &pages[place ? static_cast<size_t>(place->page) : 0];
}

bool EditorModeloDialog::hasChanges() const
{
    return !undo_->isClean();
}

void EditorModeloDialog::edited(const pugi::xml_node& node, bool structural)
{
    // Takes what was recorded since beginChange; an empty change pushes no undo step but still
    // redraws.
    TemplateChange change = edit_->takeChange();
    if (!change.empty())
        undo_->push(new EditCommand(*this, std::move(change), edit_->pathOf(node)));
    // Structural marks accumulate until refreshNow() rebuilds the tree.
    structural_ = structural_ || structural;
    // An object edit makes only its band stale, a band edit that band, and any other edit, such as
    // a page's, every band.
    if (edit_->object(node)) {
        canvas_->view().bandChanged(edit_->bandOf(node));
        touched_.append(node);
    } else if (edit_->band(node)) {
        canvas_->view().bandChanged(node);
        touched_.append(node);
    } else {
        canvas_->view().allChanged();
        touched_.append(node);
    }
    updateState();
    // Restarting the single-shot timer redraws 100 ms after the last edit.
    refresh_->start();
}

void EditorModeloDialog::refreshNow()
{
    // Stopping the timer keeps a direct call from being followed by a second refresh.
    refresh_->stop();
    // Only the page holding the selection is laid out and drawn.
    if (const ReportPage* page = currentPage()) {
        canvas_->view().update(*page, target_->dataSets(), diagnostics_);
        canvas_->redraw();
    }
    if (structural_) {
        structural_ = false;
        rebuildTree();
    } else {
        for (const auto& node : touched_)
            updateTreeText(node);
    }
    touched_.clear();
    // The selection is set again on the redrawn picture, whose rects may have moved.
    canvas_->setSelection(selection_);
}

pugi::xml_node EditorModeloDialog::targetBand()
{
    // The object's band, the selected band, else the current page's first band; a null node
    // disables the add buttons.
    if (edit_->object(selection_))
        return edit_->bandOf(selection_);
    if (edit_->band(selection_))
        return selection_;
    if (const ReportPage* page = currentPage())
        if (!page->bands.empty())
            return page->bands.front().node;
    return {};
}

pugi::xml_node EditorModeloDialog::addObject(NewObject kind, const QString& text)
{
    const pugi::xml_node band = targetBand();
    if (!band) {
        prompts_.warn(QStringLiteral("O modelo não tem nenhuma banda onde colocar o objeto."));
        return {};
    }
    pugi::xml_node node;
    // Structural, since the tree gains an item; refreshNow() runs before select() so the new node
    // has a tree item and a canvas rect.
    if (!context_.apply(
            band, [&] { node = edit_->addObject(band, kind, text); }, true))
        return {};
    refreshNow();
    select(node);
    return node;
}

pugi::xml_node EditorModeloDialog::addField(const QString& dataSet, const QString& field)
{
    return addObject(NewObject::Text, TemplateEdit::fieldText(dataSet, field));
}

void EditorModeloDialog::duplicateSelected()
{
    if (!edit_->object(selection_))
        return;
    pugi::xml_node copy;
    if (!context_.apply(
            selection_, [&] { copy = edit_->duplicate(selection_); }, true))
        return;
    refreshNow();
    select(copy);
}

void EditorModeloDialog::deleteSelected()
{
    if (!edit_->object(selection_))
        return;
    // The band is read before the removal, while the node can still be resolved.
    const pugi::xml_node band = edit_->bandOf(selection_);
    const pugi::xml_node gone = selection_;
    if (!context_.apply(
            band, [&] { edit_->remove(gone); }, true))
        return;
    // The selection moves off the removed node before refreshNow() reapplies it to the canvas.
    selection_ = band;
    refreshNow();
    select(band);
}

void EditorModeloDialog::replay(const TemplateChange& change, bool forward, const std::vector<int>& focus)
{
    if (forward)
        edit_->redo(change);
    else
        edit_->undo(change);
    // A replayed change may touch any band and the tree, so every layout is dropped and the tree
    // is rebuilt.
    canvas_->view().allChanged();
    structural_ = true;
    pugi::xml_node node = edit_->nodeAt(focus);
    // When the path no longer leads to a node of the model, the first page is selected.
    if (!edit_->find(node)) {
        const auto& pages = edit_->model().pages;
        node = pages.empty() ? pugi::xml_node() : pages.front().node;
    }
    selection_ = node;
    refreshNow();
    select(node);
}

void EditorModeloDialog::moveObject(const pugi::xml_node& node, QPointF deltaMm)
{
    const ReportObject* o = edit_->object(node);
    if (!o || deltaMm.isNull())
        return;
    // The delta is applied to the band-relative geometry; a zero move records nothing.
    const QRectF rect = o->geometry.translated(deltaMm);
    if (context_.apply(node, [&] { edit_->setGeometry(node, rect); }))
        refreshNow();
    // The form is reloaded even after a refusal, so it shows the geometry that was kept.
    showProperties();
}

void EditorModeloDialog::resizeObject(const pugi::xml_node& node, const QRectF& pageRectMm)
{
    if (!edit_->object(node))
        return;
    // The canvas gives the rect in picture mm; subtracting the band's origin makes it
    // band-relative. A band at (34, 10) and a rect at (44, 15) of 20 x 5 gives (10, 5) of 20 x 5.
    const QRectF rect = pageRectMm.translated(-canvas_->view().objectOrigin(node));
    if (context_.apply(node, [&] { edit_->setGeometry(node, rect); }))
        refreshNow();
    showProperties();
}

bool EditorModeloDialog::save()
{
    if (!canSave())
        return false;
    // A pending timed refresh is done first.
    refreshNow();
    try {
        if (saveWith_) {
            // The save function may return a name for the status line; an empty one keeps the
            // previous name.
            const QString name = saveWith_(*target_);
            if (!name.isEmpty())
                name_ = name;
        } else {
            target_->save();
        }
    } catch (const std::exception& e) {
        prompts_.warn(QString::fromUtf8(e.what()) +
                      QStringLiteral("\n\nO arquivo do modelo ficou como estava antes de salvar."));
        return false;
    }
    // The saved point is set here.
    undo_->setClean();
    saved_ = true;
    updateState();
    return true;
}

bool EditorModeloDialog::confirmClose()
{
    if (!hasChanges())
        return true;
    // With no file, the only choice is to discard or stay.
    if (!canSave())
        return prompts_.ask(QStringLiteral("Este modelo não tem arquivo e as alterações serão perdidas. "
                                           "Deseja fechar mesmo assim?"),
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    const auto answer = prompts_.ask(QStringLiteral("O modelo foi alterado. Deseja salvar as alterações?"),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return save();
    // Cancel, or closing the box, keeps the dialog open.
    if (answer != QMessageBox::No)
        return false;
    // What prints from now on is what the file holds.
    try {
        target_->revert();
        // The old document is gone: nothing may reach it, not even the
        // state refresh that clearing the stack sets off.
        selection_ = pugi::xml_node();
        // A new edit on the reverted document, and the forms' context pointed at it.
        edit_ = std::make_unique<TemplateEdit>(*target_->document(), diagnostics_);
        context_.edit = edit_.get();
        // Clearing makes the stack clean, which emits cleanChanged and so runs updateState(); that
        // is why edit_ and selection_ are reset before this call.
        undo_->clear();
    } catch (const std::exception& e) {
        prompts_.warn(QStringLiteral("Não foi possível descartar as alterações: ") +
                      QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void EditorModeloDialog::reject()
{
    if (confirmClose())
        QDialog::reject();
}

void EditorModeloDialog::updateState()
{
    const bool object = edit_->object(selection_) != nullptr;
    // The add buttons are enabled whenever some band could take a new object.
    const bool band = static_cast<bool>(targetBand());
    for (auto* b : addButtons_)
        b->setEnabled(band);
    duplicate_->setEnabled(object);
    delete_->setEnabled(object);
    save_->setEnabled(canSave());
    // Without a file to save to, the status says so in place of the name.
    if (!canSave())
        status_->setText(QStringLiteral("Modelo sem arquivo: as alterações não podem ser salvas."));
    else
        // Where the data folder lies means nothing to a user: the model's name.
        status_->setText((name_.isEmpty()
                              ? QStringLiteral("Arquivo: ") + QFileInfo(target_->fileName()).fileName()
                              : QStringLiteral("Modelo: ") + name_) +
                         (hasChanges() ? QStringLiteral("  (alterado)") : QString()));
}

} // namespace zk::report
