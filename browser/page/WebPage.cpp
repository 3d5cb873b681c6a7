#include "browser/page/WebPage.h"

#include "browser/area/BrowserArea.h"
#include "browser/page/LoadFailure.h"
#include "browser/page/PageNotice.h"
#include "browser/preview/PreviewScheme.h"
#include "browser/page/PrintableText.h"
#include "browser/page/UserInput.h"
#include "browser/area/WebView.h"
#include "desktop/DesktopShell.h"

#include <QAuthenticator>
#include <QLoggingCategory>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>
#include <QWidget>

#include <utility>

// Only warnings and above are on by default, and the console is logged below them.
Q_LOGGING_CATEGORY(pageConsole, "quillora.page.console", QtWarningMsg)

namespace {

// What the engine asks through the page's confirm when a page wants to keep
// its reader from leaving.
const QLatin1String leavingQuestion("Are you sure you want to leave this page? Changes that you made may not be saved.");

bool isFrameContent(const QUrl &url)
{
    // Frames may also show what the page made itself.
    return WebPage::loadsInView(url) || url.scheme().compare(QLatin1String("blob"), Qt::CaseInsensitive) == 0;
}

bool goesToShell(const QUrl &url)
{
    // Our previews are nobody else's business.
    return url.isValid() && !PreviewScheme::isPreview(url) && !url.scheme().isEmpty() && !url.isLocalFile() && !isFrameContent(url);
}

QString hostAndPort(const QUrl &url)
{
    const QString host = url.host();
    return url.port() < 0 ? host : host + QLatin1Char(':') + QString::number(url.port());
}

QString speaker(const QUrl &origin)
{
    const QString host = hostAndPort(origin);
    return host.isEmpty() ? WebPage::tr("This page says") : WebPage::tr("%1 says").arg(host);
}

} // namespace

WebPage::WebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::openNewWindow);
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *authenticator) { logIn(url, authenticator, {}); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this, &WebPage::logIn);
    connect(this, &QWebEnginePage::printRequested, this, &WebPage::askToPrint);
    connect(this, &QWebEnginePage::loadingChanged, this, &WebPage::loadingChangedTo);
    connect(this, &QWebEnginePage::renderProcessTerminated, this, &WebPage::rendererEnded);
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) { rearmIfArrived(url, false); });
    connect(this, &QWebEnginePage::loadFinished, this, [this] { rearmIfArrived(url(), true); });
    // Refused by default; only the host is kept, to say so in words.
    connect(this, &QWebEnginePage::certificateError, this,
            [this](const QWebEngineCertificateError &error) { m_untrustedHost = hostAndPort(error.url()); });
}

WebPage::~WebPage()
{
    endDialogs();
    delete m_notice;
}

bool WebPage::loadsInView(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data")
        || scheme == QLatin1String("about");
}

void WebPage::showIn(BrowserArea *area, UserInput *input)
{
    m_area = area;
    m_input = input;
    delete m_notice;
    // In place of the page: a page that failed shows nothing of its own.
    m_notice = new PageNotice(area->view());
    connect(m_notice, &PageNotice::actionRequested, this, [this] {
        if (m_failedUrl.isValid())
            navigate(m_failedUrl);
        else
            triggerAction(Reload);
    });
}

// ---- Navigation the user makes

void WebPage::navigate(const QUrl &url)
{
    userNavigates(url);
    if (m_input)
        m_input->expectNavigation(url);
    whenAnswered([this, url] { load(url); });
}

void WebPage::show(const QUrl &url)
{
    whenAnswered([this, url] { load(url); });
}

