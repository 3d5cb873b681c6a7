#include "browser/page/UserInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// Presses the recorder has not told of are kept only this far: a press the
// page never saw (on the view's edge) must not stand for a later one.
constexpr int mostPressesAhead = 2;
// Keys of the window system's a screen reader's bridge may still hold back.
constexpr int mostKeysHandedOn = 8;

bool sameAddress(const QUrl &a, const QUrl &b)
{
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

// Runs in a world of its own, so the page can neither see it, nor change
// what it reads (the link's address, its console), nor send its lines.
// Every line starts with the mark, which only the program knows.
//   press [link|form]     a mouse button, Enter or Space went down on a
//                         link, a form's submit control or field, or nothing
//   act address|form      that link or form was activated (a trusted click),
//                         the link's address as it was then
//   go U D address        the document starts a navigation of its own
//                         frame; U: a user's activation led to it, D: as a
//                         download (a link's download attribute)
//   doc                   a new document
const char recorderSource[] = R"(
(() => {
    const mark = '%1';
    const log = console.log.bind(console);
    const say = (...words) => log([mark, ...words].join(' '));
    say('doc');
    const parentOf = (node) => node instanceof ShadowRoot ? node.host : node.parentNode;
    const isLink = (node) => node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement;
    // The link or submit control a press lands on.
    const actor = (start) => {
        for (let node = start; node; node = parentOf(node)) {
            if (isLink(node)) {
                if (node.hasAttribute('href'))
                    return node;
            } else if ((node instanceof HTMLButtonElement || node instanceof HTMLInputElement)
                       && node.form && (node.type === 'submit' || node.type === 'image')) {
                return node;
            }
        }
        return null;
    };
    let pressed = null;
    const tell = (node) => {
        pressed = node;
        say('press', !node ? '' : isLink(node) ? 'link' : 'form');
    };
    addEventListener('mousedown', (e) => {
        if (e.isTrusted)
            tell(actor(e.composedPath()[0] || e.target));
    }, true);
    addEventListener('keydown', (e) => {
        if (!e.isTrusted || e.repeat || (e.key !== 'Enter' && e.key !== ' '))
            return;
        let focus = document.activeElement;
        while (focus && focus.shadowRoot && focus.shadowRoot.activeElement)
            focus = focus.shadowRoot.activeElement;
        const node = actor(focus);
        if (!node && e.key === 'Enter' && focus instanceof HTMLInputElement && focus.form) {
            // Enter in a field sends its form.
            tell(null);
            say('press', 'form');
            say('act', 'form');
            return;
        }
        tell(node);
    }, true);
    // Where the link goes is read as it is activated: a page may point its
    // own link elsewhere as the button goes down (a search page's counting
    // redirect), but not after this.
    const activated = (e) => {
        if (e.isTrusted && pressed && (e.type === 'click' || e.button === 1)
            && actor(e.composedPath()[0] || e.target) === pressed) {
            say('act', isLink(pressed) ? pressed.href : 'form');
            pressed = null;
        }
    };
    addEventListener('click', activated, true);
    addEventListener('auxclick', activated, true);
    if (typeof navigation !== 'undefined') {
        navigation.addEventListener('navigate', (e) => {
            if (!e.destination.sameDocument)
                say('go', e.userInitiated ? 1 : 0, e.downloadRequest !== null ? 1 : 0, e.destination.url);
        });
    }
})();
)";

} // namespace

UserInput::UserInput(QWidget *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    const quint64 parts[2] = {QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64()};
    m_mark = QByteArray("quillora-")
        + QByteArray(reinterpret_cast<const char *>(parts), sizeof(parts)).toHex();
    // The engine makes and replaces the widget that takes the input as pages
    // render, so the record watches for everything aimed at the view.
    QCoreApplication::instance()->installEventFilter(this);
}

UserInput::~UserInput()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

QWebEngineScript UserInput::recorder() const
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quillora-user-input"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromLatin1(recorderSource).arg(QString::fromLatin1(m_mark)));
    return script;
}

bool UserInput::hear(const QString &message)
{
    if (!message.startsWith(QLatin1String(m_mark)) || message.size() < m_mark.size() + 2
        || message.at(m_mark.size()) != QLatin1Char(' '))
        return false;
    const QStringList words = message.mid(m_mark.size() + 1).split(QLatin1Char(' '));
    const QString &what = words.first();
    if (what == QLatin1String("press")) {
        // Only a press that came from the window system.
        if (m_realPresses == 0)
            return true;
        --m_realPresses;
        const QString on = words.value(1);
        m_candidateLink = on == QLatin1String("link");
        m_candidateForm = on == QLatin1String("form");
    } else if (what == QLatin1String("act")) {
        const QString on = words.value(1);
        const bool form = on == QLatin1String("form");
        if (form ? !m_candidateForm : !m_candidateLink || on.isEmpty())
            return true;
        m_candidateLink = m_candidateForm = false;
        m_pressedLink = form ? QUrl() : QUrl(on);
        m_pressedForm = form;
        m_formTarget.clear();
    } else if (what == QLatin1String("go") && words.size() >= 4) {
        const bool byActivation = words.at(1) == QLatin1String("1");
        const bool asDownload = words.at(2) == QLatin1String("1");
        const QUrl target(words.mid(3).join(QLatin1Char(' ')));
        if (pressedOn(target)) {
            // A link's download attribute goes to the download at once.
            if (asDownload) {
                forgetPress();
                m_download = target;
            }
        } else if (m_pressedForm && byActivation && !m_formTarget.isValid()) {
            m_formTarget = target;
        } else {
            // The page goes somewhere of its own: what the user started, if
            // anything still, gives way to it.
            m_navigation.clear();
        }
    } else if (what == QLatin1String("doc")) {
        // What the user pressed was on the last document, and where they
        // went has come.
        m_candidateLink = m_candidateForm = false;
        forgetPress();
        m_navigation.clear();
    }
    return true;
}

