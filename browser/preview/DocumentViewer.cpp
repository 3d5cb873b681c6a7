/*
 * Turns marked console lines of the viewer page into Qt signals, and sends requests the other way
 * as JavaScript run in that page. Requests return nothing from the page: what comes of them
 * arrives later through hear(), which also updates the per-host sets behind isShown() and
 * hasMarks(). A document given to open() stays pending until the viewer reports it shown, so
 * open() may come before the viewer's script is ready.
 */
#include "browser/preview/DocumentViewer.h"

#include "browser/preview/PreviewScheme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <utility>

DocumentViewer::DocumentViewer(QWebEngineView *view, PreviewScheme *scheme, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_scheme(scheme)
{
}

QString DocumentViewer::shownHost() const
{
    return m_view ? m_view->url().host() : QString();
}

// The view is held by a QPointer and may be gone. A true result is what lets hear() and call() use
// m_view without another null check.
bool DocumentViewer::isShowing() const
{
    return m_view && PreviewScheme::isPreview(m_view->url());
}

bool DocumentViewer::hear(const QString &message, const QUrl &source)
{
    if (!m_scheme)
        return false;
    const QString &mark = m_scheme->viewerMark();
    // The line must be the mark, a space and at least one more character: with a mark of 8
    // characters, 10 is the shortest length accepted. False leaves the line to the caller as
    // ordinary console output.
    if (!message.startsWith(mark) || message.size() < mark.size() + 2 || message.at(mark.size()) != u' ')
        return false;
    // Taken in either way; acted on only when the viewer's own script said
    // it, in the document shown now (its worker, which reads the document,
    // speaks on the same console).
    if (!isShowing() || !PreviewScheme::isPreview(source) || source.host() != m_view->url().host()
        || source.path() != QLatin1String("/.viewer/viewer.mjs"))
        return true;
    // After the mark comes a word, then a JSON object: "zoomed {"percent":125}" gives "zoomed" and
    // 125. Without a second space the whole rest is the word, and the object is empty, so its
    // values read as 0, false or an empty string.
    const QString rest = message.mid(mark.size() + 1);
    const qsizetype space = rest.indexOf(u' ');
    const QString what = rest.left(space);
    const QJsonObject data = QJsonDocument::fromJson(rest.mid(space + 1).toUtf8()).object();
    const QUrl url = m_view->url();
    const QString name = m_scheme->documentName(url);
    if (what == QLatin1String("ready")) {
        // A document loaded again comes up again.
        m_shown.remove(url.host());
        m_marked.remove(url.host());
        // open() sets m_opening again, so the document stays pending until "shown" arrives for its
        // host.
        if (data.value(QLatin1String("waiting")).toBool() && m_opening.host() == url.host())
            open(std::exchange(m_opening, QUrl()));
    } else if (what == QLatin1String("shown")) {
        m_shown.insert(url.host());
        const QStringList words = m_scheme->searchWords(url);
        if (!words.isEmpty())
            m_marked.insert(url.host());
        if (m_opening.host() == url.host())
            m_opening.clear();
        emit shown(url, data.value(QLatin1String("pages")).toInt(), words.join(u' '));
    } else if (what == QLatin1String("found")) {
        emit found(data.value(QLatin1String("current")).toInt(), data.value(QLatin1String("total")).toInt());
    } else if (what == QLatin1String("zoomed")) {
        emit zoomed(data.value(QLatin1String("percent")).toInt());
    } else if (what == QLatin1String("password")) {
        emit passwordNeeded(url, name, data.value(QLatin1String("wrong")).toBool());
    } else if (what == QLatin1String("failed")) {
        const QString reason = data.value(QLatin1String("reason")).toString();
        QString words;
        if (reason == QLatin1String("password"))
            words = tr("it is protected with a password");
        else if (reason == QLatin1String("empty"))
            words = tr("it is empty");
        else
            words = tr("it is damaged");
        emit failed(url, words);
    }
    return true;
}

// Does nothing unless a preview is showing, so callers need not check first unless they report it.
void DocumentViewer::call(const QString &function, const QJsonArray &arguments)
{
    if (!isShowing())
        return;
    // Run where the document is still the one meant: a page the view has
    // gone to meanwhile may define anything, but not its own location.
    const QString host = QString::fromUtf8(QJsonDocument(QJsonArray{m_view->url().host()}).toJson(QJsonDocument::Compact));
    // Arguments travel as a JSON array that the script spreads, so quotes in a search text stay
    // inside their string. The three-argument arg() fills all places in one pass, so a "%1" typed
    // by the user is left alone.
    const QString args = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    m_view->page()->runJavaScript(
        QStringLiteral("if (location.protocol === 'quillora-preview:' && location.host === %1[0] && window.quilloraViewer)"
                       " window.quilloraViewer.%2(...%3);")
            .arg(host, function, args),
        QWebEngineScript::MainWorld);
}

bool DocumentViewer::find(const QString &text, bool backward)
{
    if (!isShowing())
        return false;
    call(QStringLiteral("find"), QJsonArray{text, true, backward});
    return true;
}

bool DocumentViewer::endFind()
{
    if (!isShowing())
        return false;
    // hasMarks() turns false at once, without waiting for the viewer.
    m_marked.remove(shownHost());
    call(QStringLiteral("endFind"), {});
    return true;
}

bool DocumentViewer::zoom(int step)
{
    if (!isShowing())
        return false;
    call(QStringLiteral("zoom"), QJsonArray{step});
    return true;
}

void DocumentViewer::answerPassword(const QString *password)
{
    // A null pointer is sent as JSON null, which stays distinct from an empty string.
    call(QStringLiteral("password"), QJsonArray{password ? QJsonValue(*password) : QJsonValue()});
}

void DocumentViewer::open(const QUrl &url)
{
    if (!m_scheme)
        return;
    // Said again once it has started, if it had not; once is all it takes.
    m_opening = url;
    QJsonObject document;
    document.insert(QStringLiteral("name"), m_scheme->documentName(url));
    document.insert(QStringLiteral("words"), QJsonArray::fromStringList(m_scheme->searchWords(url)));
    call(QStringLiteral("open"), QJsonArray{document});
}

void DocumentViewer::focusDocument()
{
    call(QStringLiteral("focus"), {});
}
