// "Editor de modelo" driven as a user would, offscreen: pick an object on
// the page, change it in the property panel, add and remove objects, save
// or close; and what the editor must never do (write elsewhere, lose the
// file, let a late download replace the template under it).
#include "report/screens/abrireditormodelo.h"
#include "report/units.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace zk::report;
using namespace zk::test;

namespace {

// Looks the name up in the model the dialog edits, so the node compares equal to what selected()
// returns and to what the canvas draws.
pugi::xml_node nodeNamed(EditorModeloDialog& dialog, const char* name)
{
    return elementNamed(dialog.edit().model(), name);
}

// Throws instead of returning null, so a missing or renamed object name fails the test with that
// name rather than crashing on a null pointer.
template <typename T> T* widget(EditorModeloDialog& dialog, const char* name)
{
    T* w = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        throw std::runtime_error(std::string("no widget ") + name);
    return w;
}

// Clicks the middle of an object as the page shows it.
void clickOn(EditorModeloDialog& dialog, const pugi::xml_node& node)
{
    // objectRect is in page millimetres and zoom turns them into canvas pixels: an object centred
    // at (30, 10) mm at zoom 4 is clicked at pixel (120, 40).
    auto* canvas = dialog.findChild<DesignCanvas*>();
    const QRectF mm = canvas->view().objectRect(node);
    const double scale = canvas->zoom();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, (mm.center() * scale).toPoint());
}

// Stands in for the dialog's message boxes: it records each question and warning, and gives every
// question the same answer, Cancel unless a test changes it.
struct Asked
{
    QStringList questions;
    QStringList warnings;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;

    // The callbacks hold this, so the Asked object must outlive any dialog given these prompts.
    EditorPrompts prompts()
    {
        return {[this](const QString& text, QMessageBox::StandardButtons) {
                    questions << text;
                    return answer;
                },
                [this](const QString& text) {
                    warnings << text;
                }};
    }
};

class EditorOnAFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path_ = dir_.filePath(QStringLiteral("etiqueta.fr3"));
        original_ = builtInTemplateBytes(BuiltInTemplate::DefaultLabel);
        // An element type the editor does not know is added, so every save check also shows that
        // it survives; attributeDifferences would report it if it were dropped.
        original_.replace("<Style/>", "<Style/>\n  <TfrxFutureThing A=\"1\">x</TfrxFutureThing>");
        ASSERT_TRUE(writeFile(path_, original_));
        // Loaded from the file, so saves write back to path_, which the tests compare against
        // original_.
        report_.loadFromFile(path_);
        // One label record, so the field menus list the label's fields, such as sku and unidade.
        report_.addDataSet(
            QStringLiteral("fsProdutosEtiqueta"),
            table(labelFields(), {labelRecord(QStringLiteral("Arroz tipo 1"), 25.9,
                                              QStringLiteral("2990000001238"), QStringLiteral("UN"), 123)}));
        dialog_ = std::make_unique<EditorModeloDialog>(report_);
        // Prompts are set before the dialog is shown, so no real message box can open.
        dialog_->setPrompts(asked_.prompts());
        dialog_->show();
    }

    QTemporaryDir dir_;
    QString path_;
    QByteArray original_;
    Report report_;
    Asked asked_;
    // Declared after report_ and asked_, dialog_ is destroyed first, while the report it edits and
    // the prompts it calls still exist.
    std::unique_ptr<EditorModeloDialog> dialog_;
};

TEST_F(EditorOnAFile, MovingAnObjectAndChangingItsTextSavesOnlyThoseAttributes)
{
    const pugi::xml_node rs = nodeNamed(*dialog_, "MemoRS");
    clickOn(*dialog_, rs);
    ASSERT_EQ(dialog_->selected(), rs);
    // The structure tree shows the selected object's name followed by its text.
    EXPECT_EQ(widget<QTreeWidget>(*dialog_, "estrutura")->currentItem()->text(0),
              QStringLiteral("MemoRS · Texto: R$:"));

    widget<QDoubleSpinBox>(*dialog_, "posicaoX")->setValue(8.4);
    widget<QDoubleSpinBox>(*dialog_, "posicaoY")->setValue(11.6);
    auto* text = widget<QPlainTextEdit>(*dialog_, "texto");
    // Selecting everything first makes the typing replace the whole text.
    text->selectAll();
    // Typed as keys where the test library can, the rest as input.
    QTest::keyClicks(text, QStringLiteral("Pre"));
    text->insertPlainText(QStringLiteral("ço:"));
    EXPECT_TRUE(dialog_->hasChanges());
    QTest::mouseClick(widget<QPushButton>(*dialog_, "salvar"), Qt::LeftButton);

    EXPECT_FALSE(dialog_->hasChanges());
    EXPECT_TRUE(asked_.warnings.isEmpty()) << asked_.warnings.join('\n').toStdString();
    // Only MemoRS's Left, Top and Text differ; the unknown element and every other object are
    // written back unchanged.
    EXPECT_EQ(
        attributeDifferences(original_, readFile(path_)),
        (QStringList{QStringLiteral("TfrxMemoView MemoRS@Left"), QStringLiteral("TfrxMemoView MemoRS@Text"),
                     QStringLiteral("TfrxMemoView MemoRS@Top")}));
    EXPECT_EQ(widget<QTreeWidget>(*dialog_, "estrutura")->currentItem()->text(0),
              QStringLiteral("MemoRS · Texto: Preço:"));
    // Only the loaded file was written, and no other file appeared.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("etiqueta.fr3")});
}