bool UserInput::pressedOn(const QUrl &url) const
{
    return m_pressedLink.isValid() && sameAddress(url, m_pressedLink);
}

void UserInput::forgetPress()
{
    m_pressedLink.clear();
    m_pressedForm = false;
    m_formTarget.clear();
}

bool UserInput::startsNavigation(const QUrl &url, QWebEnginePage::NavigationType type)
{
    if (type == QWebEnginePage::NavigationTypeRedirect) {
        // Straight after a step of the user's navigation, with nothing of the
        // page's between: the server sent it on.
        if (m_navigation.isValid())
            m_navigation = url;
        return false;
    }
    m_navigation.clear();
    if (m_expected.isValid() && sameAddress(url, m_expected)) {
        m_expected.clear();
        m_navigation = url;
        return false;
    }
    const bool link = type != QWebEnginePage::NavigationTypeFormSubmitted && pressedOn(url);
    const bool form = type == QWebEnginePage::NavigationTypeFormSubmitted && m_pressedForm && m_formTarget.isValid()
        && sameAddress(url, m_formTarget);
    if (!link && !form)
        return false;
    forgetPress();
    m_navigation = url;
    return true;
}

bool UserInput::isUsersNavigation(const QUrl &url) const
{
    return m_navigation.isValid() && sameAddress(url, m_navigation);
}

bool UserInput::opensWindow(const QUrl &url)
{
    if (!pressedOn(url))
        return false;
    forgetPress();
    return true;
}

void UserInput::expectNavigation(const QUrl &url)
{
    m_expected = url;
}

void UserInput::expectDownload(const QUrl &url)
{
    m_download = url;
}

bool UserInput::takeDownload(const QUrl &url)
{
    if (m_download.isValid() && sameAddress(url, m_download)) {
        m_download.clear();
        return true;
    }
    if (m_navigation.isValid() && sameAddress(url, m_navigation)) {
        m_navigation.clear();
        return true;
    }
    return false;
}

bool UserInput::takeFreshPress()
{
    const std::pair<quint64, QEvent::Type> last{m_lastPressTime, m_lastPressType};
    if (last.second == QEvent::None || last == m_takenPress)
        return false;
    m_takenPress = last;
    return true;
}

bool UserInput::reachesView(QObject *receiver) const
{
    // Parents, not widget ancestors: a context menu is a window of its own.
    for (QObject *object = receiver; object; object = object->parent()) {
        if (object == m_view)
            return true;
    }
    return false;
}

bool UserInput::eventFilter(QObject *watched, QEvent *event)
{
    bool press = false;
    // The window system's time of a key that comes as a copy.
    quint64 handedOn = 0;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        press = true;
        break;
    case QEvent::ShortcutOverride: {
        // Qt offers a key of the window system's to the shortcuts first,
        // with the window system's time. While a screen reader runs, the
        // bridge to it holds the key itself back, asks the screen reader,
        // and hands on a copy that is neither spontaneous nor timed: the
        // key is known for the window system's by this offer alone.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->timestamp() != 0 && !key->isAutoRepeat() && m_view && reachesView(watched)) {
            const std::pair<int, quint64> offered{key->key(), key->timestamp()};
            if (!m_offeredKeys.contains(offered)) {
                m_offeredKeys.append(offered);
                if (m_offeredKeys.size() > mostKeysHandedOn)
                    m_offeredKeys.removeFirst();
            }
        }
        break;
    }
    case QEvent::KeyPress: {
        // The keys that act on what has the focus; the others only scroll
        // or type.
        const auto *key = static_cast<QKeyEvent *>(event);
        const qsizetype offered = std::find_if(m_offeredKeys.cbegin(), m_offeredKeys.cend(), [key](const auto &o) {
            return o.first == key->key() && (o.second == key->timestamp() || key->timestamp() == 0);
        }) - m_offeredKeys.cbegin();
        if (offered < m_offeredKeys.size() && m_view && reachesView(watched)) {
            if (!event->spontaneous())
                handedOn = m_offeredKeys.at(offered).second;
            m_offeredKeys.remove(0, offered + 1);
        }
        press = !key->isAutoRepeat()
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
        break;
    }
    default:
        break;
    }
    // Only the window system's events are the user's. One that no widget
    // takes goes on to the parents, a copy for each: one press all the same.
    if (press && (event->spontaneous() || handedOn != 0) && m_view && reachesView(watched)) {
        const auto *input = static_cast<QInputEvent *>(event);
        const quint64 time = handedOn != 0 ? handedOn : input->timestamp();
        if (time == m_lastPressTime && event->type() == m_lastPressType)
            return QObject::eventFilter(watched, event);
        m_lastPressTime = time;
        m_lastPressType = event->type();
        m_realPresses = std::min(m_realPresses + 1, mostPressesAhead);
    }
    return QObject::eventFilter(watched, event);
}
