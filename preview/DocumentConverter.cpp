/*
 * Converts documents to PDF, one at a time, in a helper process that runs LibreOffice inside a
 * bubblewrap sandbox. convert() hashes the file and queues a job; startNext() answers it from
 * earlier results or copies it into the work folder and starts the helper if none runs. The helper
 * takes one line per job on its input and replies in lines, which readReplies() passes to
 * finishRunning(). Cancelling and the time limit both kill the helper, and helperFinished() then
 * settles the running job and goes on with the queue. An unused helper is ended after an idle
 * time.
 */
#include "preview/DocumentConverter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

// Folders inside the work folder. The first three are bound into the sandbox; "done" is not, so a
// document being converted cannot reach the PDFs of earlier ones.
const QString inName = QStringLiteral("in");
const QString outName = QStringLiteral("out");
const QString profileName = QStringLiteral("profile");
const QString doneName = QStringLiteral("done");

// Inside the sandbox.
const QString sandboxIn = QStringLiteral("/tmp/in");
const QString sandboxOut = QStringLiteral("/tmp/out");
const QString sandboxProfile = QStringLiteral("/tmp/profile");

// Documents run no macros, whatever they or the system's settings ask. A
// warm LibreOffice keeps no list of the documents it has seen, and writes
// no copies of them for recovery.
const char profileSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/History"><prop oor:name="PickListSize" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="AutoSave" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

// Where the helper appears inside the sandbox, wherever it is installed outside.
const QString helperBinding = QStringLiteral("/tmp/bin/quillora-preview-helper");

// The key for finished PDFs, and their file name: 64 hex digits. An empty result means the file
// could not be read, as even an empty file has a hash.
QByteArray contentHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// Removes the folder and makes a new one, so it is only for folders that no running sandbox has
// bound.
bool emptyFolder(const QString &path)
{
    QDir dir(path);
    if (dir.exists() && !dir.removeRecursively())
        return false;
    return QDir().mkpath(path);
}

// Empties a folder the running sandbox has bound: the folder itself stays,
// or the sandbox would go on seeing the one removed.
bool clearFolder(const QString &path)
{
    QDir dir(path);
    if (!dir.exists())
        return QDir().mkpath(path);
    bool cleared = true;
    // Hidden and System bring in dot files, sockets and dangling links, which a plain listing
    // would leave behind.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is removed as a link, so nothing outside is emptied. The removal
        // stands before "&& cleared", so the remaining entries are still tried after one fails.
        if (entry.isDir() && !entry.isSymLink())
            cleared = QDir(entry.absoluteFilePath()).removeRecursively() && cleared;
        else
            cleared = QFile::remove(entry.absoluteFilePath()) && cleared;
    }
    return cleared;
}

const QString folderPrefix = QStringLiteral("quillora-preview-");

#ifdef Q_OS_UNIX
// What a run that ended without cleaning up (killed, or its machine lost
// power) left in the temporary folder: our folders whose program is gone.
// A folder whose process id is in use again is left alone.
void removeLeftovers()
{
    const QDir temp(QDir::tempPath());
    const QFileInfoList entries = temp.entryInfoList({folderPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        // Links, and folders of other users in a shared temporary folder, are not ours to remove.
        if (entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        bool ok = false;
        // From "quillora-preview-4242-aB3xYz" the prefix is cut, and the part before the next dash
        // gives process id 4242.
        const qint64 pid = entry.fileName().mid(folderPrefix.size()).section(u'-', 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == ::getpid())
            continue;
        // Signal 0 only asks whether the process exists. Just ESRCH says it is gone; a refusal for
        // lack of permission means that it is there.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        QDir(entry.absoluteFilePath()).removeRecursively();
    }
}
#endif

QString trueProgram()
{
    for (const char *candidate : {"/usr/bin/true", "/bin/true"}) {
        if (QFileInfo(QString::fromLatin1(candidate)).isExecutable())
            return QString::fromLatin1(candidate);
    }
    // With neither found the path is still given, so that the sandbox probe fails with a message.
    return QStringLiteral("/usr/bin/true");
}

// The process leads a group of its own, and dies with this program.
void prepareChild(QProcess &process)
{
#ifdef Q_OS_UNIX
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed.
    // setsid() makes the group id equal to the process id, which is what lets endHelper() kill the
    // helper with all it started through one negative id.
    process.setChildProcessModifier([] {
        ::setsid();
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    });
#else
    Q_UNUSED(process);
#endif
}

QString lastLine(const QByteArray &output)
{
    // Read from the end: "cannot open display", then a line with "javaldx", then an empty one
    // gives "cannot open display".
    const QList<QByteArray> lines = output.trimmed().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QByteArray line = it->trimmed();
        // LibreOffice's complaint about Java is noise for us.
        if (!line.isEmpty() && !line.contains("javaldx"))
            return QString::fromLocal8Bit(line);
    }
    return {};
}

} // namespace

