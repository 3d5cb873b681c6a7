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

// Runs in a world of its own, in every frame, so the page can neither see
// it, nor change what it reads (a link's address, its console), nor send its
// lines. Every line starts with the mark, which only the program knows, and
// then says which frame speaks: `main`, the page's own, or `frame`.
//   press [link|form]     a mouse button, Enter or Space went down on a
//                         link, a form's submit control or field, or nothing
//   act link|form ADDRESS the engine began the navigation that the pressed
//                         link or form led to, to where it led as it was
//                         activated; or, for a link whose navigation happens
//                         elsewhere (a window of its own, another frame), it
//                         was activated
//   drop link|form ADDRESS that navigation did not go ahead after all: the
//                         page cancelled it or went elsewhere instead
//   go U D ADDRESS        the document starts a navigation of its own
//                         frame; U: a user's activation led to it, D: as a
//                         download (a link's download attribute)
//   doc ADDRESS           a new document
// Forms are read through the prototypes' own accessors: a form's fields are
// its properties too (a field named "action" hides the form's action), and
// so are a document's named images and forms.
const char recorderSource[] = R"(
(() => {
    const mark = '%1';
    const log = console.log.bind(console);
    const frame = window === window.top ? 'main' : 'frame';
    const say = (...words) => log([mark, frame, ...words].join(' '));
    say('doc', location.href);
    const getter = (type, name) => Object.getOwnPropertyDescriptor(type.prototype, name).get;
    const parentOf = getter(Node, 'parentNode');
    const hostOf = getter(ShadowRoot, 'host');
    const shadowOf = getter(Element, 'shadowRoot');
    const focusOf = getter(Document, 'activeElement');
    const focusInside = getter(ShadowRoot, 'activeElement');
    const actionOf = getter(HTMLFormElement, 'action');
    const methodOf = getter(HTMLFormElement, 'method');
    const controlsOf = getter(HTMLFormElement, 'elements');
    const hasAttribute = Element.prototype.hasAttribute;
    const hasAttributeNS = Element.prototype.hasAttributeNS;
    const querySelector = Document.prototype.querySelector;
    const xlink = 'http://www.w3.org/1999/xlink';

    const isLink = (node) => node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement
        || node instanceof SVGAElement;
    const isSubmitter = (node) => (node instanceof HTMLButtonElement || node instanceof HTMLInputElement)
        && (node.type === 'submit' || node.type === 'image') && node.form !== null;
    const hasAddress = (link) => hasAttribute.call(link, 'href')
        || (link instanceof SVGAElement && hasAttributeNS.call(link, xlink, 'href'));
    // The link or submit control that an event along `path` acts on.
    const actor = (path) => {
        for (const node of path) {
            if (isLink(node) ? hasAddress(node) : isSubmitter(node))
                return node;
        }
        return null;
    };
    const ancestors = (start) => {
        const path = [];
        for (let node = start; node; node = node instanceof ShadowRoot ? hostOf.call(node) : parentOf.call(node))
            path.push(node);
        return path;
    };
    const addressOf = (link) => {
        if (!(link instanceof SVGAElement))
            return link.href;
        try {
            return new URL(link.href.baseVal, link.baseURI).href;
        } catch (error) {
            return '';
        }
    };
    // Where a form goes when this control (or none) sends it.
    const formGoal = (form, submitter) => {
        const own = (name) => submitter !== null && hasAttribute.call(submitter, name);
        const method = own('formmethod') ? submitter.formMethod : methodOf.call(form);
        return {form, address: own('formaction') ? submitter.formAction : actionOf.call(form), post: method === 'post'};
    };
    const firstSubmitter = (form) => {
        for (const control of controlsOf.call(form)) {
            if (isSubmitter(control))
                return control;
        }
        return null;
    };
    // A GET form's data is the query of the address it goes to.
    const comparable = (address, withQuery) => {
        try {
            const url = new URL(address);
            url.hash = '';
            if (!withQuery)
                url.search = '';
            return url.href;
        } catch (error) {
            return address;
        }
    };
    const leadsTo = (goal, address) => {
        const withQuery = !goal.form || goal.post;
        return comparable(address, withQuery) === comparable(goal.address, withQuery);
    };
    // A link the engine opens in a window of its own, or in another frame,
    // whose navigation this frame does not see.
    const opensElsewhere = (event, link) => {
        if (event.type === 'auxclick' || event.ctrlKey || event.shiftKey || event.metaKey)
            return true;
        const base = querySelector.call(document, 'base[target]');
        const named = link instanceof SVGAElement ? link.target.baseVal : link.target;
        const target = (named || (base ? base.target : '')).toLowerCase();
        return target !== '' && target !== '_self' && !(frame === 'main' && (target === '_top' || target === '_parent'));
    };

    // What the last press went down on, until it is activated.
    let pressed = null;
    // Where the press's activation would go, read before the page's own
    // handlers run, until its navigation begins or the engine is done.
    let pending = null;
    // The navigation that began of it, while the page may still call it off.
    let begun = null;
    const press = (node, goal) => {
        pressed = node;
        pending = goal;
        say('press', goal ? 'form' : !node ? '' : isLink(node) ? 'link' : 'form');
    };
    // What the engine had to do for the activation is done by the time a
    // task queued in it runs: what has not begun by then never begins. A
    // form sent is on its way, and goes in a task of its own.
    const settleAfter = (goal) => setTimeout(() => {
        if (pending === goal && !goal.sent)
            pending = null;
    }, 0);
    addEventListener('mousedown', (event) => {
        if (event.isTrusted)
            press(actor(event.composedPath()), null);
    }, true);
    addEventListener('keydown', (event) => {
        if (!event.isTrusted || event.repeat || (event.key !== 'Enter' && event.key !== ' '))
            return;
        let focus = focusOf.call(document);
        for (let root; focus && (root = shadowOf.call(focus)) && focusInside.call(root);)
            focus = focusInside.call(root);
        const node = actor(ancestors(focus));
        if (!node && event.key === 'Enter' && focus instanceof HTMLInputElement && focus.form) {
            // Enter in a field sends its form as its first submit control would.
            press(null, formGoal(focus.form, firstSubmitter(focus.form)));
            return;
        }
        press(node, null);
    }, true);
    addEventListener('keyup', (event) => {
        if (event.isTrusted && event.key === 'Enter' && pending && pending.form && !pressed)
            settleAfter(pending);
    }, true);
    const activated = (event) => {
        if (!event.isTrusted || !pressed || (event.type === 'auxclick' && event.button !== 1)
            || actor(event.composedPath()) !== pressed)
            return;
        const node = pressed;
        pressed = null;
        if (isLink(node) && opensElsewhere(event, node)) {
            pending = null;
            const address = addressOf(node);
            say('act', 'link', address);
            setTimeout(() => {
                if (event.defaultPrevented)
                    say('drop', 'link', address);
            }, 0);
            return;
        }
        pending = isLink(node) ? {form: null, address: addressOf(node)} : formGoal(node.form, node);
        settleAfter(pending);
    };
    addEventListener('click', activated, true);
    addEventListener('auxclick', activated, true);
    addEventListener('submit', (event) => {
        const goal = pending;
        if (!event.isTrusted || !goal || goal.form !== event.target)
            return;
        goal.sent = true;
        setTimeout(() => {
            if (event.defaultPrevented && pending === goal)
                pending = null;
        }, 0);
    }, true);
    if (typeof navigation !== 'undefined') {
        navigation.addEventListener('navigate', (event) => {
            if (event.destination.sameDocument)
                return;
            const address = event.destination.url;
            if (begun && comparable(begun.address, true) !== comparable(address, true))
                begun.replaced = true;
            const goal = pending;
            // Only the engine's own navigation for the activation is the
            // user's: a page's script in the click is not.
            if (goal && event.userInitiated) {
                pending = null;
                if (leadsTo(goal, address)) {
                    const kind = goal.form ? 'form' : 'link';
                    const step = {address, replaced: false};
                    begun = step;
                    say('act', kind, address);
                    setTimeout(() => {
                        if (begun === step)
                            begun = null;
                        if (event.defaultPrevented || step.replaced)
                            say('drop', kind, address);
                    }, 0);
                }
            }
            say('go', event.userInitiated ? 1 : 0, event.downloadRequest !== null ? 1 : 0, address);
        });
    }
})();
)";

