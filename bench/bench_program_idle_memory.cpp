// The memory the running program holds while it waits: the built executable
// on a display of its own (Xvfb) at 1366x768, against the fake service's
// program (fakecloud) serving a copy of the sample company and a private print
// queue. It signs in by typing into its window, synchronizes, opens on the
// documents screen with automatic printing on (the document search every 5
// s), prints the day's first sale and invoice and is then left alone; a
// minute later its resident memory is sampled every second for half a
// minute. RSS is the figure the bound is on; PSS (shared pages split among
// their users) is given beside it, and so is the PDF rendering process when
// one is running.
//
// `bench_program_idle_memory [SECONDS]` waits SECONDS before sampling
// instead of a minute (a longer idle run). ZK_BENCH_PROGRAM=PATH measures
// another build of the program (an older commit's, to compare); ZK_BENCH_KEEP=1
// keeps the temporary folder (screenshots, the program's output and
// database); ZK_BENCH_HOLD=1 leaves everything running after the figures
// until a line is read on standard input, for a look by hand (xdotool, a
// profiler attached to the pid).
//
// ZK_BENCH_DESKTOP=1 runs it on a desktop as a shop's machine has one: a
// window manager (openbox) and a system tray (trayer) on the display, so the
// window is managed and maximized and the tray icon has a tray to sit in;
// it fails if either is not installed. ZK_BENCH_PRODUTOS=N and
// ZK_BENCH_VENDAS=N give the company N more products (with a package barcode
// each) and N more past sales (listed, not printed), for a store of a
// shop's size instead of the sample's handful.
//
// ZK_BENCH_FILA=N measures the idle tick of a shop's day on a big queue: once
// signed in and synchronized the program is ended, N print-queue rows of the
// open company (a busy shop's month, fila_do_mes.h, all older than the print
// mark) are put in its database, and it is started again, opening on the
// documents screen over them as after a restart. Its CPU per tick (from
// /proc/PID/stat, every thread's, between two moves of the company's
// synchronization mark: the mean and median of the ticks, the main thread's
// mean and each living thread's share by name; what threads that ended used
// is in the total only) and its memory are then read over ZK_BENCH_TICKS
// ticks (6 unless given) of its own 10-s timer: after the fresh start, after
// each count of customer searches in ZK_BENCH_BUSCAS (counts so far, such as
// "1,5,10"; each one typed as a user makes it: a click in the search box,
// "silva", Enter, the box cleared, Enter; ZK_BENCH_TEXTO searches another
// text) and, with ZK_BENCH_ROLAR=N, once more after a click on the grid's
// first row has taken it N rows down, a key press a row, as a long scroll
// does. fresh.png, search.png (the first search's answer) and scrolled.png
// show where the clicks and keys went. A search leaves the keyboard focus in
// the box, whose caret blinks twice a second until the scroll's click takes
// it: a cost of the ticks after the searches that the ticks after the scroll
// do not have. /proc counts CPU in 10-ms steps, and on a machine shared with
// other work a tick's CPU varies by more than that: compare stages of one run.
//
// Example: ZK_BENCH_FILA=50000 ZK_BENCH_BUSCAS=1,5,10 ZK_BENCH_ROLAR=2500
// bench_program_idle_memory.
#include "bench_support.h"
#include "cups_fixture.h"
#include "fila_do_mes.h"
#include "readonly_database.h"
#include "virtual_display.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kTituloJanela = "Zelkória Impressão";
constexpr const char* kEmailDemo = "demo@zelkoria.test";
constexpr const char* kSenhaDemo = "demo1234";
// The sign-in screen's "Acessar" button in the screens' button blue: no
// screen before it draws this colour.
constexpr QRgb kAzulAcessar = qRgb(0x00, 0xAC, 0xFA);
constexpr int kPixelsAcessar = 4000;
// What the bound is on (the program's RSS while idle), in MB of 10^6 bytes.
constexpr double kLimiteMb = 70.0;

[[noreturn]] void falhar(const QString& motivo)
{
    throw std::runtime_error(motivo.toStdString());
}

void aguardarAte(const QString& oque, int segundos, const std::function<bool()>& pronto)
{
    QElapsedTimer relogio;
    relogio.start();
    while (!pronto()) {
        if (relogio.elapsed() > segundos * 1000LL)
            falhar(oque + QStringLiteral(" did not happen within %1 s").arg(segundos));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(200);
    }
}

