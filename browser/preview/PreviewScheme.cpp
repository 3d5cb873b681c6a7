/*
 * Serves PDF files to the program's viewer page through a scheme of its own. publish and reserve
 * put an entry in m_entries under a random host and return its address; requestStarted finds the
 * entry by the request's host and answers with the viewer page, one of the viewer's files or the
 * document's bytes. At most one host is reserved at a time and publish uses it up. A published
 * entry stays for as long as this object lives.
 */
#include "browser/preview/PreviewScheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <array>
#include <utility>

namespace {

// Four 32-bit numbers make 16 bytes, so 32 hex digits. They are lower case, which the lookups rely
// on when they lower the host they are given.
QString randomHex()
{
    std::array<quint32, 4> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(random.data()), sizeof(random)).toHex());
}

// The viewer's own files, built into the program.
const QString viewerFiles = QStringLiteral(":/browser/viewer/");

// Browsers refuse a module script that does not come with a JavaScript type, so the viewer's
// scripts depend on the first case.
QByteArray contentType(const QString &file)
{
    if (file.endsWith(QLatin1String(".mjs")) || file.endsWith(QLatin1String(".js")))
        return QByteArrayLiteral("text/javascript");
    if (file.endsWith(QLatin1String(".css")))
        return QByteArrayLiteral("text/css");
    if (file.endsWith(QLatin1String(".svg")))
        return QByteArrayLiteral("image/svg+xml");
    if (file.endsWith(QLatin1String(".png")))
        return QByteArrayLiteral("image/png");
    if (file.endsWith(QLatin1String(".gif")))
        return QByteArrayLiteral("image/gif");
    return QByteArrayLiteral("application/octet-stream");
}

} // namespace