// A tool that is not found stays an empty string, which availability() turns into a reason for the
// user.
DocumentConverter::Tools DocumentConverter::Tools::fromSystem()
{
    Tools tools;
    tools.bubblewrap = QStandardPaths::findExecutable(QStringLiteral("bwrap"));
    tools.office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Installed in <prefix>/lib/quillora beside <prefix>/bin; a build tree
    // has it in <build>/lib/quillora, a few folders above its programs.
    QDir dir(QCoreApplication::applicationDirPath());
    // From /b/src/app the first try is /b/src/lib/quillora and the second, one folder up,
    // /b/lib/quillora. The path kept is canonical, without the "..".
    for (int up = 0; up < 4 && tools.helper.isEmpty(); ++up) {
        const QString candidate = dir.absoluteFilePath(QStringLiteral("../lib/quillora/") + helperName());
        if (QFileInfo(candidate).isExecutable())
            tools.helper = QFileInfo(candidate).canonicalFilePath();
        if (!dir.cdUp())
            break;
    }
#ifdef QUILLORA_PREVIEW_IDLE_MS
    // A build for measuring fixes a shorter one when it is configured.
    tools.idleTime = std::chrono::milliseconds(QUILLORA_PREVIEW_IDLE_MS);
#endif
    return tools;
}

QString DocumentConverter::helperName()
{
    return QStringLiteral("quillora-preview-helper");
}

QString DocumentConverter::helperInSandbox()
{
    return helperBinding;
}

DocumentConverter::DocumentConverter(QObject *parent)
    : DocumentConverter(Tools::fromSystem(), parent)
{
}

DocumentConverter::DocumentConverter(Tools tools, QObject *parent)
    : QObject(parent)
    , m_tools(std::move(tools))
{
    m_timeLimit = new QTimer(this);
    m_timeLimit->setSingleShot(true);
    // Only marks the job and kills the helper. The failure is reported from helperFinished(), once
    // the process has really ended.
    connect(m_timeLimit, &QTimer::timeout, this, [this] {
        m_runningTimedOut = true;
        endHelper();
    });
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    // A job may have been queued since the timer was started; its helper must stay.
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (!isBusy())
            endHelper();
    });
}

DocumentConverter::~DocumentConverter()
{
    m_queue.clear();
    if (m_process) {
        // The finished signal would otherwise call helperFinished() in the middle of the
        // destruction, and that would start work again.
        m_process->disconnect(this);
        endHelper();
        // Waits so that the helper is gone before the folder it writes to is removed, but for five
        // seconds at most.
        m_process->waitForFinished(5000);
        delete m_process;
    }
    // m_folder goes with everything in it.
}

void DocumentConverter::setTools(Tools tools)
{
    Q_ASSERT(!isBusy());
    m_tools = std::move(tools);
    // The kept answer was about the old tools; the next call of availability() tests the new ones.
    m_availability.reset();
    m_unavailableReason.clear();
}