TEST_F(EditorOnAFile, AddsEveryKindOfObjectAFieldDuplicatesAndDeletes)
{
    clickOn(*dialog_, nodeNamed(*dialog_, "MemoPreco"));
    // Each button adds one object of its kind to the selected object's band, named Memo1,
    // BarCode1, Line1 and Shape1.
    for (const char* name : {"adicionarTexto", "adicionarCodigo", "adicionarLinha", "adicionarRetangulo"})
        QTest::mouseClick(widget<QPushButton>(*dialog_, name), Qt::LeftButton);
    QMenu* fields = widget<QPushButton>(*dialog_, "adicionarCampo")->menu();
    // The signal is emitted by hand so the menu's actions exist without opening the menu.
    emit fields->aboutToShow();
    QAction* sku = nullptr;
    for (QAction* a : fields->findChildren<QAction*>())
        if (a->text() == QLatin1String("sku"))
            sku = a;
    ASSERT_TRUE(sku);
    sku->trigger();
    const pugi::xml_node field = dialog_->selected();
    // A field added from the menu is a memo whose text is the dataset field in brackets.
    EXPECT_EQ(dialog_->edit().object(field)->text, QStringLiteral("[fsProdutosEtiqueta.\"sku\"]"));
    QTest::mouseClick(widget<QPushButton>(*dialog_, "duplicar"), Qt::LeftButton);
    // The copy of Memo2 takes the next free memo name.
    EXPECT_STREQ(dialog_->selected().attribute("Name").value(), "Memo3");
    QTest::mouseClick(widget<QPushButton>(*dialog_, "excluir"), Qt::LeftButton);
    // Once Memo3 is deleted, the selection falls back to its band.
    EXPECT_TRUE(dialog_->edit().band(dialog_->selected()));

    const auto& objects = dialog_->edit().model().pages[0].bands[0].objects;
    QStringList names;
    for (const auto& o : objects)
        names << o.name;
    // The template's own 7 objects come first; the five added ones follow in order, and the
    // deleted copy is gone.
    EXPECT_EQ(names.mid(7),
              (QStringList{QStringLiteral("Memo1"), QStringLiteral("BarCode1"), QStringLiteral("Line1"),
                           QStringLiteral("Shape1"), QStringLiteral("Memo2")}));
    QTreeWidgetItem* band = widget<QTreeWidget>(*dialog_, "estrutura")->topLevelItem(0)->child(0);
    // 7 + 5 = 12 objects are listed under the first band.
    EXPECT_EQ(band->childCount(), 12);

    // "Inserir campo" puts the field where the cursor is.
    clickOn(*dialog_, field);
    auto* text = widget<QPlainTextEdit>(*dialog_, "texto");
    // With the cursor at the end, the inserted field is appended after sku.
    text->moveCursor(QTextCursor::End);
    QMenu* insert = widget<QPushButton>(*dialog_, "inserirCampo")->menu();
    emit insert->aboutToShow();
    for (QAction* a : insert->findChildren<QAction*>())
        if (a->text() == QLatin1String("unidade"))
            a->trigger();
    EXPECT_EQ(dialog_->edit().object(field)->text,
              QStringLiteral("[fsProdutosEtiqueta.\"sku\"][fsProdutosEtiqueta.\"unidade\"]"));
}

TEST_F(EditorOnAFile, AValuePastItsBoundIsRefusedWithAMessageAndPutBack)
{
    // Selecting the page node shows the page's fields, the margins among them.
    dialog_->select(dialog_->edit().model().pages[0].node);
    auto* margin = widget<QDoubleSpinBox>(*dialog_, "margemEsquerda");
    // 80 mm is over the 50 mm bound: the box goes back to the template's 1 mm, one warning is
    // shown and nothing counts as a change.
    margin->setValue(80);
    ASSERT_EQ(asked_.warnings.size(), 1);
    EXPECT_EQ(asked_.warnings[0], QStringLiteral("A margem esquerda deve ficar entre 0 e 50 mm."));
    EXPECT_DOUBLE_EQ(margin->value(), 1);
    EXPECT_FALSE(dialog_->hasChanges());
    // The boxes themselves stop at the bounds the template can hold.
    clickOn(*dialog_, nodeNamed(*dialog_, "MemoRS"));
    auto* width = widget<QDoubleSpinBox>(*dialog_, "largura");
    // The spin boxes clamp on their own: 1e9 becomes kMaxEditMm and -5 becomes 0.
    width->setValue(1e9);
    EXPECT_DOUBLE_EQ(width->value(), kMaxEditMm);
    width->setValue(-5);
    EXPECT_DOUBLE_EQ(width->value(), 0);
}

// The entry point the screens call: modal, and true only when the template
// was saved.
TEST_F(EditorOnAFile, EditarModeloSaysWhetherTheTemplateWasSaved)
{
    // The fixture's dialog is closed so the dialog EditarModelo opens is the only one and is found
    // as the active modal widget.
    dialog_.reset();
    for (const bool saveIt : {false, true}) {
        // A zero timer fires once the modal loop has started, so the dialog exists by then;
        // clicking fechar ends the call that opened it.
        QTimer::singleShot(0, [saveIt] {
            auto* open = qobject_cast<EditorModeloDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(open);
            if (saveIt) {
                open->select(nodeNamed(*open, "MasterData1"));
                widget<QDoubleSpinBox>(*open, "alturaBanda")->setValue(35);
                QTest::mouseClick(widget<QPushButton>(*open, "salvar"), Qt::LeftButton);
            }
            QTest::mouseClick(widget<QPushButton>(*open, "fechar"), Qt::LeftButton);
        });
        // The first pass only closes, so nothing is saved; the second sets the band height to 35
        // and saves before closing.
        EXPECT_EQ(EditarModelo(report_, nullptr), saveIt);
    }
    // The file differs only because of the second pass.
    EXPECT_NE(readFile(path_), original_);
}

