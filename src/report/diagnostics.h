#pragma once
// What a template asked for that the report layer ignored or could not do:
// scripts, events, links, unsupported objects, unknown names in expressions.
//
// Each distinct note is written to the error log once per template, so a
// label printed a thousand times does not flood the log; the notes are also
// kept for tools that list them. The notes of a template file are logged
// once per version of the file for the life of the program, however many
// reports read it (each automatic print reads its template again): when it
// is stored anew, it is said again.
#include <QSet>
#include <QString>
#include <QStringList>

namespace zk::report {

class Diagnostics
{
public:
    explicit Diagnostics(QString templateLabel = {}) : label_(std::move(templateLabel)) {}
    // The notes of the template file at path, labelled with its name.
    static Diagnostics forFile(const QString& path);

    void setTemplateLabel(const QString& label) { label_ = label; }
    const QString& templateLabel() const { return label_; }

    // Records a note; the first time it is seen it goes to the error log.
    void note(const QString& message);
    const QStringList& notes() const { return notes_; }
    bool contains(const QString& fragment) const;

private:
    QString label_;
    QString file_; // the file's path, size and change time; empty for no file
    QSet<QString> seen_;
    QStringList notes_;
};

} // namespace zk::report
