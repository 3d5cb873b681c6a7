/*
 * Serves PDF files from disk to the web engine under addresses of a private scheme. publish()
 * files each document under a fresh random id and makes that id the host of the returned address;
 * the lookups and requestStarted() find the entry again by that host alone. registerScheme() comes
 * first, since the engine takes custom schemes only at startup. An entry stays as long as the
 * handler does.
 */
#include "browser/preview/PreviewScheme.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <array>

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
    std::array<quint32, 4> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    // Sixteen random bytes become 32 lower-case hex digits, the form the lookups reach by lowering
    // the host.
    const QString id = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(random.data()), sizeof(random)).toHex());
    m_entries.insert(id, Entry{pdfPath, documentName, source});
    QUrl url;
    url.setScheme(QString::fromLatin1(name()));
    url.setHost(id);
    // Only the last suffix goes: "plan.v2.docx" is shown as "plan.v2.pdf". Two documents of one
    // name still differ by host.
    url.setPath(u'/' + QFileInfo(documentName).completeBaseName() + QStringLiteral(".pdf"));
    return url;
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

void PreviewScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    // Only the program's own navigations: those have no initiator, or this
    // very address's origin (the viewer reading its document).
    const QUrl initiator = job->initiator();
    const bool fromUs = initiator.isEmpty() || initiator.scheme() == QLatin1String("null")
        || (isPreview(initiator) && initiator.host() == job->requestUrl().host());
    const auto it = m_entries.constFind(job->requestUrl().host().toLower());
    if (!fromUs || job->requestMethod() != "GET" || it == m_entries.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // The engine reads the file after this method returns, so it belongs to the job and goes with
    // it.
    auto *file = new QFile(it->pdfPath, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(QByteArrayLiteral("application/pdf"), file);
}
