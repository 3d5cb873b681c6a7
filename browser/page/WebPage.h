#pragma once

#include "browser/page/PageDialog.h"
#include "browser/page/PageFileChooser.h"

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class BrowserArea;
class PageNotice;
class QAuthenticator;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class UserInput;

// The browser's page: only web pages load in it (http, https, data, about);
// another kind of address that the user clicks is handed to the desktop only
// once the user says so, file addresses are refused. A link asking for a new
// window opens in this page; a script's pop-up without a user's click is
// blocked. What a page writes to its console is not printed unless asked for.
//
// The page's questions (alerts, logins, "leave this page?", the files for an
// upload) are panels over its view, never windows of their own, and they end before any navigation
// the user makes. Failures to load, untrusted certificates and a renderer
// that dies are told in the view in words, with a way to try again.
class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit WebPage(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~WebPage() override;

    static bool loadsInView(const QUrl &url);

    // Where the page is shown: its questions are bars of the area, what went
    // wrong is told over the view. Input is the user's own on the view.
    void showIn(BrowserArea *area, UserInput *input);
    // A navigation the user asked for. A question of the page that is up
    // ends first (a "leave this page?" as leaving), and the next page may
    // ask questions again.
    void navigate(const QUrl &url);
    // Shows the program's own copy of what the page went to; not a
    // navigation of the user's, but never under a question either.
    void show(const QUrl &url);
    // The view shows another page now: its notice goes with it.
    void leaveView();
    // Ends the page's questions as cancelled (Escape, the window closing);
    // false when none was up.
    bool endDialogs();
    // One of the engine's calls into the page is waiting for an answer: the
    // page must not be deleted now.
    bool isAnswering() const { return m_answering > 0; }
    // Runs `step` now, or, ending the page's questions, once the engine's
    // call into the page has returned (from the event loop then).
    void whenAnswered(std::function<void()> step);

    // How to print when the page asks to and the user agrees; without one,
    // a page's window.print() does nothing.
    void setPrintHandler(std::function<void()> print) { m_print = std::move(print); }

    void triggerAction(WebAction action, bool checked = false) override;

    // A document the page went to did not arrive whole: told as a failed
    // load is, with a way to try again.
    void tellDocumentFailed(const QUrl &address, const QString &heading, const QString &reason);

    // Where the page's own frame was last let go, the last step of a
    // redirect chain included, and whether that was the user's navigation.
    QUrl lastMainFrameTarget() const { return m_mainFrameTarget; }
    bool lastMainFrameByUser() const { return m_mainFrameByUser; }

    // Back or Forward may go to another page of the browser's instead of a
    // step of this page's history: true when it did.
    void setHistoryEnd(std::function<bool(WebAction)> end) { m_historyEnd = std::move(end); }

    // The document viewer's lines on the page's console.
    void setViewerHearer(std::function<bool(const QString &message, const QString &source)> hear) { m_hearViewer = std::move(hear); }
    // A document shown asks for its password: a question of the page's,
    // ended as its others are; answered with null when it was not given.
    // The answer is handed on and not kept.
    void askDocumentPassword(const QString &name, bool wrong, std::function<void(const QString *)> answered);

signals:
    // The user is going somewhere: a search, Back, Forward, Reload, a link
    // or form of the page they pressed on. What the page was allowed ends.
    void userNavigated(const QUrl &target);
    // "Save page" or Ctrl+S on a document of the program's viewer: the
    // document itself is to be saved, not the viewer.
    void saveDocumentRequested(const QUrl &shown);
    // The page went on asking after the user told it to go to target: its
    // script never returns to let the next page in. Only a page of its own
    // (a renderer of its own) gets there.
    void stuckOnLeaving(const QUrl &target);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    // Files for an upload field, chosen in a bar of the area, once for each
    // press of the user's on the page; a page's request to name a file to
    // be written is refused without asking.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    // Off by default; the logging category "quillora.page.console" turns it on.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;

private:
    bool allowsNavigation(const QUrl &url, NavigationType type, bool isMainFrame, bool byUser);
    QUrl savedBy(WebAction action) const;
    PageDialog *newDialog(PageDialog::Kind kind, const QString &heading, const QString &message);
    PageDialog::Answer ask(PageDialog::Kind kind, const QString &heading, const QString &message,
                           const QString &defaultText = {});
    bool mayAsk() const;
    bool isShown() const;
    void runAfterAnswer();
    void userNavigates(const QUrl &target);
    void rearmIfArrived(const QUrl &url, bool finished);
    void openNewWindow(QWebEngineNewWindowRequest &request);
    void askToOpenOutside(const QUrl &url);
    void logIn(const QUrl &url, QAuthenticator *authenticator, const QString &proxyHost);
    void askToPrint();
    void loadingChangedTo(const QWebEngineLoadingInfo &info);
    void rendererEnded(RenderProcessTerminationStatus status, int exitCode);

    QPointer<BrowserArea> m_area;
    QPointer<UserInput> m_input;
    QPointer<PageNotice> m_notice;
    QPointer<PageDialog> m_dialog;
    QPointer<PageDialog> m_outside;
    QPointer<PageFileChooser> m_files;
    int m_answering = 0;
    int m_asked = 0;
    bool m_quiet = false;
    bool m_leaving = false;
    bool m_stuck = false;
    int m_askedWhileLeaving = 0;
    bool m_startedSinceLeaving = false;
    QUrl m_leavingTo;
    QList<std::function<void()>> m_afterAnswer;
    std::function<void()> m_print;
    QUrl m_failedUrl;
    QString m_untrustedHost;
    QUrl m_mainFrameTarget;
    bool m_mainFrameByUser = false;
    // Back, Forward or Reload of the user's, until the engine asks about it.
    bool m_userHistoryStep = false;
    std::function<bool(const QString &, const QString &)> m_hearViewer;
    std::function<bool(WebAction)> m_historyEnd;
};