// A copy of the sample company, to be edited.
void copiarAmostra(const QString& de, const QString& para)
{
    QDir().mkpath(para);
    for (const QFileInfo& f : QDir(de).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString destino = para + QLatin1Char('/') + f.fileName();
        if (f.isDir())
            copiarAmostra(f.filePath(), destino);
        else if (!QFile::copy(f.filePath(), destino))
            falhar(QStringLiteral("cannot copy %1").arg(f.filePath()));
    }
}

// A table of the sample, edited and written back.
void editarTabela(const QString& amostra, const char* tabela,
                  const std::function<void(nlohmann::json&)>& editar)
{
    QFile arquivo(amostra + QLatin1Char('/') + QLatin1String(tabela) + QStringLiteral(".json"));
    if (!arquivo.open(QIODevice::ReadOnly))
        falhar(QStringLiteral("cannot read %1").arg(arquivo.fileName()));
    nlohmann::json linhas = nlohmann::json::parse(arquivo.readAll().toStdString());
    arquivo.close();
    editar(linhas);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        falhar(QStringLiteral("cannot write %1").arg(arquivo.fileName()));
    arquivo.write(QByteArray::fromStdString(linhas.dump(1)));
}

// Settings that skip the first-use screen and open on the documents screen,
// looking for new documents every `segundos`.
void ajustarParametros(const QString& amostra, int segundos)
{
    editarTabela(amostra, "sistema_integrado_parametro", [&](nlohmann::json& linhas) {
        for (auto& linha : linhas) {
            auto& config = linha["sip_dados"][0]["configuracoes"][0];
            config["primeira_abertura"] = "N";
            config["tela_abertura"] = "impressao";
            config["impressao_automatica"]["tempo_busca_documentos"] = std::to_string(segundos);
        }
    });
}

// A shop's first documents of the day, changed a few minutes from now: newer
// than the moment the document search switches on, so the program prints each
// once. A sale, and an invoice with its charge PDF (the invoice page, the
// charge and the volume labels).
void acrescentarDocumentos(const QString& amostra)
{
    const std::string quando = QDateTime::currentDateTime()
                                   .addSecs(300)
                                   .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                   .toStdString();
    editarTabela(amostra, "venda", [&](nlohmann::json& vendas) {
        nlohmann::json venda = vendas.at(0);
        venda["ven_idpk"] = 9001;
        venda["ven_numero"] = 9001;
        venda["ven_ultima_alteracao"] = quando;
        venda["ven_data_venda"] = quando;
        venda["_marcadores"] = nlohmann::json::array();
        for (auto& item : venda["itens"])
            item["vei_venda_idpk"] = 9001;
        vendas.push_back(venda);
    });
    editarTabela(amostra, "nota_fiscal", [&](nlohmann::json& notas) {
        nlohmann::json nota = notas.at(0);
        nota["nof_idpk"] = 9002;
        nota["nof_ultima_alteracao"] = quando;
        notas.push_back(nota);
    });
    editarTabela(amostra, "financeiro_movimento_boleto", [&](nlohmann::json& boletos) {
        nlohmann::json boleto = boletos.at(0);
        boleto["fmb_idpk"] = 9002;
        boleto["fmb_origem_id"] = "9002";
        boleto["fmb_data"] = quando;
        boleto["fmb_ultima_alteracao"] = quando;
        boletos.push_back(boleto);
    });
}

// N more products of the company, copies of the sample's with ids, codes and
// barcodes of their own, each with a package barcode.
void acrescentarProdutos(const QString& amostra, int quantos)
{
    nlohmann::json pacotes = nlohmann::json::array();
    editarTabela(amostra, "produto", [&](nlohmann::json& produtos) {
        const nlohmann::json modelos = produtos;
        for (int i = 0; i < quantos; ++i) {
            nlohmann::json produto = modelos.at(static_cast<size_t>(i) % modelos.size());
            const int id = 100000 + i;
            produto["pro_idpk"] = id;
            produto["pro_codigo_interno"] = id;
            const QString barra = QStringLiteral("2%1").arg(id, 12, 10, QLatin1Char('0'));
            produto["pro_cod_barra"] = barra.toStdString();
            produto["pro_sku"] = QStringLiteral("SKU-%1").arg(id).toStdString();
            produto["pro_descricao"] =
                QStringLiteral("%1 %2")
                    .arg(QString::fromStdString(produto["pro_descricao"].get<std::string>()))
                    .arg(id)
                    .toStdString();
            nlohmann::json pacote = {{"pcb_idpk", id},
                                     {"pcb_empresa_idpk", produto["pro_empresa_idpk"]},
                                     {"pcb_produto_idpk", id},
                                     {"pcb_produto_unidade_idpk", produto["pro_produto_unidade_idpk"]},
                                     {"pcb_descricao", "Fardo 6"},
                                     {"pcb_cod_barra", QStringLiteral("1%1").arg(barra).toStdString()},
                                     {"pcb_multiplicador", 6},
                                     {"pcb_tipo_preco", 4},
                                     {"pcb_valor", 99.9},
                                     {"pcb_ultima_alteracao", produto["pro_ultima_alteracao"]}};
            produto["produto_pacote_barra"] = nlohmann::json::array({pacote});
            produto["produto_foto"] = nlohmann::json::array();
            pacotes.push_back(pacote);
            produtos.push_back(std::move(produto));
        }
    });
    editarTabela(amostra, "produto_pacote_barra", [&](nlohmann::json& linhas) {
        for (auto& pacote : pacotes)
            linhas.push_back(std::move(pacote));
    });
}