// A closed shadow tree hides its links from every other world, the
// recorder's too, so the page's trees are made open. A page that makes a
// closed one all the same (with another frame's attachShadow, or in its
// markup) only keeps its own links from counting as the user's.
const char openShadowSource[] = R"(
(() => {
    const attach = Element.prototype.attachShadow;
    Element.prototype.attachShadow = function attachShadow(init) {
        if (init === null || typeof init !== 'object')
            return attach.call(this, init);
        return attach.call(this, {mode: 'open', delegatesFocus: init.delegatesFocus, slotAssignment: init.slotAssignment});
    };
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

QList<QWebEngineScript> UserInput::recorder() const
{
    QWebEngineScript recorder;
    recorder.setName(QStringLiteral("quillora-user-input"));
    recorder.setWorldId(QWebEngineScript::ApplicationWorld);
    recorder.setInjectionPoint(QWebEngineScript::DocumentCreation);
    recorder.setRunsOnSubFrames(true);
    recorder.setSourceCode(QString::fromLatin1(recorderSource).arg(QString::fromLatin1(m_mark)));
    // Before the page's own scripts, in its own world.
    QWebEngineScript openShadows;
    openShadows.setName(QStringLiteral("quillora-open-shadow-trees"));
    openShadows.setWorldId(QWebEngineScript::MainWorld);
    openShadows.setInjectionPoint(QWebEngineScript::DocumentCreation);
    openShadows.setRunsOnSubFrames(true);
    openShadows.setSourceCode(QString::fromLatin1(openShadowSource));
    return {recorder, openShadows};
}

bool UserInput::hear(const QString &message)
{
    if (!message.startsWith(QLatin1String(m_mark)) || message.size() < m_mark.size() + 2
        || message.at(m_mark.size()) != QLatin1Char(' '))
        return false;
    QStringList words = message.mid(m_mark.size() + 1).split(QLatin1Char(' '));
    if (words.size() >= 2) {
        const bool inFrame = words.takeFirst() == QLatin1String("frame");
        const QString what = words.takeFirst();
        heard(inFrame, what, words);
    }
    return true;
}

void UserInput::heard(bool inFrame, const QString &what, const QStringList &words)
{
    const auto kindOf = [](const QString &word) {
        return word == QLatin1String("link") ? Kind::Link : word == QLatin1String("form") ? Kind::Form : Kind::None;
    };
    if (what == QLatin1String("press")) {
        // Only a press that came from the window system.
        if (m_realPresses == 0)
            return;
        --m_realPresses;
        m_candidate = kindOf(words.value(0));
    } else if (what == QLatin1String("act") && words.size() >= 2) {
        const Kind kind = kindOf(words.at(0));
        const QUrl target(words.mid(1).join(QLatin1Char(' ')));
        if (kind == Kind::None || kind != m_candidate || !target.isValid())
            return;
        m_candidate = Kind::None;
        m_pressed = target;
        m_pressedKind = kind;
    } else if (what == QLatin1String("drop") && words.size() >= 2) {
        // Whatever of it the record holds goes: the page called it off, or
        // went elsewhere before it could go.
        const QUrl target(words.mid(1).join(QLatin1Char(' ')));
        if (pressedOn(target, kindOf(words.at(0))))
            forgetPress();
        for (QUrl *kept : {&m_download, &m_navigation, &m_frameNavigation}) {
            if (kept->isValid() && sameAddress(*kept, target))
                kept->clear();
        }
    } else if (what == QLatin1String("go") && words.size() >= 3) {
        const bool asDownload = words.at(1) == QLatin1String("1");
        const QUrl target(words.mid(2).join(QLatin1Char(' ')));
        if (pressedOn(target, Kind::Link)) {
            // A link's download attribute goes to the download at once.
            if (asDownload) {
                forgetPress();
                m_download = target;
            }
        } else if (!inFrame && !pressedOn(target, Kind::Form)) {
            // The page goes somewhere of its own: what the user started, if
            // anything still, gives way to it.
            m_navigation.clear();
        }
    } else if (what == QLatin1String("doc")) {
        if (inFrame) {
            // The user's navigation in a frame came as a page, not a download.
            if (m_frameNavigation.isValid() && sameAddress(QUrl(words.value(0)), m_frameNavigation))
                m_frameNavigation.clear();
            return;
        }
        // What the user pressed was on the last document, and where they
        // went has come; its frames went with it.
        m_candidate = Kind::None;
        forgetPress();
        m_navigation.clear();
        m_frameNavigation.clear();
    }
}

bool UserInput::pressedOn(const QUrl &url, Kind kind) const
{
    return m_pressed.isValid() && kind == m_pressedKind && sameAddress(url, m_pressed);
}

void UserInput::forgetPress()
{
    m_pressed.clear();
    m_pressedKind = Kind::None;
}

bool UserInput::startsNavigation(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    const Kind kind = type == QWebEnginePage::NavigationTypeFormSubmitted ? Kind::Form : Kind::Link;
    if (!isMainFrame) {
        // Which frame a redirect is of, the engine does not say: only the
        // step to the pressed address is the user's there.
        if (type == QWebEnginePage::NavigationTypeRedirect || !pressedOn(url, kind))
            return false;
        forgetPress();
        m_frameNavigation = url;
        return true;
    }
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
    if (!pressedOn(url, kind))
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
    if (!pressedOn(url, Kind::Link))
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
    for (QUrl *navigation : {&m_navigation, &m_frameNavigation}) {
        if (navigation->isValid() && sameAddress(url, *navigation)) {
            navigation->clear();
            return true;
        }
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
