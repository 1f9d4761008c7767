/*
 * Builds small PDF files byte by byte, watches this process's own rendering children and freezes
 * any whose memory swells, and supplies a steady clock that tests move by hand. pdfOf does the
 * numbering, offsets and trailer for every file, so squarePagesPdf and pageTreeListingItself only
 * list their objects in order. The stopper runs one polling thread from construction until
 * destruction, when the jthread is asked to stop and is joined. All clock functions made from one
 * TestSteadyClock share a single mutex-guarded time through a shared_ptr, so moving one moves them
 * all.
 */
#include "pdf_fixture.h"

#include "report/pdfrenderprotocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <mutex>
#include <optional>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace zk::test {

// Each object's byte offset is recorded just before it is written, and the cross-reference table
// lists those offsets in object order. Entry 0 is the usual free head, so /Size is objects.size()
// + 1, and /Root always names object 1.
QByteArray pdfOf(const QList<QByteArray>& objects)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The table's own start offset is what startxref must point at.
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

namespace {

// /Length is the byte count of the content alone, not counting the stream and endstream keywords.
QByteArray streamObject(const QByteArray& dictionary, const QByteArray& content)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

} // namespace

QByteArray squarePagesPdf(int pages, double sidePoints, const QList<int>& drawingThemselves)
{
    // 1 catalog, 2 page tree, 3 the plain content, 4 the form that draws
    // itself, 5 the content that calls it; the pages from 6 on.
    const QByteArray side = QByteArray::number(sidePoints, 'f', 2);
    // With a side of 200 the plain content fills a 100-point square at (50, 50), which is the
    // middle of the page.
    const QByteArray quarter = QByteArray::number(sidePoints / 4, 'f', 2);
    const QByteArray half = QByteArray::number(sidePoints / 2, 'f', 2);
    QByteArray kids;
    for (int p = 0; p < pages; ++p)
        kids += QByteArray::number(6 + p) + " 0 R ";
    // The form (object 4) names itself as /F in its own resources and calls /F twice, so each call
    // nests two more calls without end.
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>",
        streamObject({}, "0 0 0 rg " + quarter + ' ' + quarter + ' ' + half + ' ' + half + " re f"),
        streamObject("/Type /XObject /Subtype /Form /BBox [0 0 " + side + ' ' + side +
                         "] /Resources << /XObject << /F 4 0 R >> >>",
                     "0 0 0 rg 0 0 1 1 re f /F Do /F Do"),
        streamObject({}, "/F Do"),
    };
    // Page p becomes object 5 + p, which matches the kids written above, where the first page is
    // object 6.
    for (int p = 1; p <= pages; ++p) {
        const bool drawsItself = drawingThemselves.contains(p);
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + side + ' ' + side + "] /Contents " +
                       (drawsItself ? "5" : "3") + " 0 R" +
                       (drawsItself ? " /Resources << /XObject << /F 4 0 R >> >>" : "") + " >>";
    }
    return pdfOf(objects);
}

QByteArray pageTreeListingItself()
{
    // Object 2 lists itself among its kids, so walking the tree comes back to it.
    return pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
}

namespace {

// The children of this process (of any of its threads) running the
// rendering program; one that has not yet started it is left for later.
QList<pid_t> renderingChildren()
{
    // Each thread's children file lists the pids it forked, separated by spaces. A child is kept
    // only when its executable link ends in the rendering program's name, so a forked child that
    // has not yet exec'd is skipped and found on a later pass.
    QList<pid_t> found;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(::getpid()));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            bool ok = false;
            const pid_t child = pid.trimmed().toInt(&ok);
            if (ok && QFileInfo(QStringLiteral("/proc/%1/exe").arg(child))
                          .symLinkTarget()
                          .endsWith(QLatin1Char('/') + QLatin1String(report::pdfrender::kProgramName)))
                found << child;
        }
    }
    return found;
}

// A process's private writable memory in bytes (what the rendering process
// caps); -1 once it is gone.
qint64 privateMemoryOf(pid_t pid)
{
    // VmData is reported in kB, hence the factor of 1024. Unreadable status or a missing line
    // gives -1.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmData:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

SwellingRendererStopper::SwellingRendererStopper(qint64 grown)
    : watch_([this, grown](const std::stop_token& stop) {
          // Each process seen, by pid: the memory it held when first seen,
          // or nothing once stopped. A pid gone is forgotten.
          QHash<pid_t, std::optional<qint64>> seen;
          // Each pass looks at the live children once, then sleeps for 2 ms.
          while (!stop.stop_requested()) {
              const QList<pid_t> children = renderingChildren();
              // Dropping pids that are gone means a reused pid starts with a fresh baseline.
              seen.removeIf([&children](const auto& entry) { return !children.contains(entry.key()); });
              for (const pid_t pid : children) {
                  const qint64 memory = privateMemoryOf(pid);
                  const auto known = seen.constFind(pid);
                  // A process whose memory can no longer be read, or one already stopped (its
                  // entry is empty), is skipped.
                  if (memory < 0 || (known != seen.cend() && !known.value()))
                      continue;
                  // On first sight the current memory becomes the baseline, so growth is measured
                  // from there.
                  const qint64 start = known != seen.cend() ? **known : memory;
                  seen.insert(pid, start);
                  // The entry is emptied and the count raised only when SIGSTOP was actually
                  // delivered, so no process is counted twice.
                  if (memory - start >= grown && ::kill(pid, SIGSTOP) == 0) {
                      seen.insert(pid, std::nullopt);
                      ++stopped_;
                  }
              }
              // Short enough that a page drawing itself grows little past
              // `grown`, long enough to leave the machine to the work.
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
      })
{}

// The jthread member requests a stop and joins in its own destructor, which ends the loop within
// one pass.
SwellingRendererStopper::~SwellingRendererStopper() = default;

struct TestSteadyClock::State
{
    std::mutex mutex;
    report::SteadyTime now = std::chrono::steady_clock::now();
};

TestSteadyClock::TestSteadyClock() : state_(std::make_shared<State>()) {}

// Every copy reads the same shared state under the lock, so a later advance() is seen by all of
// them.
report::SteadyClock TestSteadyClock::function() const
{
    return [state = state_] {
        const std::lock_guard lock(state->mutex);
        return state->now;
    };
}

report::SteadyClock TestSteadyClock::ticking(std::chrono::milliseconds step) const
{
    // Each reading returns the time and then moves it on, so the first reading gives the current
    // time unchanged.
    return [state = state_, step] {
        const std::lock_guard lock(state->mutex);
        const report::SteadyTime now = state->now;
        state->now += step;
        return now;
    };
}

void TestSteadyClock::advance(std::chrono::milliseconds step)
{
    const std::lock_guard lock(state_->mutex);
    state_->now += step;
}

report::SteadyTime TestSteadyClock::now() const
{
    // The time is read through the same locked path as the functions.
    return function()();
}

} // namespace zk::test