// N more past sales of the company, a minute apart before the sample's first:
// listed on the documents screen, never printed.
void acrescentarVendasPassadas(const QString& amostra, int quantas)
{
    const QDateTime primeira(QDate(2026, 1, 4), QTime(9, 0));
    editarTabela(amostra, "venda", [&](nlohmann::json& vendas) {
        const nlohmann::json modelo = vendas.at(0);
        for (int i = 0; i < quantas; ++i) {
            nlohmann::json venda = modelo;
            const int id = 100000 + i;
            const std::string quando =
                primeira.addSecs(-60LL * i).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toStdString();
            venda["ven_idpk"] = id;
            venda["ven_numero"] = id;
            venda["ven_ultima_alteracao"] = quando;
            venda["ven_data_venda"] = quando;
            int item = 0;
            for (auto& linha : venda["itens"]) {
                linha["vei_idpk"] = id * 10 + item++;
                linha["vei_venda_idpk"] = id;
            }
            vendas.push_back(std::move(venda));
        }
    });
}

int inteiroDoAmbiente(const char* nome)
{
    return std::max(0, qEnvironmentVariableIntValue(nome));
}

// The figures of /proc/PID/status and smaps_rollup, in KiB; empty when the
// process is gone.
struct Memoria
{
    long rss = -1;
    long hwm = -1;
    long anon = -1;
    long arquivo = -1;
    long pss = -1;
};

long campo(const QByteArray& texto, const char* nome)
{
    for (const QByteArray& linha : texto.split('\n'))
        if (linha.startsWith(nome))
            return linha.mid(static_cast<int>(qstrlen(nome))).trimmed().split(' ').value(0).toLong();
    return -1;
}

QByteArray lerProc(qint64 pid, const char* arquivo)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(arquivo)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Memoria medir(qint64 pid)
{
    const QByteArray status = lerProc(pid, "status");
    Memoria m;
    m.rss = campo(status, "VmRSS:");
    m.hwm = campo(status, "VmHWM:");
    m.anon = campo(status, "RssAnon:");
    m.arquivo = campo(status, "RssFile:");
    m.pss = campo(lerProc(pid, "smaps_rollup"), "Pss:");
    return m;
}

// The process's largest mappings by resident size (KiB), the biggest first:
// where the RSS is (the heap, a library, a font, the window's shared image).
std::vector<std::pair<long, QString>> maioresMapeamentos(qint64 pid, int quantos)
{
    std::map<QString, long> porNome;
    QString nome;
    for (const QByteArray& linha : lerProc(pid, "smaps").split('\n')) {
        const QList<QByteArray> partes = linha.simplified().split(' ');
        if (partes.size() >= 5 && partes[0].contains('-') && !linha.endsWith(':'))
            nome = partes.size() >= 6 ? QString::fromLocal8Bit(partes[5]) : QStringLiteral("[anonymous]");
        else if (linha.startsWith("Rss:"))
            porNome[nome] += partes.value(1).toLong();
    }
    std::vector<std::pair<long, QString>> lista;
    for (const auto& [n, kib] : porNome)
        lista.emplace_back(kib, n);
    std::sort(lista.begin(), lista.end(), std::greater<>());
    if (lista.size() > static_cast<size_t>(quantos))
        lista.resize(static_cast<size_t>(quantos));
    return lista;
}

// The program's child processes (the PDF rendering process).
QList<qint64> filhos(qint64 pid)
{
    QList<qint64> pids;
    for (const QString& tarefa :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QByteArray& p :
             lerProc(pid, QStringLiteral("task/%1/children").arg(tarefa).toLatin1().constData())
                 .simplified()
                 .split(' '))
            if (!p.isEmpty())
                pids << p.toLongLong();
    return pids;
}