// Builds bwrap's command line, for the probe as well as for the helper. bwrap carries out its
// options in the order given, so their order here matters.
QStringList DocumentConverter::sandboxArguments(const QString &office, const QString &in, const QString &out,
    const QString &profile, const QStringList &command, const QString &helper)
{
    // Unsharing everything includes the network: the converter has no connection to the outside.
    // The system's own folders are there to read only.
    QStringList args{
        QStringLiteral("--unshare-all"),
        QStringLiteral("--die-with-parent"),
        QStringLiteral("--cap-drop"), QStringLiteral("ALL"),
        QStringLiteral("--ro-bind"), QStringLiteral("/usr"), QStringLiteral("/usr"),
        QStringLiteral("--ro-bind"), QStringLiteral("/etc"), QStringLiteral("/etc"),
    };
    // Merged /usr has these as links; older systems have real folders.
    for (const char *top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64"}) {
        const QString path = QString::fromLatin1(top);
        const QFileInfo info(path);
        if (info.isSymLink())
            args << QStringLiteral("--symlink") << info.symLinkTarget() << path;
        else if (info.isDir())
            args << QStringLiteral("--ro-bind") << path << path;
    }
    // The empty /tmp must come before the folders bound below it; mounted after them, it would
    // hide them.
    args << QStringLiteral("--proc") << QStringLiteral("/proc")
         << QStringLiteral("--dev") << QStringLiteral("/dev")
         << QStringLiteral("--tmpfs") << QStringLiteral("/tmp");
    // LibreOffice installed outside /usr (its own packages go to /opt).
    const QString officeFile = QFileInfo(office).canonicalFilePath();
    if (!officeFile.isEmpty() && !officeFile.startsWith(QLatin1String("/usr/"))) {
        // /opt/libreoffice/program/soffice gives the root /opt/libreoffice, which is bound under
        // the same path, so paths into it mean the same inside and outside.
        const QString root = QFileInfo(officeFile).dir().absoluteFilePath(QStringLiteral(".."));
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        args << QStringLiteral("--ro-bind") << canonicalRoot << canonicalRoot;
    }
    // Of the three work folders the input is read only; just the output and the profile can be
    // written to.
    args << QStringLiteral("--dir") << QStringLiteral("/tmp/home")
         << QStringLiteral("--ro-bind") << in << sandboxIn
         << QStringLiteral("--bind") << out << sandboxOut
         << QStringLiteral("--bind") << profile << sandboxProfile;
    // The probe in availability() passes no helper.
    if (!helper.isEmpty())
        args << QStringLiteral("--ro-bind") << helper << helperBinding;
    // The environment is emptied first and then given only what is named here, so no other
    // variable of this program gets in.
    args
         << QStringLiteral("--chdir") << QStringLiteral("/tmp/home")
         << QStringLiteral("--clearenv")
         << QStringLiteral("--setenv") << QStringLiteral("HOME") << QStringLiteral("/tmp/home")
         << QStringLiteral("--setenv") << QStringLiteral("TMPDIR") << QStringLiteral("/tmp")
         << QStringLiteral("--setenv") << QStringLiteral("PATH") << QStringLiteral("/usr/bin:/bin")
         << QStringLiteral("--setenv") << QStringLiteral("SAL_USE_VCLPLUGIN") << QStringLiteral("svp");
    const QString lang = qEnvironmentVariable("LANG");
    if (!lang.isEmpty())
        args << QStringLiteral("--setenv") << QStringLiteral("LANG") << lang;
    // Ends bwrap's own options; what follows is the program to run and its arguments.
    args << QStringLiteral("--");
    args << command;
    return args;
}

