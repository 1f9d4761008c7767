#pragma once
// What a template asked for that the report layer ignored or could not do:
// scripts, events, links, unsupported objects, unknown names in expressions.
//
// Each distinct note is written to the error log once per template, so a
// label printed a thousand times does not flood the log; the notes are also
// kept for tools that list them.
#include <QSet>
#include <QString>
#include <QStringList>

namespace zk::report {

class Diagnostics
{
public:
    explicit Diagnostics(QString templateLabel = {}) : label_(std::move(templateLabel)) {}

    void setTemplateLabel(const QString& label) { label_ = label; }
    const QString& templateLabel() const { return label_; }

    // Records a note; the first time it is seen it goes to the error log.
    void note(const QString& message);
    const QStringList& notes() const { return notes_; }
    bool contains(const QString& fragment) const;

private:
    QString label_;
    QSet<QString> seen_;
    QStringList notes_;
};

} // namespace zk::report