// The status line names the model, never the data folder it lies in.
struct StatusCase
{
    const char* name;
    QString model;
    QString shown;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatusLine : public EditorOnAFile, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(StatusLine, ShowsTheModelsNameWithoutTheFolder)
{
    // The fixture's dialog is closed so the status line comes from the dialog built with these
    // options.
    dialog_.reset();
    EditorOptions options;
    options.name = GetParam().model;
    EditorModeloDialog dialog(report_, options);
    const QString text = widget<QLabel>(dialog, "situacao")->text();
    EXPECT_EQ(text, GetParam().shown);
    // The temporary folder holding the file never appears, whether a name is given or the file
    // name is shown.
    EXPECT_FALSE(text.contains(dir_.path()));
}

INSTANTIATE_TEST_SUITE_P(Names, StatusLine,
                         ::testing::Values(StatusCase{"Named", QStringLiteral("Etiqueta gôndola 1 coluna"),
                                                      QStringLiteral("Modelo: Etiqueta gôndola 1 coluna")},
                                           StatusCase{"Unnamed", QString(),
                                                      QStringLiteral("Arquivo: etiqueta.fr3")}),
                         RowName{});

// A caller that says where "Salvar" writes (a copy made at the first save):
// the template's own file is left alone and the name the save gives is shown.
TEST_F(EditorOnAFile, ASaveTheCallerGivesWritesWhereItSaysAndShowsTheNewName)
{
    dialog_.reset();
    const QString copy = dir_.filePath(QStringLiteral("copia.fr3"));
    EditorOptions options;
    options.name = QStringLiteral("Padrão");
    int saves = 0;
    // The first call saves to a copy and returns the name to show. Later calls save the report
    // where it now is, which is the copy, and return an empty name.
    options.save = [&](Report& r) {
        ++saves;
        if (saves == 1)
            r.saveAs(copy);
        else
            r.save();
        return saves == 1 ? QStringLiteral("Padrão - Personalizado") : QString();
    };
    EditorModeloDialog dialog(report_, options);
    dialog.setPrompts(asked_.prompts());
    dialog.select(nodeNamed(dialog, "MasterData1"));
    widget<QDoubleSpinBox>(dialog, "alturaBanda")->setValue(35);
    ASSERT_TRUE(dialog.save());
    // The loaded file is untouched, because the only write went to the copy.
    EXPECT_EQ(readFile(path_), original_);
    EXPECT_EQ(report_.fileName(), copy);
    EXPECT_EQ(widget<QLabel>(dialog, "situacao")->text(), QStringLiteral("Modelo: Padrão - Personalizado"));
    widget<QDoubleSpinBox>(dialog, "alturaBanda")->setValue(36);
    ASSERT_TRUE(dialog.save());
    EXPECT_EQ(saves, 2);
    // The empty name returned by the second save leaves the name shown by the first.
    EXPECT_EQ(widget<QLabel>(dialog, "situacao")->text(), QStringLiteral("Modelo: Padrão - Personalizado"));
    EXPECT_EQ(readFile(path_), original_);
    EXPECT_NE(readFile(copy), original_);
}

// The caller's save is all "Salvar" writes: a routine that writes the
// template elsewhere and leaves the report on the file it was loaded from
// (the shop-wide one) must find that file as it was, save after save.
TEST_F(EditorOnAFile, ASaveTheCallerGivesIsTheOnlyWriteEvenWhenTheReportStaysOnItsFile)
{
    dialog_.reset();
    const QString copy = dir_.filePath(QStringLiteral("copia.fr3"));
    EditorOptions options;
    // Writes the document to the copy without moving the report off path_, so any write the dialog
    // made to path_ on its own would show up as a change.
    options.save = [&](Report& r) {
        r.document()->save(copy);
        return QString();
    };
    EditorModeloDialog dialog(report_, options);
    dialog.setPrompts(asked_.prompts());
    dialog.select(nodeNamed(dialog, "MasterData1"));
    for (const double height : {35.0, 36.0}) {
        widget<QDoubleSpinBox>(dialog, "alturaBanda")->setValue(height);
        ASSERT_TRUE(dialog.save());
        EXPECT_EQ(readFile(path_), original_) << "after the save at " << height << " mm";
        // The copy holds the edited document as it stood at each save.
        EXPECT_EQ(readFile(copy), report_.document()->toBytes());
    }
    EXPECT_EQ(report_.fileName(), path_);
    EXPECT_NE(readFile(copy), original_);
}

// A save the caller refuses says why and leaves the template to save again.
TEST_F(EditorOnAFile, ARefusedCallersSaveKeepsTheChangesToSave)
{
    dialog_.reset();
    EditorOptions options;
    // The exception's message must reach the user as a warning, and the edits must stay unsaved
    // rather than be lost.
    options.save = [](Report&) -> QString {
        throw std::runtime_error("Sem espaço para a cópia.");
    };
    EditorModeloDialog dialog(report_, options);
    dialog.setPrompts(asked_.prompts());
    dialog.select(nodeNamed(dialog, "MasterData1"));
    widget<QDoubleSpinBox>(dialog, "alturaBanda")->setValue(35);
    EXPECT_FALSE(dialog.save());
    EXPECT_TRUE(dialog.hasChanges());
    EXPECT_FALSE(dialog.wasSaved());
    ASSERT_EQ(asked_.warnings.size(), 1);
    EXPECT_TRUE(asked_.warnings.front().startsWith(QStringLiteral("Sem espaço para a cópia.")));
    EXPECT_EQ(readFile(path_), original_);
}

// One answer to the close question: whether the dialog closes, whether the file is rewritten, and
// the band height the report's document holds afterwards, where 40 is the edit and 28 the height
// before it.
struct CloseCase
{
    const char* name;
    QMessageBox::StandardButton answer;
    bool closes;
    bool fileChanged;
    double heightInTheReport; // of the band, after the answer
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClosingWithChanges : public EditorOnAFile, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(ClosingWithChanges, AsksAndDoesWhatTheAnswerSays)
{
    const CloseCase& c = GetParam();
    dialog_->select(nodeNamed(*dialog_, "MasterData1"));
    widget<QDoubleSpinBox>(*dialog_, "alturaBanda")->setValue(40);
    asked_.answer = c.answer;
    // Closing with an unsaved change asks exactly this one question.
    QTest::mouseClick(widget<QPushButton>(*dialog_, "fechar"), Qt::LeftButton);
    EXPECT_EQ(asked_.questions,
              QStringList{QStringLiteral("O modelo foi alterado. Deseja salvar as alterações?")});
    // Cancel leaves the dialog open with the edit in place; No closes and restores 28 without
    // writing; Yes writes the file and keeps 40.
    EXPECT_EQ(dialog_->isVisible(), !c.closes);
    EXPECT_EQ(readFile(path_) != original_, c.fileChanged);
    EXPECT_NEAR(report_.document()->model().pages[0].bands[0].heightMm, c.heightInTheReport, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Answers, ClosingWithChanges,
                         ::testing::Values(CloseCase{"CancelKeepsEditing", QMessageBox::Cancel, false, false,
                                                     40},
                                           CloseCase{"NoDropsTheChanges", QMessageBox::No, true, false, 28},
                                           CloseCase{"YesSavesThem", QMessageBox::Yes, true, true, 40}),
                         RowName{});

TEST_F(EditorOnAFile, ClosingWithoutChangesAsksNothing)
{
    QTest::mouseClick(widget<QPushButton>(*dialog_, "fechar"), Qt::LeftButton);
    EXPECT_TRUE(asked_.questions.isEmpty());
    EXPECT_FALSE(dialog_->isVisible());
}

// A save that fails part way (the disk fills: here a file-size limit) says
// why, keeps the changes for another try and leaves the file as it was.
TEST_F(EditorOnAFile, AFailedSaveSaysWhyAndKeepsTheOriginalFile)
{
    // A hundred more text objects make the saved file larger than the original, so a size limit
    // equal to the original's size stops the write part way.
    for (int i = 0; i < 100; ++i)
        dialog_->addObject(NewObject::Text, QStringLiteral("um texto que faz o arquivo crescer"));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Past the limit the process would get SIGXFSZ, whose default action ends it; with the signal
    // ignored, the write fails with an error the save can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(original_.size());
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = dialog_->save();
    // The old limit and signal action are restored before any check, so a failing expectation
    // cannot leave them in place.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    ASSERT_EQ(asked_.warnings.size(), 1);
    EXPECT_TRUE(asked_.warnings[0].startsWith(QStringLiteral("Não foi possível gravar o modelo")))
        << asked_.warnings[0].toStdString();
    EXPECT_TRUE(dialog_->hasChanges());
    // The file still holds the original bytes, not a cut-off copy.
    EXPECT_EQ(readFile(path_), original_);
    // With the limit lifted, the same changes save.
    EXPECT_TRUE(dialog_->save());
    Report again;
    again.loadFromFile(path_);
    // 7 template objects + 100 added = 107.
    EXPECT_EQ(again.document()->model().pages[0].bands[0].objects.size(), 107u);
}

// A template download that ends while the editor is open (the cache then
// loads it into the report) waits until the editor closes.
TEST_F(EditorOnAFile, ALoadArrivingWhileOpenLeavesTheEditorAlone)
{
    const QString downloaded = dir_.filePath(QStringLiteral("baixado.fr3"));
    ASSERT_TRUE(writeFile(downloaded, builtInTemplateBytes(BuiltInTemplate::VolumeLabel)));
    TemplateDocument* editing = report_.document();
    // The load is held back: the report keeps the document the editor works on.
    report_.loadFromFile(downloaded);
    EXPECT_EQ(report_.document(), editing);
    dialog_->select(nodeNamed(*dialog_, "MasterData1"));
    widget<QDoubleSpinBox>(*dialog_, "alturaBanda")->setValue(30);
    EXPECT_TRUE(dialog_->save());
    // The save still goes to the file being edited.
    EXPECT_EQ(report_.fileName(), path_);
    dialog_.reset();
    // Once the editor is destroyed, the held-back load takes effect.
    EXPECT_EQ(report_.fileName(), downloaded);
    EXPECT_NE(readFile(path_), original_);
    // The downloaded file was only read, never written.
    EXPECT_EQ(readFile(downloaded), builtInTemplateBytes(BuiltInTemplate::VolumeLabel));
}

// prepare sets up the report before the editor opens, builtIn becomes the editor's option, and
// firstBand is the first band's name and data set joined by a colon.
struct NoFileCase
{
    const char* name;
    std::function<void(Report&)> prepare;
    std::optional<BuiltInTemplate> builtIn;
    double paperWidthMm;
    QString firstBand;
};

void PrintTo(const NoFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class WithoutAFile : public ::testing::TestWithParam<NoFileCase>
{
};

TEST_P(WithoutAFile, OpensALayoutWithSaveDisabledAndLeavesTheReportAsItWas)
{
    const NoFileCase& c = GetParam();
    Report report;
    c.prepare(report);
    // Holds the report's bytes before the editor opens, or nothing when no template is loaded, to
    // show the editor leaves the report as it found it.
    const QByteArray before = report.isLoaded() ? report.document()->toBytes() : QByteArray();
    EditorOptions options;
    options.builtIn = c.builtIn;
    Asked asked;
    // Yes is the answer to the close question, so even a request to save must write nothing when
    // there is no file.
    asked.answer = QMessageBox::Yes;
    {
        // The dialog lives in its own scope so it is gone before the report is compared.
        EditorModeloDialog dialog(report, options);
        dialog.setPrompts(asked.prompts());
        EXPECT_FALSE(widget<QPushButton>(dialog, "salvar")->isEnabled());
        EXPECT_FALSE(dialog.canSave());
        EXPECT_FALSE(dialog.save());
        EXPECT_EQ(widget<QLabel>(dialog, "situacao")->text(),
                  QStringLiteral("Modelo sem arquivo: as alterações não podem ser salvas."));
        const auto& page = dialog.edit().model().pages.at(0);
        EXPECT_DOUBLE_EQ(page.paperWidthMm, c.paperWidthMm);
        EXPECT_EQ(page.bands.at(0).name + QLatin1Char(':') + page.bands.at(0).dataSet, c.firstBand);
        // A change is made so that reject has something to ask about.
        dialog.addObject(NewObject::Text, QStringLiteral("novo"));
        dialog.reject();
        EXPECT_EQ(asked.questions.size(), 1);
    }
    EXPECT_EQ(report.isLoaded() ? report.document()->toBytes() : QByteArray(), before);
}

// With a built-in given, the editor shows it (the 100 mm volume label); with none, an empty 210 mm
// page with a title band; a report already holding the labels shows those.
INSTANTIATE_TEST_SUITE_P(Reports, WithoutAFile,
                         ::testing::Values(NoFileCase{"NoTemplateOfAKindWithABuiltIn", [](Report&) {},
                                                      BuiltInTemplate::VolumeLabel, 100,
                                                      QStringLiteral("MasterData1:FrxDsNotaFiscal")},
                                           NoFileCase{"NoTemplateAtAll", [](Report&) {}, std::nullopt, 210,
                                                      QStringLiteral("ReportTitle1:")},
                                           NoFileCase{"BuiltInHeld", [](Report& r) { withLabels(r, 2); },
                                                      std::nullopt, 100,
                                                      QStringLiteral("MasterData1:fsProdutosEtiqueta")}),
                         RowName{});

// Templates from outside: scripts, unknown objects, thousands of objects
// and a large embedded picture open, and a save keeps them.
TEST(EditorOnALargeTemplate, OpensAndSavesKeepingScriptsUnknownObjectsAndPictures)
{
    QString objects;
    // The memos form a grid of 50 columns 4 mm apart and rows 2.5 mm apart, so M7 sits at (28, 0)
    // mm and M4999 at (196, 247.5) mm, inside the 260 mm band.
    for (int i = 0; i < 5000; ++i)
        objects += memo(QStringLiteral("M%1").arg(i), (i % 50) * 4, (i / 50) * 2.5, 4, 2.5,
                        QStringLiteral("%1").arg(i));
    // The 8-byte PNG signature followed by 20 MiB of one repeated byte; hex doubles that to just
    // over 40 MiB of attribute text.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(20 * 1024 * 1024, '\x5a');
    objects +=
        QStringLiteral("<TfrxPictureView Name=\"Logo\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"40\" "
                       "Picture.PropData=\"%1\"/><TfrxGaugeView Name=\"Medidor\" Valor=\"7\"/>")
            .arg(QString::fromLatin1(picture.toHex()));
    // The root gets a script in ScriptText.Text with encoded line breaks, which the save must
    // carry through.
    const QByteArray xml = templateWithBands(
        QStringLiteral("<TfrxMasterData Name=\"Dados\" Height=\"%1\" RowCount=\"1\">%2</TfrxMasterData>")
            .arg(px(260), objects),
        QStringLiteral("PaperSize=\"9\""),
        QStringLiteral("ScriptText.Text=\"begin&#13;&#10;  Dados.Visible := False;&#13;&#10;end.\""));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.fr3"));
    ASSERT_TRUE(writeFile(path, xml));
    Report report;
    report.loadFromFile(path);
    EditorModeloDialog dialog(report);
    // 5000 memos plus Logo make 5001 entries under the band.
    EXPECT_EQ(widget<QTreeWidget>(dialog, "estrutura")->topLevelItem(0)->child(0)->childCount(), 5001);
    const pugi::xml_node m7 = nodeNamed(dialog, "M7");
    dialog.select(m7);
    widget<QDoubleSpinBox>(dialog, "posicaoY")->setValue(100);
    ASSERT_TRUE(dialog.save());
    const QByteArray saved = readFile(path);
    // Only M7's Top differs: the picture, the unknown TfrxGaugeView with its Valor, and the script
    // are written back as they were.
    EXPECT_EQ(attributeDifferences(xml, saved), QStringList{QStringLiteral("TfrxMemoView M7@Top")});
    // The script is also checked directly in the saved bytes.
    EXPECT_TRUE(saved.contains("Dados.Visible := False;"));
}

// --- fitting the screen ----------------------------------------------------------------

struct ScreenCase
{
    const char* name;
    QRect available;
    bool maximised;
};

void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.name;
}

class OnAScreen : public EditorOnAFile, public ::testing::WithParamInterface<ScreenCase>
{
};

// The window lies within the area the task bar leaves, and its contents'
// minimum size fits it too, so no control ends up out of reach.
TEST_P(OnAScreen, TheEditorLiesWithinTheAvailableAreaWithEveryControlReachable)
{
    const ScreenCase& c = GetParam();
    EditorModeloDialog dialog(report_);
    // The available areas leave out a task bar: 1366 x 768 and 1920 x 1080 screens less 40 pixels
    // of height.
    dialog.fitInto(c.available);
    EXPECT_TRUE(c.available.contains(dialog.geometry()))
        << dialog.geometry().width() << "x" << dialog.geometry().height();
    // The smaller area gets a maximised window, and the larger one a normal window at least 1280
    // wide.
    EXPECT_EQ(dialog.windowState().testFlag(Qt::WindowMaximized), c.maximised);
    const QSize least = dialog.minimumSizeHint();
    EXPECT_LE(least.width(), c.available.width());
    EXPECT_LE(least.height(), c.available.height());
    // Activating the layout places the children now, so their geometry can be read without running
    // an event loop.
    dialog.layout()->activate();
    for (const char* name : {"salvar", "fechar", "excluir", "adicionarTexto", "zoom", "situacao"}) {
        auto* w = dialog.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(w) << name;
        // Each named control's rectangle, in dialog coordinates, must lie within the dialog, so
        // none is clipped off.
        const QRect placed(w->mapTo(&dialog, QPoint(0, 0)), w->size());
        EXPECT_TRUE(dialog.rect().contains(placed)) << name;
    }
    if (!c.maximised) {
        EXPECT_GE(dialog.width(), 1280);
    }
}

// The third area starts at x = 1920, a screen to the right of another, so the window must be
// placed from that origin rather than from 0.
INSTANTIATE_TEST_SUITE_P(Screens, OnAScreen,
                         ::testing::Values(ScreenCase{"Laptop1366x768", QRect(0, 0, 1366, 728), true},
                                           ScreenCase{"FullHd1920x1080", QRect(0, 0, 1920, 1040), false},
                                           ScreenCase{"SecondScreenRightOfTheFirst",
                                                      QRect(1920, 0, 1366, 728), true}),
                         RowName{});

// --- measures the Brazilian way --------------------------------------------------------

struct TypedCase
{
    const char* name;
    const char* typed;
    double mm;
};

void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypingAMeasure : public EditorOnAFile, public ::testing::WithParamInterface<TypedCase>
{
};

TEST_P(TypingAMeasure, IsShownWithACommaAndTakenWithAPointOrAComma)
{
    const pugi::xml_node rs = nodeNamed(*dialog_, "MemoRS");
    clickOn(*dialog_, rs);
    auto* width = widget<QDoubleSpinBox>(*dialog_, "largura");
    width->setValue(111);
    // The width box shows two decimals, a comma and the mm suffix.
    EXPECT_EQ(width->text(), QStringLiteral("111,00 mm"));
    auto* x = widget<QDoubleSpinBox>(*dialog_, "posicaoX");
    // Focus and a full selection make the typed characters replace the old value.
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, QString::fromLatin1(GetParam().typed));
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(x->value(), GetParam().mm);
    // The object in the edited model takes the value too, not only the box.
    EXPECT_NEAR(dialog_->edit().object(rs)->geometry.x(), GetParam().mm, 1e-6);
    // Either way of typing is shown back as 12,50 mm.
    EXPECT_EQ(x->text(), QStringLiteral("12,50 mm"));
}

INSTANTIATE_TEST_SUITE_P(Typed, TypingAMeasure,
                         ::testing::Values(TypedCase{"DecimalPoint", "12.5", 12.5},
                                           TypedCase{"DecimalComma", "12,5", 12.5}),
                         RowName{});

// --- by hand on the page -------------------------------------------------------------------

DesignCanvas* canvasOf(EditorModeloDialog& dialog)
{
    return dialog.findChild<DesignCanvas*>();
}

QPoint centreOf(EditorModeloDialog& dialog, const pugi::xml_node& node)
{
    auto* canvas = canvasOf(dialog);
    return (canvas->view().objectRect(node).center() * canvas->zoom()).toPoint();
}

void drag(EditorModeloDialog& dialog, QPoint from, QPoint by)
{
    auto* canvas = canvasOf(dialog);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // The halfway move lets the canvas see motion while the button is held, before the final
    // position where the release ends the gesture.
    QTest::mouseMove(canvas, from + by / 2);
    QTest::mouseMove(canvas, from + by);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + by);
}

void dragHandle(EditorModeloDialog& dialog, int handle, QPoint by)
{
    // handleCentre has no value when the handle does not exist, which fails the test and reports
    // the handle number.
    const auto at = canvasOf(dialog)->handleCentre(handle);
    ASSERT_TRUE(at.has_value()) << handle;
    drag(dialog, *at, by);
}

void key(EditorModeloDialog& dialog, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(canvasOf(dialog), k, modifiers);
}

// Millimetres on the page for pixels on the canvas.
QPointF pixelsToMm(EditorModeloDialog& dialog, QPoint pixels)
{
    auto* canvas = canvasOf(dialog);
    // The scale is the paper width in mm over the canvas width in pixels: with 100 mm shown on 400
    // px, -12 px equals -3 mm.
    return QPointF(pixels) * (canvas->view().sizeMm().width() / canvas->width());
}

struct HandCase
{
    const char* name;
    // Makes the gesture; how far the object's top left should move (mm).
    std::function<QPointF(EditorModeloDialog&)> gesture;
    QStringList changed; // attributes of MemoRS the saved file differs in
};

void PrintTo(const HandCase& c, std::ostream* os)
{
    *os << c.name;
}

class ByHand : public EditorOnAFile, public ::testing::WithParamInterface<HandCase>
{
};

TEST_P(ByHand, AGestureChangesOnlyThatObjectsAttributesInTheSavedFile)
{
    const HandCase& c = GetParam();
    const pugi::xml_node rs = nodeNamed(*dialog_, "MemoRS");
    clickOn(*dialog_, rs);
    ASSERT_EQ(dialog_->selected(), rs);
    const QRectF was = dialog_->edit().object(rs)->geometry;
    // The gesture returns how far the top-left corner should move, in mm.
    const QPointF moved = c.gesture(*dialog_);
    ASSERT_TRUE(dialog_->hasChanges());
    const QRectF now = dialog_->edit().object(rs)->geometry;
    // Within a pixel's rounding.
    EXPECT_NEAR(now.x() - was.x(), moved.x(), 0.05);
    EXPECT_NEAR(now.y() - was.y(), moved.y(), 0.05);
    // The fields show the new place.
    EXPECT_NEAR(widget<QDoubleSpinBox>(*dialog_, "posicaoX")->value(), now.x(), 0.006);
    ASSERT_TRUE(dialog_->save());
    QStringList expected;
    for (const QString& a : c.changed)
        expected << QStringLiteral("TfrxMemoView MemoRS@") + a;
    // Only the attributes the case names, in its order, may differ; every other object and
    // attribute is written back unchanged.
    EXPECT_EQ(attributeDifferences(original_, readFile(path_)), expected);
    EXPECT_TRUE(asked_.warnings.isEmpty()) << asked_.warnings.join('\n').toStdString();
}

// The bottom-right handle (4) changes only Width and Height, so the top left stays put; the left
// handle (7) moves Left by the drag and changes Width; an arrow key moves kStepMm, or kLargeStepMm
// with Shift.
INSTANTIATE_TEST_SUITE_P(Gestures, ByHand,
                         ::testing::Values(HandCase{"Drag",
                                                    [](EditorModeloDialog& d) {
                                                        drag(d, centreOf(d, d.selected()), {-12, 9});
                                                        return pixelsToMm(d, {-12, 9});
                                                    },
                                                    {QStringLiteral("Left"), QStringLiteral("Top")}},
                                           HandCase{"ResizeByTheBottomRightHandle",
                                                    [](EditorModeloDialog& d) {
                                                        dragHandle(d, 4, {-6, -4});
                                                        return QPointF();
                                                    },
                                                    {QStringLiteral("Height"), QStringLiteral("Width")}},
                                           HandCase{"ResizeByTheLeftHandle",
                                                    [](EditorModeloDialog& d) {
                                                        dragHandle(d, 7, {-6, 0});
                                                        return pixelsToMm(d, {-6, 0});
                                                    },
                                                    {QStringLiteral("Left"), QStringLiteral("Width")}},
                                           HandCase{"ArrowRight",
                                                    [](EditorModeloDialog& d) {
                                                        key(d, Qt::Key_Right);
                                                        return QPointF(DesignCanvas::kStepMm, 0);
                                                    },
                                                    {QStringLiteral("Left")}},
                                           HandCase{"ShiftArrowDown",
                                                    [](EditorModeloDialog& d) {
                                                        key(d, Qt::Key_Down, Qt::ShiftModifier);
                                                        return QPointF(0, DesignCanvas::kLargeStepMm);
                                                    },
                                                    {QStringLiteral("Top")}}),
                         RowName{});

TEST_F(EditorOnAFile, DeleteRemovesTheSelectedObjectAndUndoPutsItBack)
{
    const pugi::xml_node rs = nodeNamed(*dialog_, "MemoRS");
    clickOn(*dialog_, rs);
    key(*dialog_, Qt::Key_Delete);
    // Deleting removes the node from the edited model and selects its band.
    EXPECT_FALSE(nodeNamed(*dialog_, "MemoRS"));
    EXPECT_TRUE(dialog_->edit().band(dialog_->selected()));
    dialog_->undoStack().undo();
    EXPECT_TRUE(nodeNamed(*dialog_, "MemoRS"));
    // Undo returns to the state the file was loaded in, so nothing counts as changed.
    EXPECT_FALSE(dialog_->hasChanges());
    ASSERT_TRUE(dialog_->save());
    // Saving that state leaves no attribute differences.
    EXPECT_TRUE(attributeDifferences(original_, readFile(path_)).isEmpty());
}

TEST_F(EditorOnAFile, SaveDragUndoSaveWritesTheFirstSaveAgainByteForByte)
{
    dialog_->activateWindow();
    // The window must be active so that Ctrl+Z and Ctrl+Y sent to the dialog reach its shortcuts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    const pugi::xml_node rs = nodeNamed(*dialog_, "MemoRS");
    clickOn(*dialog_, rs);
    key(*dialog_, Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_TRUE(dialog_->save());
    // The bytes written with the Shift+Up move, kept to compare the later save against.
    const QByteArray first = readFile(path_);

    drag(*dialog_, centreOf(*dialog_, rs), {10, 10});
    ASSERT_TRUE(dialog_->hasChanges());
    // Undoing the drag goes back to the saved state, so nothing is left to save.
    QTest::keyClick(dialog_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(dialog_->hasChanges());
    ASSERT_TRUE(dialog_->save());
    // The second save repeats the first byte for byte.
    EXPECT_EQ(readFile(path_), first);

    // Redone with the other key, it is a change to save again.
    QTest::keyClick(dialog_.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(dialog_->hasChanges());
    QTest::keyClick(dialog_.get(), Qt::Key_Z, Qt::ControlModifier);
    // After Ctrl+Z, Ctrl+Shift+Z redoes the drag too.
    QTest::keyClick(dialog_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(dialog_->hasChanges());
}

struct BadInputCase
{
    const char* name;
    std::function<void(EditorModeloDialog& dialog, const QString& path, Asked& asked)> run;
};

void PrintTo(const BadInputCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadInput : public EditorOnAFile, public ::testing::WithParamInterface<BadInputCase>
{
};

TEST_P(BadInput, IsHandledSoundly)
{
    // Each case starts with MemoRS selected and gets the dialog, the template's path and the
    // recorded prompts.
    clickOn(*dialog_, nodeNamed(*dialog_, "MemoRS"));
    GetParam().run(*dialog_, path_, asked_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadInputCase{"DragPastThePageEdgeKeepsTheObjectOnThePaper",
                     [](EditorModeloDialog& d, const QString&, Asked&) {
                         const pugi::xml_node rs = d.selected();
                         const QPoint start = centreOf(d, rs);
                         // Dragging 5000 pixels past the corner stops the object with its right
                         // and bottom edges on the paper's.
                         drag(d, start, {5000, 5000});
                         const DesignView& view = canvasOf(d)->view();
                         const QRectF placed = view.objectRect(rs);
                         EXPECT_NEAR(placed.right(), view.paperRect().right(), 1e-4);
                         EXPECT_NEAR(placed.bottom(), view.paperRect().bottom(), 1e-4);
                         // From where it was, the other way.
                         d.undoStack().undo();
                         drag(d, start, {-5000, -5000});
                         EXPECT_NEAR(view.objectRect(rs).left(), view.paperRect().left(), 1e-4);
                         // Dragged up and left, it stops at the paper's left edge and at top 0.
                         EXPECT_NEAR(view.objectRect(rs).top(), 0, 1e-4);
                     }},
        BadInputCase{"ResizeToZeroOrNegativeLeavesTheMinimumSize",
                     [](EditorModeloDialog& d, const QString&, Asked& asked) {
                         // Dragging the bottom-right handle far past the top left leaves both
                         // sides at kMinSideMm, and no warning is shown.
                         dragHandle(d, 4, {-5000, -5000});
                         const QRectF g = d.edit().object(d.selected())->geometry;
                         EXPECT_NEAR(g.width(), DesignCanvas::kMinSideMm, 1e-6);
                         EXPECT_NEAR(g.height(), DesignCanvas::kMinSideMm, 1e-6);
                         EXPECT_TRUE(asked.warnings.isEmpty());
                     }},
        BadInputCase{"UndoAfterSaveHasChangesAgain",
                     [](EditorModeloDialog& d, const QString&, Asked&) {
                         key(d, Qt::Key_Left);
                         ASSERT_TRUE(d.save());
                         // Undo after a save moves away from the saved state, so there are changes
                         // again and the status line says so; redo brings it back.
                         d.undoStack().undo();
                         EXPECT_TRUE(d.hasChanges());
                         EXPECT_TRUE(
                             widget<QLabel>(d, "situacao")->text().endsWith(QStringLiteral("(alterado)")));
                         d.undoStack().redo();
                         EXPECT_FALSE(d.hasChanges());
                     }},
        BadInputCase{"ReadOnlyFileAtSaveKeepsTheOriginalAndSaysWhy",
                     [](EditorModeloDialog& d, const QString& path, Asked& asked) {
                         const QByteArray before = readFile(path);
                         key(d, Qt::Key_Left);
                         // Read-only permissions make the save fail; write permission is given
                         // back at once, before the checks, so the file can still be read and
                         // compared.
                         QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
                         EXPECT_FALSE(d.save());
                         QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
                         EXPECT_EQ(readFile(path), before);
                         ASSERT_EQ(asked.warnings.size(), 1);
                         // The warning says the file is read-only, and the change stays to be
                         // saved again.
                         EXPECT_TRUE(asked.warnings[0].contains(QStringLiteral("somente leitura")))
                             << asked.warnings[0].toStdString();
                         EXPECT_TRUE(d.hasChanges());
                     }}),
    RowName{});

} // namespace