// The first call may block for seconds while the probe runs. Whatever it finds, good or bad, is
// kept until setTools(), so a program installed in the meantime goes unnoticed.
DocumentConverter::Availability DocumentConverter::availability()
{
    if (m_availability)
        return *m_availability;
    if (m_tools.office.isEmpty()) {
        m_availability = Availability::NoOffice;
        m_unavailableReason = tr("LibreOffice is not installed");
        return *m_availability;
    }
    if (m_tools.helper.isEmpty()) {
        m_availability = Availability::NoOffice;
        m_unavailableReason = tr("the converter (%1) is not installed beside the program").arg(helperName());
        return *m_availability;
    }
#ifndef Q_OS_LINUX
    m_availability = Availability::NoSandbox;
    m_unavailableReason = tr("documents can only be converted in a sandbox, which this system lacks");
    return *m_availability;
#else
    if (m_tools.bubblewrap.isEmpty()) {
        m_availability = Availability::NoSandbox;
        m_unavailableReason = tr("bubblewrap (bwrap), the sandbox for the converter, is not installed");
        return *m_availability;
    }
    // The same sandbox a conversion gets, around a program that does nothing.
    QTemporaryDir probe;
    // The folders must exist, because bwrap refuses to bind a missing one.
    const QString folder = probe.path();
    QDir(folder).mkpath(inName);
    QDir(folder).mkpath(outName);
    QDir(folder).mkpath(profileName);
    QProcess process;
    prepareChild(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_tools.bubblewrap,
        sandboxArguments(m_tools.office, folder + u'/' + inName, folder + u'/' + outName,
            folder + u'/' + profileName, {trueProgram()}));
    const bool ran = process.waitForFinished(10000);
    if (ran && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        m_availability = Availability::Ready;
        return *m_availability;
    }
    // Not finished in ten seconds: prepareChild() made the process a group leader, so the negative
    // id ends its children too.
    if (!ran && process.state() != QProcess::NotRunning) {
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(2000);
    }
    QString detail = lastLine(process.readAll());
    // With nothing printed, the reason is Qt's error when bwrap could not be started, and a
    // general one otherwise.
    if (detail.isEmpty())
        detail = process.error() == QProcess::FailedToStart ? process.errorString() : tr("it did not start");
    m_availability = Availability::NoSandbox;
    m_unavailableReason = tr("the converter's sandbox cannot run here (%1)").arg(detail);
    return *m_availability;
#endif
}

QString DocumentConverter::unavailableReason()
{
    // Makes sure the test has been done, as the reason is only filled in there. It stays empty
    // when conversion is possible.
    availability();
    return m_unavailableReason;
}

bool DocumentConverter::isBusy() const
{
    // A queued job counts as well, even before startNext() has seen it.
    return m_running.has_value() || !m_queue.isEmpty();
}

bool DocumentConverter::isWarm() const
{
    // Says only that the process runs. It may still be starting up and not yet take documents;
    // m_ready tells that.
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 DocumentConverter::processGroup() const
{
    // The helper leads its own group, so its process id is the group's id. Zero when there is no
    // helper.
    return isWarm() ? m_process->processId() : 0;
}

QString DocumentConverter::workFolder() const
{
    return m_folder ? m_folder->path() : QString();
}

bool DocumentConverter::ensureWorkFolder()
{
    if (m_folder)
        return true;
#ifdef Q_OS_UNIX
    removeLeftovers();
#endif
    // Named after this process, so that a later run can tell a leftover.
    const QString name = folderPrefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX");
    auto folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(name));
    if (!folder->isValid())
        return false;
    const QDir dir(folder->path());
    // On failure the local folder object removes what it made, and m_folder stays empty, so the
    // next call tries again.
    if (!dir.mkpath(doneName) || !dir.mkpath(inName) || !dir.mkpath(outName))
        return false;
    m_folder = std::move(folder);
    return true;
}

