#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class QProcess;
class QTemporaryDir;
class QTimer;

// Turns office documents into PDF with LibreOffice inside bubblewrap: no
// network, the system read-only, only its own folders writable. LibreOffice
// runs in a helper process of its own (LibreOfficeKit, loaded once and kept
// warm), never in this one, so a document that crashes it ends the helper
// and nothing more. The helper starts when asked to get ready or at the
// first conversion, serves the documents one at a time, and ends after a
// while without work; a conversion that runs out of time, is cancelled or
// crashes ends it with its whole process group, and the next document gets
// a fresh one. Everything it writes lives in one private temporary folder,
// removed with the converter; converted documents are kept there by
// content, so the same document is converted only once.
class DocumentConverter : public QObject
{
    Q_OBJECT

public:
    struct Tools {
        QString bubblewrap; // empty: not installed
        QString office;     // soffice; empty: not installed
        // The converter's own process (quillora-preview-helper); empty: not
        // installed beside the program.
        QString helper;
        std::chrono::milliseconds timeLimit{60000};
        // How long a warm helper waits for the next document before it ends.
        std::chrono::milliseconds idleTime{defaultIdleTime};

        // bwrap and soffice found on PATH, the helper beside the program;
        // the idle time as the build was configured (two minutes unless a
        // benchmark's build sets QUILLORA_PREVIEW_IDLE_MS).
        static Tools fromSystem();
    };

    static constexpr std::chrono::milliseconds defaultIdleTime{120000};
    // The helper's file name, and where it is installed beside the program.
    static QString helperName();

    enum class Availability { Ready, NoOffice, NoSandbox };
    Q_ENUM(Availability)

    using Ticket = quint64;

    explicit DocumentConverter(QObject *parent = nullptr);
    explicit DocumentConverter(Tools tools, QObject *parent = nullptr);
    ~DocumentConverter() override;

    // Takes other tools; the next conversion checks them again. Only while
    // nothing is converting.
    void setTools(Tools tools);

    // The first call checks that the sandbox really starts here, which takes
    // a few milliseconds; later calls answer from that check.
    Availability availability();
    // Why previews are off, for the user; empty when they are on.
    QString unavailableReason();

    // Queues `path`, a document of the kind `extension` names ("docx").
    // Exactly one of converted() and failed() follows for the ticket, unless
    // it is cancelled first.
    Ticket convert(const QString &path, const QString &extension);
    // Starts the helper now, if it can run and is not running, so that the
    // next conversion finds LibreOffice ready.
    void warm();
    // Nothing is reported for a cancelled ticket. Unknown tickets are ignored.
    void cancel(Ticket ticket);
    void cancelAll();

    bool isBusy() const;
    // How long a warm helper waits for the next document before it ends.
    std::chrono::milliseconds idleTime() const { return m_tools.idleTime; }
    // The helper's sandbox is running (starting, ready or converting).
    bool isWarm() const;
    // The process group the helper runs in (bubblewrap leads it); 0 when
    // none runs.
    qint64 processGroup() const;
    // The folder everything is written in; empty until the first conversion.
    QString workFolder() const;

    // The sandbox's command line for bubblewrap, around `command`. `in` is
    // seen read-only as /tmp/in, `out` and `profile` writable as /tmp/out and
    // /tmp/profile; `helper`, when given, read-only as helperInSandbox().
    static QStringList sandboxArguments(const QString &office, const QString &in, const QString &out,
        const QString &profile, const QStringList &command, const QString &helper = {});
    static QString helperInSandbox();

signals:
    // The ticket's conversion has begun (it waited for the ones before it).
    void started(Ticket ticket);
    void converted(Ticket ticket, const QString &pdfPath);
    void failed(Ticket ticket, const QString &reason);
    // The helper has begun, has LibreOffice ready, or its process group has
    // ended.
    void helperStarted();
    void helperReady();
    void helperEnded();

private:
    struct Job {
        Ticket ticket = 0;
        QString source;
        QString extension;
        QByteArray hash;
    };

    bool ensureWorkFolder();
    void startHelper();
    void readReplies();
    void sendRunning();
    void startNext();
    void finishRunning(const QByteArray &reply);
    void helperFinished();
    void endHelper();
    void resetProfile();
    QString outputFor(const QByteArray &hash) const;

    Tools m_tools;
    std::optional<Availability> m_availability;
    QString m_unavailableReason;
    std::unique_ptr<QTemporaryDir> m_folder;
    QList<Job> m_queue;
    std::optional<Job> m_running;
    bool m_runningSent = false;
    bool m_runningCancelled = false;
    bool m_runningTimedOut = false;
    QPointer<QProcess> m_process;
    bool m_ready = false;
    QByteArray m_replies;
    QTimer *m_timeLimit = nullptr;
    QTimer *m_idle = nullptr;
    QHash<QByteArray, QString> m_done; // content hash -> PDF
    Ticket m_lastTicket = 0;
};