PreviewScheme::PreviewScheme(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_mark(QStringLiteral("quillora-viewer-") + randomHex())
{
}

bool PreviewScheme::isPreview(const QUrl &url)
{
    return url.scheme().compare(QLatin1String(name()), Qt::CaseInsensitive) == 0;
}

void PreviewScheme::registerScheme()
{
    QWebEngineUrlScheme scheme(name());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so the PDF viewer treats it as a trustworthy origin; local, so
    // no web page can load or navigate to it; no CORS, so none can read it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl PreviewScheme::publish(const QString &pdfPath, const QString &documentName, const QUrl &source)
{
    // At the reserved host, the address its viewer already shows.
    const bool reserved = !m_reserved.isEmpty();
    // Emptied as it is taken, so one reservation serves one document and the next gets a new
    // random host.
    const QString id = reserved ? std::exchange(m_reserved, QString()) : randomHex();
    // At a reserved host this replaces the waiting entry, and from then on /.document has a file
    // to answer with. The search words are copied in, so later setSearchWords calls leave this
    // document's alone.
    m_entries.insert(id, Entry{pdfPath, documentName, source, m_words, false});
    QUrl url;
    url.setScheme(QString::fromLatin1(name()));
    url.setHost(id);
    // Only the last ending is replaced: report.v2.docx gives /report.v2.pdf. A reserved host keeps
    // the path / that reserve gave out.
    url.setPath(reserved ? QStringLiteral("/") : u'/' + QFileInfo(documentName).completeBaseName() + QStringLiteral(".pdf"));
    return url;
}

QUrl PreviewScheme::reserve()
{
    if (!m_reserved.isEmpty())
        m_entries.remove(m_reserved);
    m_reserved = randomHex();
    m_entries.insert(m_reserved, Entry{{}, {}, {}, {}, true});
    QUrl url;
    url.setScheme(QString::fromLatin1(name()));
    url.setHost(m_reserved);
    url.setPath(QStringLiteral("/"));
    return url;
}

void PreviewScheme::unreserve(const QUrl &url)
{
    // Once publish has used the reservation, m_reserved is empty, so a late call with that address
    // leaves the document's entry in place.
    if (isPreview(url) && url.host().toLower() == m_reserved) {
        m_entries.remove(m_reserved);
        m_reserved.clear();
    }
}

QStringList PreviewScheme::searchWords(const QUrl &url) const
{
    if (!isPreview(url))
        return {};
    // An unknown host gives a default entry, so the answer is empty rather than an error.
    return m_entries.value(url.host().toLower()).words;
}

QString PreviewScheme::documentName(const QUrl &url) const
{
    if (!isPreview(url))
        return {};
    return m_entries.value(url.host().toLower()).documentName;
}

QString PreviewScheme::pdfPath(const QUrl &url) const
{
    if (!isPreview(url))
        return {};
    return m_entries.value(url.host().toLower()).pdfPath;
}

QUrl PreviewScheme::source(const QUrl &url) const
{
    if (!isPreview(url))
        return {};
    return m_entries.value(url.host().toLower()).source;
}

QByteArray PreviewScheme::viewerPage(const Entry &entry) const
{
    static const QByteArray page = [] {
        QFile file(viewerFiles + QStringLiteral("viewer.html"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QJsonObject texts;
    texts.insert(QStringLiteral("page"), tr("Page %1 of %2"));
    texts.insert(QStringLiteral("damaged"), tr("Could not show %1: it is damaged"));
    texts.insert(QStringLiteral("empty"), tr("Could not show %1: it is empty"));
    texts.insert(QStringLiteral("password"), tr("Could not show %1: it is protected with a password"));
    QJsonObject config;
    config.insert(QStringLiteral("name"), entry.documentName);
    config.insert(QStringLiteral("mark"), m_mark);
    config.insert(QStringLiteral("words"), QJsonArray::fromStringList(entry.words));
    config.insert(QStringLiteral("texts"), texts);
    config.insert(QStringLiteral("waiting"), entry.waiting);
    // Nothing in the name or the words can end the block it stands in.
    const QByteArray json = QJsonDocument(config).toJson(QJsonDocument::Compact).replace('<', "\\u003c");
    QByteArray html = page;
    // Here the name stands in markup, not in JSON, so it is escaped for HTML. A waiting page has
    // no name to show yet.
    html.replace("@TITLE@", entry.waiting ? QByteArray() : entry.documentName.toHtmlEscaped().toUtf8());
    html.replace("@CONFIG@", json);
    return html;
}

void PreviewScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString host = job->requestUrl().host().toLower();
    const auto it = m_entries.constFind(host);
    // The program's own navigations have no initiator; the viewer reading
    // its document and its scripts has this very address's origin.
    const QUrl initiator = job->initiator();
    const bool fromItsPage = isPreview(initiator) && initiator.host().toLower() == host;
    const bool fromUs = initiator.isEmpty() || initiator.scheme() == QLatin1String("null") || fromItsPage;
    if (!fromUs || job->requestMethod() != "GET" || it == m_entries.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = job->requestUrl().path();
    if (path == QLatin1String("/.document")) {
        if (it->waiting) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // A child of the job, so the file stays open while the reply is read and goes with the
        // job.
        auto *file = new QFile(it->pdfPath, job);
        if (!file->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(QByteArrayLiteral("application/pdf"), file);
        return;
    }
    static const QLatin1String viewerFolder("/.viewer/");
    if (path.startsWith(viewerFolder)) {
        // Only the viewer's own files: a cleaned path that stays among them.
        const QString name = QDir::cleanPath(path.mid(viewerFolder.size()));
        auto *file = new QFile(viewerFiles + name, job);
        // The order matters: the file is opened last, once the other checks have passed.
        // /.viewer/a/../../x.js cleans to ../x.js and is refused, while /.viewer/a/../x.js cleans
        // to x.js. viewer.html is refused because its placeholders are filled only in viewerPage.
        if (!fromItsPage || name.startsWith(QLatin1String("..")) || name.startsWith(u'/') || name == QLatin1String("viewer.html")
            || !file->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(contentType(name), file);
        return;
    }
    // A copy let go to make room is fetched again from where it came from.
    if (!it->waiting && it->source.isValid() && !QFileInfo::exists(it->pdfPath)) {
        // A document published without a source does not come here: it still gets the viewer page,
        // whose request for /.document then finds no file.
        job->redirect(it->source);
        return;
    }
    // Any other path on a known host gets the viewer, so / and /report.pdf answer alike.
    auto *page = new QBuffer(job);
    page->setData(viewerPage(*it));
    page->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html"), page);
}