void WebPage::triggerAction(WebAction action, bool checked)
{
    switch (action) {
    case Back:
    case Forward:
        // The user leaves this page whether the step is one of its history or
        // another page of the browser's.
        userNavigates({});
        if (m_historyEnd && m_historyEnd(action))
            return;
        // Only a step that will be taken: a Back with nothing behind must not
        // stand for a later one of the page's own.
        m_userHistoryStep = action == Back ? history()->canGoBack() : history()->canGoForward();
        whenAnswered([this, action, checked] { QWebEnginePage::triggerAction(action, checked); });
        return;
    case Reload:
    case ReloadAndBypassCache:
        userNavigates({});
        m_userHistoryStep = true;
        whenAnswered([this, action, checked] { QWebEnginePage::triggerAction(action, checked); });
        return;
    case OpenLinkInThisWindow: {
        // The menu's "Open link" is the user's click on that link.
        const QUrl link = savedBy(DownloadLinkToDisk);
        if (link.isValid() && loadsInView(link)) {
            userNavigates(link);
            if (m_input)
                m_input->expectNavigation(link);
        }
        QWebEnginePage::triggerAction(action, checked);
        return;
    }
    case DownloadLinkToDisk:
    case DownloadImageToDisk:
    case DownloadMediaToDisk:
    case SavePage:
        if (action == SavePage && PreviewScheme::isPreview(url())) {
            emit saveDocumentRequested(url());
            return;
        }
        // Only the program's own menu and keys save: the user asked for it.
        if (m_input)
            m_input->expectDownload(savedBy(action));
        QWebEnginePage::triggerAction(action, checked);
        return;
    default:
        QWebEnginePage::triggerAction(action, checked);
    }
}

// Runs step now, or once the engine's call that is waiting for an answer has
// had it: a load must not start under a question the page is still asking.
void WebPage::whenAnswered(std::function<void()> step)
{
    if (m_answering == 0) {
        step();
        return;
    }
    m_afterAnswer.append(std::move(step));
    endDialogs();
}

void WebPage::runAfterAnswer()
{
    if (m_answering > 0 || m_afterAnswer.isEmpty())
        return;
    const QList<std::function<void()>> steps = std::exchange(m_afterAnswer, {});
    // After the engine's call has returned its answer.
    QMetaObject::invokeMethod(
        this, [steps] {
            for (const auto &step : steps)
                step();
        },
        Qt::QueuedConnection);
}

void WebPage::userNavigates(const QUrl &target)
{
    if (m_outside)
        m_outside->reject();
    // A page that has been asking keeps quiet until the next one has come:
    // the old page can ask again until the new one replaces it.
    if (m_asked > 0 || m_quiet || m_answering > 0) {
        m_leaving = true;
        m_stuck = false;
        m_startedSinceLeaving = false;
        m_leavingTo = target;
        m_askedWhileLeaving = 0;
        m_quiet = false;
        m_asked = 0;
    }
    emit userNavigated(target);
}

void WebPage::rearmIfArrived(const QUrl &url, bool finished)
{
    if (!m_leaving)
        return;
    if ((m_leavingTo.isValid() && url == m_leavingTo) || (finished && m_startedSinceLeaving)) {
        m_leaving = false;
        m_stuck = false;
        m_asked = 0;
        m_quiet = false;
    }
}

void WebPage::leaveView()
{
    endDialogs();
    if (m_notice)
        m_notice->hide();
}

bool WebPage::endDialogs()
{
    bool ended = false;
    for (PageDialog *dialog : {m_dialog.data(), m_outside.data()}) {
        if (dialog && dialog->isOpen()) {
            dialog->reject();
            ended = true;
        }
    }
    if (m_files && m_files->isOpen()) {
        m_files->reject();
        ended = true;
    }
    return ended;
}

QUrl WebPage::savedBy(WebAction action) const
{
    const QWebEngineContextMenuRequest *menu = m_area ? m_area->view()->lastContextMenuRequest() : nullptr;
    switch (action) {
    case DownloadLinkToDisk:
        return menu ? menu->linkUrl() : QUrl();
    case DownloadImageToDisk:
    case DownloadMediaToDisk:
        return menu ? menu->mediaUrl() : QUrl();
    default:
        return url();
    }
}

// ---- The page's questions

PageDialog *WebPage::newDialog(PageDialog::Kind kind, const QString &heading, const QString &message)
{
    auto *dialog = new PageDialog(m_area->view(), kind, heading, message);
    m_area->addBar(dialog, BrowserArea::BarPlace::PageDialog);
    return dialog;
}

bool WebPage::isShown() const
{
    return m_area && m_area->view()->page() == this;
}

bool WebPage::mayAsk() const
{
    // A page kept out of sight (loaded ahead, or one to go back to) asks
    // nothing.
    return isShown() && !m_quiet && !m_leaving && !(m_dialog && m_dialog->isOpen()) && !(m_files && m_files->isOpen())
        && m_afterAnswer.isEmpty();
}