// Every helper starts from a new profile: one LibreOffice was killed in may
// be left locked or half written, and nothing of the documents an ended
// helper saw is carried over to the next.
void DocumentConverter::resetProfile()
{
    const QString profile = QDir(m_folder->path()).filePath(profileName);
    emptyFolder(profile);
    // Opening a file does not make its folder, so "user" must be there before the settings are
    // written.
    QDir(profile).mkpath(QStringLiteral("user"));
    QFile settings(QDir(profile).filePath(QStringLiteral("user/registrymodifications.xcu")));
    if (settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
        settings.write(profileSettings);
}

QString DocumentConverter::outputFor(const QByteArray &hash) const
{
    // Needs the work folder, so ensureWorkFolder() must have succeeded before.
    return QDir(m_folder->path()).filePath(doneName + u'/' + QString::fromLatin1(hash) + QStringLiteral(".pdf"));
}

// Gives the ticket at once and reports later through signals, failures too: they are queued to the
// event loop, so the caller knows its ticket before it hears of it. The file is read for its hash
// here, before the call returns.
DocumentConverter::Ticket DocumentConverter::convert(const QString &path, const QString &extension)
{
    const Ticket ticket = ++m_lastTicket;
    auto failLater = [this, ticket](const QString &reason) {
        QMetaObject::invokeMethod(this, [this, ticket, reason] { emit failed(ticket, reason); }, Qt::QueuedConnection);
        return ticket;
    };
    if (availability() != Availability::Ready)
        return failLater(m_unavailableReason);
    if (!ensureWorkFolder())
        return failLater(tr("no temporary folder could be made"));
    const QByteArray hash = contentHash(path);
    if (hash.isEmpty())
        return failLater(tr("the downloaded file cannot be read"));
    m_queue.append(Job{ticket, path, extension.toLower(), hash});
    // A warm helper must not be ended between now and the queued startNext().
    m_idle->stop();
    // Reported from the event loop, as a conversion would be, so that a
    // caller can connect after asking.
    QMetaObject::invokeMethod(this, &DocumentConverter::startNext, Qt::QueuedConnection);
    return ticket;
}

// Starts a helper ahead of the first document, to save that one the wait. If no document comes,
// the idle timer ends it again.
void DocumentConverter::warm()
{
    if (isWarm() || availability() != Availability::Ready || !ensureWorkFolder())
        return;
    startHelper();
    if (!isBusy())
        m_idle->start(m_tools.idleTime);
}

void DocumentConverter::cancel(Ticket ticket)
{
    // A job that is still waiting just leaves the queue; the helper is not touched.
    m_queue.removeIf([ticket](const Job &job) { return job.ticket == ticket; });
    // The job stays the running one until the process has ended, so a second cancel finds the mark
    // and does nothing.
    if (m_running && m_running->ticket == ticket && !m_runningCancelled) {
        m_runningCancelled = true;
        // LibreOffice cannot be stopped inside a document: the helper goes,
        // and the next document gets a fresh one.
        endHelper();
    }
}

void DocumentConverter::cancelAll()
{
    m_queue.clear();
    if (m_running && !m_runningCancelled) {
        m_runningCancelled = true;
        endHelper();
    }
}

// Only asks for the end. m_process stays set until the finished signal brings helperFinished(),
// which does the rest.
void DocumentConverter::endHelper()
{
    m_timeLimit->stop();
    m_idle->stop();
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
#ifdef Q_OS_UNIX
    const auto group = static_cast<pid_t>(m_process->processId());
    // An id of 0 would make the call kill(0), which signals this program's own group.
    if (group > 0)
        ::kill(-group, SIGKILL);
#else
    m_process->kill();
#endif
}

// Needs the work folder and no running helper, which its callers check first.
void DocumentConverter::startHelper()
{
    resetProfile();
    m_ready = false;
    // Half a line from the last helper would otherwise be joined to the first reply of this one.
    m_replies.clear();
    auto *process = new QProcess(this);
    m_process = process;
    prepareChild(*process);
    // The output carries the replies, so the messages on the error channel must not be mixed in.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process, &QProcess::readyReadStandardOutput, this, &DocumentConverter::readReplies);
    // What LibreOffice says is kept for the reason of a crash, the last of it.
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        QByteArray said = process->property("said").toByteArray() + process->readAllStandardError();
        // Keeps the memory bounded: 8000 bytes and 300 more pass the limit, and the last 4096
        // stay.
        if (said.size() > 8192)
            said = said.right(4096);
        process->setProperty("said", said);
    });
    connect(process, &QProcess::finished, this, [this, process] {
        // helperFinished() clears m_process, so an end that is reported by both signals is handled
        // once, and a late signal of an older helper is ignored.
        if (process == m_process)
            helperFinished();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && process == m_process)
            helperFinished();
    });
    // Links are followed first: when soffice on the PATH is a link, the folder wanted is the one
    // of the real program.
    const QString program = QFileInfo(QFileInfo(m_tools.office).canonicalFilePath()).absolutePath();
    const QStringList command{
        helperBinding,
        program,
        QUrl::fromLocalFile(sandboxProfile).toString(QUrl::FullyEncoded),
    };
    const QDir work(m_folder->path());
    process->start(m_tools.bubblewrap,
        sandboxArguments(m_tools.office, work.filePath(inName), work.filePath(outName), work.filePath(profileName),
            command, m_tools.helper));
    emit helperStarted();
}