QString mb(long kib)
{
    return QStringLiteral("%1 MB (%2 MiB)")
        .arg(static_cast<double>(kib) * 1024.0 / 1e6, 0, 'f', 1)
        .arg(static_cast<double>(kib) / 1024.0, 0, 'f', 1);
}

class ProcessoFilho
{
public:
    // Standard error goes to `saida`.err; standard output to `saida`.out, or
    // to this process when `lerSaida` (the fake's address).
    ProcessoFilho(const QString& programa, const QStringList& args, const QProcessEnvironment& env,
                  const QString& saida, bool lerSaida = false)
    {
        processo_.setProcessEnvironment(env);
        processo_.setStandardErrorFile(saida + QStringLiteral(".err"));
        if (!lerSaida)
            processo_.setStandardOutputFile(saida + QStringLiteral(".out"));
        processo_.start(programa, args);
        if (!processo_.waitForStarted(20000))
            falhar(QStringLiteral("%1 did not start: %2").arg(programa, processo_.errorString()));
    }
    ~ProcessoFilho()
    {
        if (processo_.state() == QProcess::NotRunning)
            return;
        processo_.terminate();
        if (!processo_.waitForFinished(30000)) {
            processo_.kill();
            processo_.waitForFinished(5000);
        }
    }
    ProcessoFilho(const ProcessoFilho&) = delete;
    ProcessoFilho& operator=(const ProcessoFilho&) = delete;

    QProcess& processo() { return processo_; }

private:
    QProcess processo_;
};

// A program run on the display, bounded; whether it ended with status 0 and
// printed something.
bool respondeNaTela(const QString& tela, const QString& programa, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), tela);
    p.setProcessEnvironment(env);
    p.start(programa, args);
    const bool terminou = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit;
    if (!terminou)
        p.kill();
    return terminou && p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty();
}

QString exigirPrograma(const char* programa)
{
    const QString caminho = QStandardPaths::findExecutable(QLatin1String(programa));
    if (caminho.isEmpty())
        falhar(QStringLiteral("ZK_BENCH_DESKTOP needs %1 (apt-get install %1)").arg(QLatin1String(programa)));
    return caminho;
}

// The window manager and the system tray of a shop's desktop, on the bench's
// display, each running once it answers: the manager once it names the
// current desktop, the tray once its window is up.
class AreaDeTrabalho
{
public:
    AreaDeTrabalho(const QString& tela, const QProcessEnvironment& ambiente, const QString& saida)
    {
        QProcessEnvironment env = ambiente;
        env.insert(QStringLiteral("DISPLAY"), tela);
        gerenciador_.emplace(exigirPrograma("openbox"), QStringList{"--sm-disable"}, env,
                             saida + QStringLiteral("/openbox"));
        aguardarAte(QStringLiteral("the window manager"), 20,
                    [&] { return respondeNaTela(tela, QStringLiteral("xdotool"), {"get_desktop"}); });
        bandeja_.emplace(exigirPrograma("trayer"),
                         QStringList{"--edge", "bottom", "--align", "right", "--SetDockType", "true",
                                     "--SetPartialStrut", "true", "--widthtype", "request", "--height", "24"},
                         env, saida + QStringLiteral("/trayer"));
        aguardarAte(QStringLiteral("the system tray"), 20, [&] {
            return respondeNaTela(tela, QStringLiteral("xdotool"), {"search", "--classname", "trayer"});
        });
    }

private:
    std::optional<ProcessoFilho> gerenciador_;
    std::optional<ProcessoFilho> bandeja_;
};

