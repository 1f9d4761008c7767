// Undo and redo of the template editor's edits: every kind of edit, taken
// back, gives the file it started from byte for byte, and done again the
// file it made; an edit refused half way leaves nothing behind.
#include "report/report.h"
#include "report/templateedit.h"
#include "report_test_support.h"
#include "support/named_rows.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace zk::report;
using namespace zk::test;

namespace {

// Texts kept in an attribute, in a child element and in an empty child
// element; a display format to remove; no dataset list yet.
QByteArray sample()
{
    const QString objects =
        memo(QStringLiteral("MemoA"), 1, 1, 30, 5, QStringLiteral("Preço"),
             QStringLiteral("DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\" "
                            "DisplayFormat.DecimalSeparator=\",\"")) +
        QStringLiteral("<TfrxMemoView Name=\"MemoB\" Left=\"0\" Top=\"40\" Width=\"100\" Height=\"20\">"
                       "<Memo.UTF8W>Linha</Memo.UTF8W></TfrxMemoView>"
                       "<TfrxMemoView Name=\"MemoC\" Left=\"0\" Top=\"80\" Width=\"100\" Height=\"20\">"
                       "<Memo.UTF8W/></TfrxMemoView>");
    // All three memos sit in one master data band 40 high.
    return templateWithBands(
        band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 40, objects));
}

// An edit applied between beginChange and takeChange, with a name that labels the case.
struct UndoCase
{
    const char* name;
    std::function<void(TemplateEdit&)> edit;
};

void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.name;
}

// Finds an element by its Name through the editor's current model, so lookups see any rebuilt
// model.
pugi::xml_node named(TemplateEdit& edit, const char* name)
{
    return elementNamed(edit.model(), name);
}

// The sample loaded, with its bytes as read.
struct Loaded
{
    // Members are built in declaration order. notes comes before doc fills it, doc before edit
    // wraps it, and before is read from the loaded doc. Reordering them would use a member not yet
    // built.
    Diagnostics notes;
    std::unique_ptr<TemplateDocument> doc = TemplateDocument::fromBytes(sample(), notes);
    TemplateEdit edit{*doc, notes};
    QByteArray before = doc->toBytes();
};

class UndoingAnEdit : public ::testing::TestWithParam<UndoCase>
{
};

TEST_P(UndoingAnEdit, GivesBackTheBytesAndRedoTheEditsOnes)
{
    Loaded loaded;
    TemplateEdit& edit = loaded.edit;
    TemplateDocument* doc = loaded.doc.get();
    const QByteArray& before = loaded.before;

    edit.beginChange();
    GetParam().edit(edit);
    const TemplateChange change = edit.takeChange();
    const QByteArray after = doc->toBytes();
    // Each row must really change the bytes and record something, or the undo checks below would
    // pass without doing anything.
    ASSERT_NE(after, before);
    ASSERT_FALSE(change.empty());

    // Undo, redo, undo again must give before, after and before, so a change can be replayed, not
    // only taken back once.
    edit.undo(change);
    EXPECT_EQ(doc->toBytes(), before);
    edit.redo(change);
    EXPECT_EQ(doc->toBytes(), after);
    edit.undo(change);
    EXPECT_EQ(doc->toBytes(), before);
    // The model follows the XML.
    EXPECT_EQ(edit.model().pages.at(0).bands.at(0).objects.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UndoingAnEdit,
    ::testing::Values(UndoCase{"Geometry",
                               [](TemplateEdit& e) {
                                   e.setGeometry(named(e, "MemoA"), QRectF(5, 6, 20, 4));
                               }},
                      UndoCase{"TextInAnAttribute",
                               [](TemplateEdit& e) {
                                   e.setText(named(e, "MemoA"), "Valor");
                               }},
                      UndoCase{"TextInAChildElement",
                               [](TemplateEdit& e) {
                                   e.setText(named(e, "MemoB"), "Outra");
                               }},
                      UndoCase{"TextInAnEmptyChildElement",
                               [](TemplateEdit& e) {
                                   // MemoC's Memo.UTF8W element is empty, so this setText must add
                                   // content to it, and undo must take that content away again.
                                   e.setText(named(e, "MemoC"), "Nova");
                               }},
                      UndoCase{"FontAddingAttributes",
                               [](TemplateEdit& e) {
                                   // MemoB has no font attributes in the sample, so undo must
                                   // delete the ones setFont adds.
                                   e.setFont(named(e, "MemoB"), "Verdana", 20, true, false);
                               }},
                      UndoCase{"FormatRemovingAttributes",
                               [](TemplateEdit& e) {
                                   // Kind None drops MemoA's three DisplayFormat attributes, and
                                   // undo must bring them back.
                                   e.setDisplayFormat(named(e, "MemoA"), DisplayFormat::Kind::None, {}, {});
                               }},
                      UndoCase{"DataSetAddingItsList",
                               [](TemplateEdit& e) {
                                   // The sample has no dataset list yet, so this change also
                                   // creates it.
                                   e.setBandDataSet(named(e, "MasterData1"), "fsNovo");
                               }},
                      UndoCase{"AddedObject",
                               [](TemplateEdit& e) {
                                   e.addObject(named(e, "MasterData1"), NewObject::Barcode, "x");
                               }},
                      UndoCase{"Duplicate",
                               [](TemplateEdit& e) {
                                   e.duplicate(named(e, "MemoB"));
                               }},
                      UndoCase{"RemovedFromTheMiddle",
                               [](TemplateEdit& e) {
                                   // MemoB sits between MemoA and MemoC, and undo must put it back
                                   // at that place.
                                   e.remove(named(e, "MemoB"));
                               }},
                      UndoCase{"SeveralInOneChange",
                               [](TemplateEdit& e) {
                                   // Four edits, one of them on the object another just created,
                                   // recorded as one change that undo and redo apply together.
                                   const auto copy = e.duplicate(named(e, "MemoA"));
                                   e.setText(copy, "Cópia");
                                   e.remove(named(e, "MemoC"));
                                   e.setBandHeight(named(e, "MasterData1"), 50);
                               }}),
    RowName{});

TEST(UndoingAnEdit, ARefusedEditLeavesNothingAndRecordsNothing)
{
    Loaded loaded;
    TemplateEdit& edit = loaded.edit;
    edit.beginChange();
    // The object is added, then the band height refused: the change goes whole.
    edit.addObject(named(edit, "MasterData1"), NewObject::Text);
    // The height -1 is refused after the added object has already gone in.
    EXPECT_THROW(edit.setBandHeight(named(edit, "MasterData1"), -1), TemplateEditError);
    // cancelChange rolls back the whole open change, the added object included, as the byte check
    // shows.
    edit.cancelChange();
    EXPECT_EQ(loaded.doc->toBytes(), loaded.before);
    edit.beginChange();
    // A change taken right after a new begin is empty, so nothing of the cancelled one carried
    // over.
    EXPECT_TRUE(edit.takeChange().empty());
}

} // namespace