PageDialog::Answer WebPage::ask(PageDialog::Kind kind, const QString &heading, const QString &message,
                               const QString &defaultText)
{
    // The page the user went to may ask before the engine has said it came.
    if (m_leaving && m_leavingTo.isValid() && url() == m_leavingTo)
        rearmIfArrived(m_leavingTo, false);
    // The old page asking on and on after the user left it is stuck in its
    // script; once is no proof.
    if (m_leaving && m_leavingTo.isValid() && !m_stuck && m_afterAnswer.isEmpty() && ++m_askedWhileLeaving >= 3) {
        m_stuck = true;
        QMetaObject::invokeMethod(this, [this, target = m_leavingTo] { emit stuckOnLeaving(target); }, Qt::QueuedConnection);
    }
    if (!mayAsk())
        return {};
    if (m_outside)
        m_outside->reject();
    auto *dialog = newDialog(kind, heading, message);
    dialog->setDefaultText(defaultText);
    if (++m_asked >= 2)
        dialog->offerNoMoreDialogs();
    m_dialog = dialog;
    ++m_answering;
    const PageDialog::Answer answer = dialog->exec();
    --m_answering;
    // Deleted from the event loop: the panel's own signal may be on the stack.
    if (m_dialog)
        m_dialog->deleteLater();
    if (answer.noMoreDialogs)
        m_quiet = true;
    runAfterAnswer();
    return answer;
}

void WebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    ask(PageDialog::Kind::Alert, speaker(securityOrigin), msg);
}

bool WebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    if (msg == leavingQuestion) {
        // A new search or closing the window while this is up is the answer.
        const bool leavingAlready = m_leaving || !m_afterAnswer.isEmpty();
        if (leavingAlready || !mayAsk())
            return true;
        const PageDialog::Answer answer = ask(PageDialog::Kind::Leave, tr("Leave this page?"),
                                              tr("Changes that you made on it may not be saved."));
        return answer.accepted || !m_afterAnswer.isEmpty() || m_leaving;
    }
    return ask(PageDialog::Kind::Confirm, speaker(securityOrigin), msg).accepted;
}

bool WebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                               QString *result)
{
    const PageDialog::Answer answer = ask(PageDialog::Kind::Prompt, speaker(securityOrigin), msg, defaultValue);
    if (answer.accepted && result)
        *result = answer.text;
    return answer.accepted;
}

QStringList WebPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles, const QStringList &acceptedMimeTypes)
{
    Q_UNUSED(oldFiles);
    // The engine asks for a name to save under only for the File System
    // Access pickers (the engine's start switches leave them out of pages
    // altogether); a page has no say in where the program writes.
    PageFileChooser::Mode chooserMode = PageFileChooser::Mode::OneFile;
    switch (mode) {
    case FileSelectOpen:
        break;
    case FileSelectOpenMultiple:
        chooserMode = PageFileChooser::Mode::Files;
        break;
    case FileSelectUploadFolder:
        chooserMode = PageFileChooser::Mode::Folder;
        break;
    default:
        return {};
    }
    // An upload field opens only for a press of the user's that reached the
    // page, one press for one chooser: the engine takes any key (Page Down,
    // which only scrolls) for the user's act, and lets the page ask again
    // straight after a Cancel. "No more dialogs" does not keep it shut,
    // another question up does.
    if (!isShown())
        return {};
    const bool pressed = m_input && m_input->takeFreshPress();
    if (!pressed || m_leaving || (m_dialog && m_dialog->isOpen()) || (m_files && m_files->isOpen())
        || !m_afterAnswer.isEmpty())
        return {};
    if (m_outside)
        m_outside->reject();
    auto *chooser = new PageFileChooser(m_area->view(), chooserMode, acceptedMimeTypes);
    m_area->addBar(chooser, BrowserArea::BarPlace::PageDialog);
    m_files = chooser;
    ++m_answering;
    const QStringList chosen = chooser->exec();
    --m_answering;
    if (m_files)
        m_files->deleteLater();
    // Presses on the page while it asked were not for another chooser.
    if (m_input)
        m_input->takeFreshPress();
    runAfterAnswer();
    return chosen;
}