// The CPU a /proc stat file gives, user and system, in ms; -1 when it is
// gone. The process's (every thread's, ended ones included) or one thread's.
double cpuDoStat(const QByteArray& stat)
{
    // The fields after the command's name, which may hold blanks: state is
    // the first, utime the 12th and stime the 13th.
    const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 13)
        return -1;
    return static_cast<double>(campos[11].toLongLong() + campos[12].toLongLong()) * 1000.0 /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU so far of the process and of each of its threads by name (the
// main thread is the one whose id is the process's).
struct UsoCpu
{
    double processo = -1;
    std::map<QString, double> porThread;
};

UsoCpu usoCpu(qint64 pid)
{
    UsoCpu u;
    u.processo = cpuDoStat(lerProc(pid, "stat"));
    for (const QString& tarefa :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat =
            lerProc(pid, QStringLiteral("task/%1/stat").arg(tarefa).toLatin1().constData());
        const qsizetype abre = stat.indexOf('('), fecha = stat.lastIndexOf(')');
        if (abre < 0 || fecha < abre)
            continue;
        const QString nome = tarefa.toLongLong() == pid
                                 ? QStringLiteral("main thread")
                                 : QString::fromLocal8Bit(stat.mid(abre + 1, fecha - abre - 1));
        u.porThread[nome] += cpuDoStat(stat);
    }
    return u;
}

// The open company's synchronization mark, which each tick moves.
QString marcaDaEmpresa(const QString& banco)
{
    return zk::test::readTexts(banco, QStringLiteral("select data_ultima_sincronizacao from config "
                                                     "where empresa_idpk = 1"))
        .value(0);
}

// Waits for the mark to move `vezes` times: the ends of as many ticks.
void aguardarTicks(const QString& banco, int vezes)
{
    for (int i = 0; i < vezes; ++i) {
        const QString antes = marcaDaEmpresa(banco);
        aguardarAte(QStringLiteral("a tick's synchronization"), 120,
                    [&] { return marcaDaEmpresa(banco) != antes; });
    }
}

// xdotool run on the display; whether it ended well.
bool xdotool(const QString& tela, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), tela);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    const bool terminou = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
    if (!terminou)
        p.kill();
    return terminou && p.exitCode() == 0;
}

// A click in the window at x, y of its own.
void clicar(const QString& tela, const QString& janela, int x, int y)
{
    if (!xdotool(tela,
                 {"mousemove", "--window", janela, QString::number(x), QString::number(y), "click", "1"}))
        falhar(QStringLiteral("xdotool could not click at %1, %2").arg(x).arg(y));
}

// Where the documents screen has its search box and the grid its first row,
// in the window (the layout keeps them at its top left at any width).
constexpr int kBuscaX = 250, kBuscaY = 129;
constexpr int kPrimeiraLinhaX = 250, kPrimeiraLinhaY = 230;

// A customer search as a user makes one: the text typed, Enter, the box
// cleared, Enter. With `foto`, the screen is photographed there while the
// search's answer is shown.
void buscarCliente(zk::test::VirtualDisplay& tela, const QString& janela, const QString& texto,
                   const QString& foto = {})
{
    clicar(tela.name(), janela, kBuscaX, kBuscaY);
    if (!tela.type(texto) || !tela.key(QStringLiteral("Return")))
        falhar(QStringLiteral("xdotool could not type the search"));
    if (!foto.isEmpty())
        tela.photograph(foto);
    if (!tela.key(QStringLiteral("ctrl+a")) || !tela.key(QStringLiteral("BackSpace")) ||
        !tela.key(QStringLiteral("Return")))
        falhar(QStringLiteral("xdotool could not clear the search"));
}

// The grid's current row moved n rows down from the first, a key press a row.
void rolarGrade(zk::test::VirtualDisplay& tela, const QString& janela, int n)
{
    clicar(tela.name(), janela, kPrimeiraLinhaX, kPrimeiraLinhaY);
    if (!xdotool(tela.name(), {"key", "--delay", "4", "--repeat", QString::number(n), "Down"}))
        falhar(QStringLiteral("xdotool could not move down the grid"));
}

struct Etapa
{
    QString nome;
    std::vector<double> cpuPorTick; // every thread's, a tick each
    std::vector<double> principalPorTick;
    std::map<QString, double> porThread; // over every tick measured
    Memoria memoria;
};

// The CPU of `ticks` ticks, one at a time from the end of one, after two
// whole ticks that follow what was done; the memory at their end. A tick
// is read at the 10-ms grain of /proc: single ticks vary by that much.
Etapa medirTicks(const QString& nome, qint64 pid, const QString& banco, int ticks)
{
    aguardarTicks(banco, 2);
    Etapa e{nome, {}, {}, {}, {}};
    const UsoCpu inicio = usoCpu(pid);
    UsoCpu antes = inicio;
    for (int i = 0; i < ticks; ++i) {
        aguardarTicks(banco, 1);
        UsoCpu depois = usoCpu(pid);
        e.cpuPorTick.push_back(depois.processo - antes.processo);
        e.principalPorTick.push_back(depois.porThread[QStringLiteral("main thread")] -
                                     antes.porThread[QStringLiteral("main thread")]);
        antes = depois;
    }
    for (const auto& [thread, ms] : antes.porThread) {
        const auto it = inicio.porThread.find(thread);
        const double gasto = ms - (it == inicio.porThread.end() ? 0 : it->second);
        if (gasto > 0)
            e.porThread[thread] = gasto / ticks;
    }
    e.memoria = medir(pid);
    return e;
}