void DocumentConverter::startNext()
{
    // Goes on past jobs that need no helper, those already converted or impossible to copy, and
    // stops at the first one that becomes the running job.
    while (!m_running && !m_queue.isEmpty()) {
        Job job = m_queue.takeFirst();
        const QString cached = m_done.value(job.hash);
        // The same content under another name or ticket gets the PDF made before, if that file is
        // still there.
        if (!cached.isEmpty() && QFileInfo::exists(cached)) {
            emit started(job.ticket);
            emit converted(job.ticket, cached);
            continue;
        }
        const QDir work(m_folder->path());
        const QString in = work.filePath(inName);
        const QString out = work.filePath(outName);
        const QString input = QStringLiteral("document.") + job.extension;
        // The copy has a fixed name with the document's extension, such as "document.odt". Both
        // folders are cleared first, so no old PDF can be taken for this job's result.
        if (!clearFolder(in) || !clearFolder(out) || !QFile::copy(job.source, QDir(in).filePath(input))) {
            emit failed(job.ticket, tr("the downloaded file cannot be read"));
            continue;
        }
        // The job and its flags are set before started is emitted, so a slot that calls isBusy()
        // gets the right answer.
        m_running = job;
        m_runningSent = false;
        m_runningCancelled = false;
        m_runningTimedOut = false;
        emit started(job.ticket);
        // The time counts from here: a helper that hangs while it starts
        // is given up as one that hangs in the document.
        m_timeLimit->start(m_tools.timeLimit);
        if (!isWarm())
            startHelper();
        // Does nothing while a new helper is still starting; its "ready" line makes readReplies()
        // call it again.
        sendRunning();
    }
    if (!isBusy() && isWarm())
        m_idle->start(m_tools.idleTime);
}

void DocumentConverter::sendRunning()
{
    // Called both when a job starts and when the helper gets ready; the later of the two sends the
    // job, and m_runningSent keeps it from going out twice. The process can be gone already if it
    // failed to start.
    if (!m_running || m_runningSent || !m_ready || !m_process)
        return;
    m_runningSent = true;
    // The document's own name goes into the PDF as its title, which is what
    // the viewer shows of it.
    const QByteArray title = QFileInfo(m_running->source).fileName().toUtf8().toHex();
    // The request is one line with parts set apart by spaces. Hex keeps spaces and line breaks of
    // the name out of it: "a b.doc" is sent as "convert doc 6120622e646f63".
    m_process->write("convert " + m_running->extension.toLatin1() + ' ' + title + '\n');
}