void WebPage::logIn(const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost)
{
    const bool proxy = !proxyHost.isEmpty();
    const QString host = proxy ? proxyHost : hostAndPort(url);
    QString message = tr("The site says: \u201c%1\u201d").arg(authenticator->realm());
    if (!proxy && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        message += QLatin1Char('\n') + tr("The connection is not private: what you enter can be read on the way.");
    const PageDialog::Answer answer = ask(PageDialog::Kind::Login,
        proxy ? tr("Log in to the proxy %1").arg(host) : tr("Log in to %1").arg(host), message);
    if (!answer.accepted) {
        // A null authenticator cancels: the engine shows the site's own answer.
        *authenticator = QAuthenticator();
        return;
    }
    authenticator->setUser(answer.user);
    authenticator->setPassword(answer.password);
}

void WebPage::askDocumentPassword(const QString &name, bool wrong, std::function<void(const QString *)> answered)
{
    if (!isShown() || (m_dialog && m_dialog->isOpen()) || (m_files && m_files->isOpen())) {
        answered(nullptr);
        return;
    }
    if (m_outside)
        m_outside->reject();
    auto *dialog = newDialog(PageDialog::Kind::Password, tr("%1 is protected with a password").arg(name),
                             wrong ? tr("That password is not right. Try again:") : tr("Enter its password to open it:"));
    m_dialog = dialog;
    connect(dialog, &PageDialog::finished, this, [dialog, answered = std::move(answered)](bool accepted) {
        dialog->deleteLater();
        const QString password = dialog->answer().password;
        answered(accepted ? &password : nullptr);
    });
    dialog->open();
}

void WebPage::askToPrint()
{
    if (!m_print || !mayAsk())
        return;
    auto *dialog = newDialog(PageDialog::Kind::Print, tr("This page wants to print."), {});
    if (++m_asked >= 2)
        dialog->offerNoMoreDialogs();
    m_dialog = dialog;
    connect(dialog, &PageDialog::finished, this, [this, dialog](bool accepted) {
        dialog->deleteLater();
        if (dialog->answer().noMoreDialogs)
            m_quiet = true;
        if (accepted && m_print)
            m_print();
    });
    dialog->open();
}

// ---- Addresses that leave the program

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Every step, in the engine's order, so that the record can follow the
    // user's navigation through the server's redirects.
    const bool byUser = m_input && m_input->startsNavigation(url, type, isMainFrame);
    const bool allowed = allowsNavigation(url, type, isMainFrame, byUser);
    if (allowed && isMainFrame) {
        // Whether this is the user's navigation: Back, Forward and Reload
        // as they asked; a step of their navigation as the record saw it (a
        // script that goes elsewhere ends that); and a copy of ours that
        // went, fetched again from its address, as the step that led there.
        const bool refetched = type == NavigationTypeRedirect && PreviewScheme::isPreview(m_mainFrameTarget);
        if (type == NavigationTypeBackForward || type == NavigationTypeReload)
            m_mainFrameByUser = std::exchange(m_userHistoryStep, false);
        else if (!refetched)
            m_mainFrameByUser = byUser || (m_input && m_input->isUsersNavigation(url));
        m_mainFrameTarget = url;
    }
    return allowed;
}

bool WebPage::allowsNavigation(const QUrl &url, NavigationType type, bool isMainFrame, bool byUser)
{
    // A preview loads only where the program itself goes, never from a page.
    if (PreviewScheme::isPreview(url)) {
        return isMainFrame
            && (type == NavigationTypeTyped || type == NavigationTypeBackForward || type == NavigationTypeReload);
    }
    // A link in a frame leaves the page where it is.
    if (byUser && isMainFrame && loadsInView(url))
        userNavigates(url);
    if (isMainFrame ? loadsInView(url) : isFrameContent(url))
        return true;
    if (byUser && goesToShell(url))
        askToOpenOutside(url);
    return false;
}

void WebPage::openNewWindow(QWebEngineNewWindowRequest &request)
{
    if (!request.isUserInitiated())
        return;
    const QUrl url = request.requestedUrl();
    // A script's window in a click of the user's still opens, but only the
    // pressed link's is the user's navigation.
    const bool byUser = m_input && m_input->opensWindow(url);
    if (loadsInView(url)) {
        if (byUser) {
            userNavigates(url);
            m_input->expectNavigation(url);
        }
        load(url);
    } else if (byUser && goesToShell(url)) {
        askToOpenOutside(url);
    }
}

