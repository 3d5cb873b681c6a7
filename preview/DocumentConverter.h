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

// Turns office documents into PDF with LibreOffice, run headless inside
// bubblewrap: no network, the system read-only, only its own folders
// writable. One LibreOffice profile serves the whole run, so conversions
// wait their turn and run one at a time. Everything it writes lives in one
// private temporary folder, removed with the converter; converted documents
// are kept there by content, so the same document is converted only once.
//
// soffice hands the work to a child that outlives a kill of the launcher, so
// the sandbox runs in a process group of its own and cancelling or running
// out of time ends the whole group.
class DocumentConverter : public QObject
{
    Q_OBJECT

public:
    struct Tools {
        QString bubblewrap; // empty: not installed
        QString office;     // soffice; empty: not installed
        std::chrono::milliseconds timeLimit{60000};

        // Found on PATH.
        static Tools fromSystem();
    };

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
    // Nothing is reported for a cancelled ticket. Unknown tickets are ignored.
    void cancel(Ticket ticket);
    void cancelAll();

    bool isBusy() const;
    // The folder everything is written in; empty until the first conversion.
    QString workFolder() const;

    // The sandbox's command line for bubblewrap, around `command`. `in` is
    // seen read-only as /tmp/in, `out` and `profile` writable as /tmp/out and
    // /tmp/profile.
    static QStringList sandboxArguments(const QString &office, const QString &in, const QString &out,
        const QString &profile, const QStringList &command);

signals:
    // The ticket's conversion has begun (it waited for the ones before it).
    void started(Ticket ticket);
    void converted(Ticket ticket, const QString &pdfPath);
    void failed(Ticket ticket, const QString &reason);

private:
    struct Job {
        Ticket ticket = 0;
        QString source;
        QString extension;
        QByteArray hash;
    };

    bool ensureWorkFolder();
    void startNext();
    void finishRunning(int exitCode, bool crashed);
    void endRunningGroup();
    void resetProfile();
    QString outputFor(const QByteArray &hash) const;

    Tools m_tools;
    std::optional<Availability> m_availability;
    QString m_unavailableReason;
    std::unique_ptr<QTemporaryDir> m_folder;
    QList<Job> m_queue;
    std::optional<Job> m_running;
    bool m_runningCancelled = false;
    bool m_runningTimedOut = false;
    QPointer<QProcess> m_process;
    QTimer *m_timeLimit = nullptr;
    QHash<QByteArray, QString> m_done; // content hash -> PDF
    Ticket m_lastTicket = 0;
};