void DocumentConverter::readReplies()
{
    if (!m_process)
        return;
    // Output comes in pieces of any size. "rea" waits in the buffer until "dy" and the line break
    // arrive.
    m_replies += m_process->readAllStandardOutput();
    int end;
    while ((end = m_replies.indexOf('\n')) >= 0) {
        const QByteArray line = m_replies.left(end).trimmed();
        m_replies.remove(0, end + 1);
        // Other lines count as a reply only while a sent job waits for one; the rest are dropped.
        if (line == "ready") {
            m_ready = true;
            emit helperReady();
            sendRunning();
        } else if (m_running && m_runningSent) {
            finishRunning(line);
        }
    }
}

void DocumentConverter::finishRunning(const QByteArray &reply)
{
    m_timeLimit->stop();
    const Job job = *m_running;
    // Cleared before anything is emitted, or startNext() below would find a job still running and
    // take no other.
    m_running.reset();
    const QDir work(m_folder->path());
    const QString produced = work.filePath(outName + QStringLiteral("/document.pdf"));
    // "ok" alone is not enough: the PDF must exist, hold something and move into the "done"
    // folder, out of the sandbox's reach. Otherwise the job fails below.
    if (reply == "ok" && QFileInfo(produced).size() > 0 && QFile::rename(produced, outputFor(job.hash))) {
        m_done.insert(job.hash, outputFor(job.hash));
        emit converted(job.ticket, outputFor(job.hash));
    } else if (reply == "protected") {
        emit failed(job.ticket, tr("it is protected with a password"));
    } else {
        // The first five characters of the reply are skipped. An "ok" without a usable PDF leaves
        // nothing, so the general reason is given.
        const QString detail = QString::fromUtf8(reply.mid(5)).trimmed();
        emit failed(job.ticket, detail.isEmpty() ? tr("LibreOffice cannot read it") : detail);
    }
    // Nothing of one document stays for the next to find.
    clearFolder(work.filePath(inName));
    // By now the PDF has been moved away, so clearing this folder does not lose it.
    clearFolder(work.filePath(outName));
    startNext();
}

void DocumentConverter::helperFinished()
{
    QProcess *process = m_process;
    // Cleared first, so that slots of the signals below, and startNext(), see that there is no
    // helper.
    m_process = nullptr;
    m_ready = false;
    m_timeLimit->stop();
    m_idle->stop();
    // Joins what was collected earlier with what is still unread, so that the last words before a
    // crash are not lost.
    const QString detail = lastLine(process->property("said").toByteArray() + process->readAllStandardError());
    const bool failedToStart = process->error() == QProcess::FailedToStart;
    const QString startError = process->errorString();
    // This runs inside a signal of the process itself, so it cannot be deleted right away.
    process->deleteLater();
    emit helperEnded();

    if (m_running) {
        const Job job = *m_running;
        m_running.reset();
        // Cancelling and the time limit are looked at first: both end in a kill, which would
        // otherwise be reported as an unexpected stop.
        if (m_runningCancelled) {
            // Reported to nobody: the one who cancelled knows.
        } else if (m_runningTimedOut) {
            emit failed(job.ticket, tr("the conversion took longer than %1 seconds")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(m_tools.timeLimit).count()));
        } else if (failedToStart) {
            emit failed(job.ticket, tr("the converter could not be started (%1)").arg(startError));
        } else {
            emit failed(job.ticket, detail.isEmpty() ? tr("the converter stopped unexpectedly")
                                                     : tr("the converter stopped unexpectedly (%1)").arg(detail));
        }
    }
    // Whatever the ended helper wrote goes with it.
    if (m_folder) {
        const QDir work(m_folder->path());
        // The sandbox is gone, so here the profile folder itself can be replaced. The other two
        // are only cleared.
        emptyFolder(work.filePath(profileName));
        clearFolder(work.filePath(inName));
        clearFolder(work.filePath(outName));
    }
    // Jobs still waiting go on with a new helper; the one that was running is not tried again.
    startNext();
}