// Only for a link the user pressed, once per press (the caller has taken
// it), and only one at a time.
void WebPage::askToOpenOutside(const QUrl &url)
{
    if (!isShown() || (m_outside && m_outside->isOpen()) || (m_dialog && m_dialog->isOpen()))
        return;
    const QByteArray address = url.toEncoded();
    auto *dialog = newDialog(PageDialog::Kind::OpenOutside,
        tr("Open a \u201c%1\u201d address outside Quillora?").arg(url.scheme()),
        tr("The page links to an address that Quillora does not show itself. "
           "Open hands it to the program your desktop chooses for \u201c%1\u201d addresses.")
            .arg(url.scheme()));
    dialog->setDetail(QString::fromLatin1(address));
    m_outside = dialog;
    connect(dialog, &PageDialog::finished, this, [dialog, address](bool accepted) {
        dialog->deleteLater();
        if (accepted)
            DesktopShell::open(address);
    });
    dialog->open();
}

// ---- What went wrong, in words

void WebPage::loadingChangedTo(const QWebEngineLoadingInfo &info)
{
    // The engine's own error page stands under our notice, which covers it:
    // it points at menus of a browser we are not. It is there at all so that
    // the failed address is the page's, as the user asked for it.
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_startedSinceLeaving = true;
        m_untrustedHost.clear();
        if (m_notice)
            m_notice->hide();
        if (m_outside)
            m_outside->reject();
        // The page that asked for files is going (its own script may take
        // it elsewhere while it asks), and a press on it was for it alone.
        if (m_files)
            m_files->reject();
        if (m_input && isShown())
            m_input->takeFreshPress();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    default:
        m_untrustedHost.clear();
        return;
    }
    // A load replaced by another, or turned into a download, is no failure;
    // an HTTP error comes with the site's own page.
    if (info.errorCode() == -3 || info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
        || info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain || !m_notice)
        return;
    m_failedUrl = info.url();
    const QString address = info.url().toDisplayString();
    if (info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain || !m_untrustedHost.isEmpty()) {
        const QString host = m_untrustedHost.isEmpty() ? hostAndPort(info.url()) : m_untrustedHost;
        m_notice->showNotice(tr("The certificate of %1 is not trusted").arg(host), address,
            tr("%1 did not prove that it is the site it claims to be: its certificate is not trusted. "
               "Someone may be trying to pass for it, so Quillora did not open the page.").arg(host),
            tr("&Try again"));
    } else {
        m_notice->showNotice(tr("This page could not be loaded"), address, loadFailureReason(hostAndPort(info.url()), info.errorDomain(), info.errorCode(), info.errorString()), tr("&Try again"));
    }
    m_untrustedHost.clear();
}

void WebPage::tellDocumentFailed(const QUrl &address, const QString &heading, const QString &reason)
{
    if (!m_notice)
        return;
    m_failedUrl = address;
    m_notice->showNotice(heading, address.toDisplayString(), reason, tr("&Try again"));
}

void WebPage::rendererEnded(RenderProcessTerminationStatus status, int exitCode)
{
    if (!m_notice || status == NormalTerminationStatus)
        return;
    endDialogs();
    QString reason;
    switch (status) {
    case KilledTerminationStatus:
        reason = tr("The process that shows the page was stopped, perhaps because the computer ran short of memory.");
        break;
    case CrashedTerminationStatus:
        reason = tr("The process that shows the page crashed.");
        break;
    default:
        reason = tr("The process that shows the page ended unexpectedly (exit code %1).").arg(exitCode);
        break;
    }
    m_failedUrl = QUrl();
    m_notice->showNotice(tr("This page stopped working"), url().toDisplayString(), reason, tr("&Reload"));
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                       const QString &source)
{
    // The record of the user's input and the document viewer speak through
    // the console.
    if (m_input && m_input->hear(message))
        return;
    if (m_hearViewer && m_hearViewer(message, source))
        return;
    if (!pageConsole().isInfoEnabled())
        return;
    const char *kind = level == ErrorMessageLevel ? "error" : level == WarningMessageLevel ? "warning" : "info";
    qCInfo(pageConsole).noquote() << kind << printableText(source) + QLatin1Char(':') + QString::number(line)
                                  << printableText(message);
}