double media(const std::vector<double>& v)
{
    double s = 0;
    for (const double x : v)
        s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

// "1,5,10" as rising counts.
std::vector<int> contagens(const QString& lista)
{
    std::vector<int> n;
    for (const QString& parte : lista.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const int v = parte.trimmed().toInt(); v > 0 && (n.empty() || v > n.back()))
            n.push_back(v);
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    zk::bench::useOffscreenWhenHeadless();
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const int espera = argc > 1 ? std::max(10, std::atoi(argv[1])) : 60;
    int rc = 0;
    try {
        QTemporaryDir pasta;
        pasta.setAutoRemove(qEnvironmentVariableIsEmpty("ZK_BENCH_KEEP"));
        const QString raiz = pasta.path();
        for (const char* sub : {"data", "config", "home", "cache", "run"})
            QDir().mkpath(raiz + QLatin1Char('/') + QLatin1String(sub));
        ::chmod(QFile::encodeName(raiz + QStringLiteral("/run")).constData(), 0700);
        const QString amostra = raiz + QStringLiteral("/sample");
        copiarAmostra(QStringLiteral(ZK_FAKECLOUD_SAMPLE_DIR), amostra);
        const int fila = inteiroDoAmbiente("ZK_BENCH_FILA");
        // The shop looks for documents every 10 s.
        ajustarParametros(amostra, fila > 0 ? 10 : 5);
        acrescentarDocumentos(amostra);
        const int produtosAMais = inteiroDoAmbiente("ZK_BENCH_PRODUTOS");
        const int vendasAMais = inteiroDoAmbiente("ZK_BENCH_VENDAS");
        if (produtosAMais > 0)
            acrescentarProdutos(amostra, produtosAMais);
        if (vendasAMais > 0)
            acrescentarVendasPassadas(amostra, vendasAMais);

        zk::test::PrivateCups cups; // CUPS_SERVER: its socket, for every child
        zk::test::VirtualDisplay tela(QStringLiteral("1366x768x24"));

        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("ZELKORIA_API_URL"), QStringLiteral("http://127.0.0.1:9"));
        ambiente.insert(QStringLiteral("ZELKORIA_UPDATE_URL"), QStringLiteral("http://127.0.0.1:9"));
        const bool naAreaDeTrabalho = !qEnvironmentVariableIsEmpty("ZK_BENCH_DESKTOP");
        std::optional<AreaDeTrabalho> areaDeTrabalho;
        if (naAreaDeTrabalho)
            areaDeTrabalho.emplace(tela.name(), ambiente, raiz);
        // Port 0: the fake takes a free loopback port and writes its address.
        ProcessoFilho servico(QStringLiteral(ZK_FAKECLOUD), {"--data", amostra, "--port", "0"}, ambiente,
                              raiz + QStringLiteral("/fakecloud"), true);
        QByteArray linha;
        aguardarAte(QStringLiteral("the fake service's address"), 20, [&] {
            servico.processo().waitForReadyRead(100);
            linha += servico.processo().readAllStandardOutput();
            return linha.contains('\n');
        });
        const QString endereco = QString::fromLatin1(linha.mid(linha.indexOf("http://")).trimmed())
                                     .remove(QStringLiteral("/api/v1"));
        if (!endereco.startsWith(QLatin1String("http://127.0.0.1:")))
            falhar(QStringLiteral("the fake service wrote no loopback address: %1")
                       .arg(QString::fromLatin1(linha)));

        ambiente.insert(QStringLiteral("ZELKORIA_API_URL"), endereco);
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        ambiente.insert(QStringLiteral("DISPLAY"), tela.name());
        ambiente.insert(QStringLiteral("ZELKORIA_DATA_DIR"), raiz + QStringLiteral("/data"));
        ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), raiz + QStringLiteral("/config"));
        ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), raiz + QStringLiteral("/run"));
        ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), raiz + QStringLiteral("/cache"));
        ambiente.insert(QStringLiteral("HOME"), raiz + QStringLiteral("/home"));
        ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                        QStringLiteral("unix:path=") + raiz + QStringLiteral("/run/no-bus"));
        const QString executavel = qEnvironmentVariableIsEmpty("ZK_BENCH_PROGRAM")
                                       ? QStringLiteral(ZK_PROGRAM)
                                       : qEnvironmentVariable("ZK_BENCH_PROGRAM");
        std::optional<ProcessoFilho> programa;
        programa.emplace(executavel, QStringList{}, ambiente, raiz + QStringLiteral("/program"));
        qint64 pid = programa->processo().processId();

        QStringList janelas;
        const auto aguardarJanela = [&] {
            aguardarAte(QStringLiteral("the program's window"), 60, [&] {
                janelas = tela.visibleWindowsTitled(QString::fromUtf8(kTituloJanela));
                return !janelas.isEmpty();
            });
        };
        aguardarJanela();
        const QString foto = raiz + QStringLiteral("/screen.png");
        aguardarAte(QStringLiteral("the sign-in screen"), 90, [&] {
            return zk::test::countPixels(tela.photograph(foto), kAzulAcessar) >= kPixelsAcessar;
        });
        if (!tela.focus(janelas.first()) || !tela.type(QString::fromLatin1(kEmailDemo)) ||
            !tela.key(QStringLiteral("Return")) || !tela.type(QString::fromLatin1(kSenhaDemo)) ||
            !tela.key(QStringLiteral("Return")))
            falhar(QStringLiteral("xdotool could not type the sign-in"));

        const QString banco = raiz + QStringLiteral("/data/DatabaseEtiquetas/database.db");
        aguardarAte(QStringLiteral("the first synchronization"), 180, [&] {
            return zk::test::readInteger(banco,
                                         QStringLiteral("select count(*) from config where empresa_idpk = 1 "
                                                        "and data_ultima_sincronizacao is not null"))
                       .value_or(0) > 0;
        });
        const Memoria aposSincronizar = medir(pid);
        aguardarAte(QStringLiteral("the new documents' print"), 120,
                    [&] { return cups.trabalhos().size() >= 2; });

        if (fila > 0) {
            const QString marca = marcaDaEmpresa(banco);
            programa.reset();
            {
                // A month up to a minute ago: the rows a month old go when
                // the company opens.
                zk::Database db(banco);
                const int passo = std::max(1, 28 * 24 * 3600 / fila);
                const QDateTime inicio =
                    QDateTime::currentDateTime().addSecs(-60 - static_cast<qint64>(fila) * passo);
                zk::bench::inserirFilaDoMes(db, {inicio, passo, 1}, 0, fila);
            }
            programa.emplace(executavel, QStringList{}, ambiente, raiz + QStringLiteral("/program-fila"));
            pid = programa->processo().processId();
            aguardarJanela();
            aguardarAte(QStringLiteral("the synchronization after the restart"), 180,
                        [&] { return marcaDaEmpresa(banco) != marca; });
            const int ticks =
                inteiroDoAmbiente("ZK_BENCH_TICKS") > 0 ? inteiroDoAmbiente("ZK_BENCH_TICKS") : 6;
            const QString texto = qEnvironmentVariableIsEmpty("ZK_BENCH_TEXTO")
                                      ? QStringLiteral("silva")
                                      : qEnvironmentVariable("ZK_BENCH_TEXTO");
            const int rolar = inteiroDoAmbiente("ZK_BENCH_ROLAR");
            std::vector<Etapa> etapas;
            etapas.push_back(medirTicks(QStringLiteral("fresh start"), pid, banco, ticks));
            tela.photograph(raiz + QStringLiteral("/fresh.png"));
            int feitas = 0;
            for (const int buscas : contagens(qEnvironmentVariable("ZK_BENCH_BUSCAS"))) {
                for (; feitas < buscas; ++feitas)
                    buscarCliente(tela, janelas.first(), texto,
                                  feitas == 0 ? raiz + QStringLiteral("/search.png") : QString());
                etapas.push_back(
                    medirTicks(QStringLiteral("after %1 searches").arg(buscas), pid, banco, ticks));
            }
            if (rolar > 0) {
                rolarGrade(tela, janelas.first(), rolar);
                tela.photograph(raiz + QStringLiteral("/scrolled.png"));
                etapas.push_back(medirTicks(
                    QStringLiteral("after %1 searches and a scroll of %2 rows").arg(feitas).arg(rolar), pid,
                    banco, ticks));
            }
            out << "program idle ticks on a queue of " << fila
                << " rows, documents screen, timer every 10 s, " << ticks << " ticks each\n";
            for (const Etapa& e : etapas) {
                out << QStringLiteral(
                           "  %1: CPU per tick mean %2 ms, median %3 ms (main thread: mean %4 ms); "
                           "RSS %5, anonymous %6, peak %7\n")
                           .arg(e.nome)
                           .arg(media(e.cpuPorTick), 0, 'f', 1)
                           .arg(zk::bench::median(e.cpuPorTick), 0, 'f', 1)
                           .arg(media(e.principalPorTick), 0, 'f', 1)
                           .arg(mb(e.memoria.rss), mb(e.memoria.anon), mb(e.memoria.hwm));
                out << "    per thread, ms a tick:";
                for (const auto& [thread, ms] : e.porThread)
                    out << ' ' << thread << ' ' << QString::number(ms, 'f', 1) << ';';
                out << '\n';
            }
            out << "  largest mappings:";
            for (const auto& [kib, nome] : maioresMapeamentos(pid, 6))
                out << "\n    " << QString::number(static_cast<double>(kib) / 1024.0, 'f', 1) << " MiB "
                    << nome;
            out << '\n';
            if (!pasta.autoRemove())
                out << "  kept: " << raiz << '\n';
            if (!qEnvironmentVariableIsEmpty("ZK_BENCH_HOLD")) {
                out << "  holding: DISPLAY=" << tela.name() << " pid " << pid
                    << "; end with a line on stdin\n";
                out.flush();
                QTextStream(stdin).readLine();
            }
            return 0;
        }

        QElapsedTimer ocioso;
        ocioso.start();
        aguardarAte(QStringLiteral("the idle wait"), espera + 10,
                    [&] { return ocioso.elapsed() >= espera * 1000LL; });
        tela.photograph(raiz + QStringLiteral("/idle.png"));

        std::vector<double> rss, pss;
        Memoria ultima;
        for (int i = 0; i < 30; ++i) {
            if (programa->processo().state() == QProcess::NotRunning)
                falhar(QStringLiteral("the program ended while idle (code %1)")
                           .arg(programa->processo().exitCode()));
            ultima = medir(pid);
            rss.push_back(static_cast<double>(ultima.rss));
            pss.push_back(static_cast<double>(ultima.pss));
            QThread::msleep(1000);
        }
        const long rssMediana = static_cast<long>(zk::bench::median(rss));
        const long rssMaior = static_cast<long>(*std::max_element(rss.begin(), rss.end()));
        out << "program idle memory: signed in, documents screen, automatic printing on, " << espera
            << " s after the first synchronization, sampled every second for 30 s\n";
        out << "  on " << (naAreaDeTrabalho ? "a desktop (window manager and tray)" : "a bare display")
            << "; the sample";
        if (produtosAMais > 0 || vendasAMais > 0)
            out << " with " << produtosAMais << " more products and " << vendasAMais << " more past sales";
        out << '\n';
        out << "  RSS: median " << mb(rssMediana) << ", highest " << mb(rssMaior) << '\n';
        out << "  of it anonymous " << mb(ultima.anon) << ", file-backed " << mb(ultima.arquivo) << '\n';
        out << "  PSS: median " << mb(static_cast<long>(zk::bench::median(pss))) << '\n';
        out << "  peak RSS since start (VmHWM): " << mb(ultima.hwm) << "; RSS at the first synchronization "
            << mb(aposSincronizar.rss) << '\n';
        out << "  largest mappings:";
        for (const auto& [kib, nome] : maioresMapeamentos(pid, 12))
            out << "\n    " << QString::number(static_cast<double>(kib) / 1024.0, 'f', 1) << " MiB " << nome;
        out << '\n';
        out << "  print jobs: " << cups.trabalhos().size() << '\n';
        for (qint64 filho : filhos(pid))
            out << "  child " << filho << ": RSS " << mb(medir(filho).rss) << ", PSS " << mb(medir(filho).pss)
                << '\n';
        out << QStringLiteral("  target: idle RSS at most %1 MB %2\n")
                   .arg(kLimiteMb, 0, 'f', 0)
                   .arg(static_cast<double>(rssMediana) * 1024.0 / 1e6 <= kLimiteMb ? "met" : "MISSED");
        if (!pasta.autoRemove())
            out << "  kept: " << raiz << '\n';
        if (!qEnvironmentVariableIsEmpty("ZK_BENCH_HOLD")) {
            out << "  holding: DISPLAY=" << tela.name() << " pid " << pid << "; end with a line on stdin\n";
            out.flush();
            QTextStream(stdin).readLine();
        }
    } catch (const std::exception& e) {
        out << "bench_program_idle_memory: " << e.what() << '\n';
        rc = 1;
    }
    return rc;
}
