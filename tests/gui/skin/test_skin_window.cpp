/*
 * Opens the application's main window on an X11 desktop and checks the frame that the program
 * draws around itself: caption, buttons, borders, system menu, roll-up and keyboard commands. The
 * window opens maximised, and enterState or showNormalAtRestoredBounds takes it to another
 * starting state. Tests of behaviour act on widgets and then wait, because the window manager
 * carries out moves and state changes in its own time. Tests of looks grab an image, cut it up
 * with rectangles in logical pixels scaled to device pixels, and hand the pieces to drawnTextIn or
 * EdgeCheck, which judge them by contrast ratio.
 */
#include "tests/gui/DesktopPointer.h"
#include "tests/gui/GuiTestSupport.h"

#include "skin/CaptionBar.h"
#include "skin/CaptionButton.h"
#include "skin/FrameBorder.h"
#include "skin/TbsBusinessSkinForm.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOption>
#include <QWebEnginePage>
#include <QWindow>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// What the page itself says of being seen, "visible" or "hidden".
QString visibilityState()
{
    // The page answers later through the callback, which may even run after the wait below has
    // given up. Caller and callback share ownership of the string, so a late answer still writes
    // to live memory.
    auto state = std::make_shared<QString>();
    Form1->wb1->page()->runJavaScript(QStringLiteral("document.visibilityState"),
                                      [state](const QVariant &value) { *state = value.toString(); });
    // An empty string means that no answer has come yet. The text returned after ten seconds
    // equals neither "visible" nor "hidden", so a comparison with either fails and shows why.
    if (!QTest::qWaitFor([state] { return !state->isEmpty(); }, 10000))
        return QStringLiteral("(no answer from the page)");
    return *state;
}

// The order matters: systemMenuPerState compares the whole list with the menu. The letter after
// each ampersand is the key that systemMenuCommands presses, such as N for "Mi&nimize".
const QStringList menuItems = {"Mi&nimize", "&Restore", "Ma&ximize", "Ro&llUp", "&Close"};

TbsBusinessSkinForm *skin()
{
    return Form1->bsBusinessSkinForm1;
}

// Null when the window has no child of that name. init checks this once before each test, so the
// tests use the result directly.
CaptionBar *captionBar()
{
    return Form1->findChild<CaptionBar *>(QStringLiteral("CaptionBar"));
}

// The space between the window's edge and its client area. The caption lies inside the top border,
// so its height is added to the top margin alone: a border of 4 and a caption of 20 give 4 left,
// 24 top, 4 right and 4 bottom.
QMargins frame()
{
    const SkinLook &look = skin()->look();
    return {look.borderWidth, look.borderWidth + look.captionHeight, look.borderWidth, look.borderWidth};
}

// Rolled up, the client area has no height, so the top and bottom margins are all that remains:
// with a border of 4 and a caption of 20 that is 24 + 4 = 28.
int rolledHeight()
{
    return frame().top() + frame().bottom();
}

// Separators are left out so that positions in the result match those in menuItems and in the rows
// of systemMenuPerState_data.
QList<QAction *> commands(QMenu *menu)
{
    QList<QAction *> result;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            result.append(action);
    }
    return result;
}

// Runs a command-line tool of the desktop and returns what it printed.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start, runs longer than 30 seconds or exits with an error gives an
    // empty string. numbersOf turns that into an empty list, which matches none of the expected
    // lists, so a missing tool cannot pass for a good answer.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Reads the numbers after the first equals sign: "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0" gives
// four zeros. A line without an equals sign, as for a property that is not set, gives an empty
// list.
QList<long> numbersOf(const QString &xpropLine)
{
    QList<long> values;
    const QString list = xpropLine.section(QLatin1Char('='), 1);
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Base 0 lets the prefix decide, so the hexadecimal "0x2" and the decimal "2" both give 2.
        // A part that is not a number is dropped, which shortens the list.
        const long n = part.trimmed().toLong(&ok, 0);
        if (ok)
            values.append(n);
    }
    return values;
}

// The darkest colour drawn in a rectangle of the image: for text on a light
// background, the colour of its fully covered pixels.
QColor darkestIn(const QImage &image, const QRect &area)
{
    // White is the upper limit of lightness, so an area that is all white, or empty, returns
    // white. Between colours of equal lightness the first one met stays.
    QColor darkest = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness())
                darkest = c;
        }
    }
    return darkest;
}

// Compares channel by channel, not by overall distance. With the default tolerance #000000 is near
// #181818, 24 apart in each channel, but not #191919; a single channel out of range is enough to
// fail.
bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// WCAG's relative luminance and contrast ratio.
qreal luminance(const QColor &c)
{
    // Undoes the sRGB transfer curve for one channel in the range 0 to 1. The weights below add up
    // to 1, so black has luminance 0 and white 1.
    auto linear = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The lighter colour always goes on top, so the order of the arguments does not matter and the
// result is at least 1. Black on white gives 1.05 / 0.05 = 21, and two equal colours give 1. The
// added 0.05 also keeps the divisor above zero for black.
qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A text as it is on the screen: in a rectangle that holds only the text
// and what is behind it, the background is the commonest colour and the
// text's colour the one that stands out most from it (its fully covered
// pixels; the blends at its edges stand out less).
struct DrawnText
{
    QColor background;
    QColor text;
    // Counts the pixels of every colour that reaches 3:1 against the background, not just those of
    // the colour in `text`.
    int textPixels = 0;
};

// Works in three passes over a table of colours, because the background must be known before
// anything can be compared with it. With 150 white pixels, 30 black and 20 of #808080, the
// background is white, the text black and textPixels 50, since that grey still has about 3.9:1 on
// white. The area must lie within the image and be in its device pixels.
DrawnText drawnTextIn(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    DrawnText drawn;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most)
            most = it.value(), drawn.background = QColor(it.key());
    }
    // Starting from the background means that an area of one colour reports its text in that same
    // colour, with a ratio of 1 and no text pixels, which the callers count as unreadable.
    drawn.text = drawn.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (contrast(QColor(it.key()), drawn.background) > contrast(drawn.text, drawn.background))
            drawn.text = QColor(it.key());
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (contrast(QColor(it.key()), drawn.background) >= 3.0)
            drawn.textPixels += it.value();
    }
    return drawn;
}

// Where the texts of the main window are drawn, in its own coordinates: each
// rectangle holds one text and only what is behind it.
QList<QPair<QString, QRect>> textsOfTheWindow()
{
    QList<QPair<QString, QRect>> texts;
    // Only the corner is mapped; the size carries over because child widgets share the window's
    // scale.
    auto add = [&texts](const QString &what, const QWidget *widget, const QRect &inWidget) {
        texts.append({what, QRect(widget->mapTo(Form1, inWidget.topLeft()), inWidget.size())});
    };
    CaptionBar *bar = captionBar();
    const QRect caption = bar->captionRect();
    // The caption's rectangle can be far wider than the title. Cutting it to the title's width
    // keeps the empty part out, and the smaller of the two widths keeps a long title's rectangle
    // inside the caption.
    const int titleWidth = QFontMetrics(bar->captionFont()).horizontalAdvance(Form1->windowTitle());
    add(QStringLiteral("caption"), bar, QRect(caption.left(), caption.top(), std::min(titleWidth, caption.width()),
                                              caption.height()));
    const int g = skin()->look().glyphSize;
    for (const CaptionButton *button : bar->findChildren<CaptionButton *>()) {
        // A hidden button has nothing on the screen to measure, and its place may show something
        // else.
        if (button->role() == CaptionButton::SystemMenu || !button->isVisible())
            continue;
        // A square of twice the glyph size around the button's centre holds the whole glyph and
        // some of the face behind it. With a glyph size of 9 and the centre at 12, 12 it starts at
        // 3, 3 and is 18 wide and high.
        const QPoint centre = button->rect().center();
        add(button->objectName(), button, QRect(centre.x() - g, centre.y() - g, 2 * g, 2 * g));
    }
    // The casts give the braced list one element type, which the loop needs when the members have
    // different classes.
    for (const QGroupBox *box : {static_cast<QGroupBox *>(Form1->GroupBox1), static_cast<QGroupBox *>(Form1->RadioGroup1)}) {
        // The widget's own initStyleOption is protected, so the option is filled by hand. The
        // style works out the label's rectangle from the text, the alignment and the sub-controls
        // set here; leaving one out would move or empty the rectangle.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.lineWidth = 1;
        add(box->title(), box, box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box));
    }
    for (const QRadioButton *radio : Form1->RadioGroup1->findChildren<QRadioButton *>()) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        const QRect contents = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
        // The contents rectangle can run on past the end of the text, so it is cut to the text's
        // width plus two pixels, and never made wider than it was.
        const int width = radio->fontMetrics().horizontalAdvance(radio->text()) + 2;
        add(radio->text(), radio, QRect(contents.left(), contents.top(), std::min(width, contents.width()),
                                         contents.height()));
    }
    for (const QPushButton *button : Form1->findChildren<TButton *>()) {
        // The label, centred on the bevel and clear of its edges.
        const QSize label(button->fontMetrics().horizontalAdvance(button->text()), button->fontMetrics().height());
        // Half the label's size is taken from the centre to get its corner: a label of 40 by 14
        // around 37, 12 starts at 17, 5.
        add(button->text(), button, QRect(button->rect().center() - QPoint(label.width() / 2, label.height() / 2), label));
    }
    // Three pixels are taken off each side so that the box's frame does not count as a colour of
    // its text.
    add(QStringLiteral("keyword box"), Form1->Edit1, Form1->Edit1->rect().adjusted(3, 3, -3, -3));
    return texts;
}

// How an edge drawn along one side of a rectangle stands out from what is
// just outside it and from what is just inside it, as the screen shows it.
enum class Side { Left, Top, Right, Bottom };

// Colours stay invalid and ratios stay 0 where a sample falls outside the image, so an edge that
// could not be measured reads as one that does not stand out.
struct DrawnEdge
{
    QColor edge;
    QColor outside;
    QColor inside;
    qreal fromOutside = 0;
    qreal fromInside = 0;
};

// `rect` is in the logical pixels of `image`, which holds `scale` device
// pixels to each. The edge is looked for in the two outermost pixels of the
// side's middle; outside is two pixels beyond them, inside three within.
DrawnEdge drawnEdgeOf(const QImage &image, qreal scale, const QRect &rect, Side side)
{
    const QPoint middle = rect.center();
    auto device = [&](qreal x, qreal y) {
        // Rounding down matters just outside the image: -0.5 becomes -1 and is rejected, while a
        // plain conversion to int would give 0 and read a pixel that does belong to the image.
        const QPoint p(int(std::floor(x * scale)), int(std::floor(y * scale)));
        return image.rect().contains(p) ? image.pixelColor(p) : QColor();
    };
    QList<QColor> edge;
    QColor outside, inside;
    // Half a device pixel, in logical units. Sampling at pixel middles keeps a small rounding
    // error from landing on the neighbouring pixel.
    const qreal half = 1.0 / scale / 2.0;
    // One sample for each device pixel across two logical ones, from the outermost inwards. At
    // scale 1 that is two samples; at scale 2 it is four, and for a left side at 10 they are the
    // device pixels 20, 21, 22 and 23.
    for (qreal step = 0; step < 2.0; step += 1.0 / scale) {
        switch (side) {
        case Side::Left: edge.append(device(rect.left() + step + half, middle.y() + 0.5)); break;
        // QRect's right() is the last pixel inside, so one is added to reach the outer boundary
        // before stepping inwards; bottom() below works the same way.
        case Side::Right: edge.append(device(rect.right() + 1 - step - half, middle.y() + 0.5)); break;
        case Side::Top: edge.append(device(middle.x() + 0.5, rect.top() + step + half)); break;
        case Side::Bottom: edge.append(device(middle.x() + 0.5, rect.bottom() + 1 - step - half)); break;
        }
    }
    // The differing offsets give the same distances on all four sides. For a rectangle from 10 to
    // 19, the left side reads pixel 8 outside and 13 inside, and the right side reads 21 outside
    // and 16 inside. One pixel is skipped between the edge and each of these, so a blend there is
    // not taken for the surroundings.
    switch (side) {
    case Side::Left:
        outside = device(rect.left() - 1.5, middle.y() + 0.5), inside = device(rect.left() + 3.5, middle.y() + 0.5);
        break;
    case Side::Right:
        outside = device(rect.right() + 2.5, middle.y() + 0.5), inside = device(rect.right() - 2.5, middle.y() + 0.5);
        break;
    case Side::Top:
        outside = device(middle.x() + 0.5, rect.top() - 1.5), inside = device(middle.x() + 0.5, rect.top() + 3.5);
        break;
    case Side::Bottom:
        outside = device(middle.x() + 0.5, rect.bottom() + 2.5), inside = device(middle.x() + 0.5, rect.bottom() - 2.5);
        break;
    }
    DrawnEdge drawn;
    drawn.outside = outside;
    drawn.inside = inside;
    // Of the samples, the one that contrasts most with the outside becomes the edge. On a tie the
    // later, inner sample wins. Without a valid outside colour none is chosen and the ratio stays
    // 0.
    for (const QColor &c : std::as_const(edge)) {
        if (c.isValid() && outside.isValid() && contrast(c, outside) >= drawn.fromOutside)
            drawn.edge = c, drawn.fromOutside = contrast(c, outside);
    }
    // Measured for the colour just chosen, not for the sample that would suit the inside best, so
    // one and the same line has to stand out on both sides.
    drawn.fromInside = drawn.edge.isValid() && inside.isValid() ? contrast(drawn.edge, inside) : 0;
    return drawn;
}

const char *sideName(Side side)
{
    // Indexed by the enum's value, so the names must stay in the order in which Side declares its
    // members.
    static const char *const names[] = {"left", "top", "right", "bottom"};
    return names[int(side)];
}

// Collects the edges that do not stand out 3:1, each named.
class EdgeCheck
{
public:
    EdgeCheck(const QImage &image, qreal scale)
        : m_image(image)
        , m_scale(scale)
    {
    }

    // `insideToo`: what the edge encloses must see it as well, as a box's
    // field or a button's face does.
    void expect(const QString &what, const QRect &rect, QList<Side> sides, bool insideToo = true)
    {
        // Each side is judged on its own, and a failure does not end the loop, so a test can
        // report every weak edge in a single message.
        for (Side side : sides) {
            const DrawnEdge drawn = drawnEdgeOf(m_image, m_scale, rect, side);
            // A side on the very border of the image has nothing outside to compare with and fails
            // here with a ratio of 0. The image therefore has to reach at least two logical pixels
            // beyond the rectangle.
            if (drawn.fromOutside < 3.0 || (insideToo && drawn.fromInside < 3.0)) {
                m_failures.append(QStringLiteral("%1, %2 edge: %3 between %4 outside (%5:1) and %6 inside (%7:1)")
                                      .arg(what, QLatin1String(sideName(side)), drawn.edge.name(),
                                           drawn.outside.name())
                                      .arg(drawn.fromOutside, 0, 'f', 2)
                                      .arg(drawn.inside.name())
                                      .arg(drawn.fromInside, 0, 'f', 2));
            }
        }
    }

    QStringList failures() const { return m_failures; }

private:
    // A copy, which QImage makes cheaply by sharing the pixels. The caller can assign a new grab
    // to its own variable, as the focus steps do with `screen`, while this check keeps the image
    // it was made with.
    QImage m_image;
    qreal m_scale = 1;
    QStringList m_failures;
};

const QList<Side> allSides = {Side::Left, Side::Top, Side::Right, Side::Bottom};

// Of `sides`, those of `widget` that its parents leave in view: where the
// window is too small for its layout, a box runs out under its neighbour.
QList<Side> sidesInView(const QWidget *widget, const QList<Side> &sides)
{
    const QRect all = widget->rect();
    // A widget cut off by its parent has a smaller visible region than its own rectangle. If 30
    // rows of a box 50 high are in view, the region ends at 29 and the box at 49, so the bottom
    // side is left out while the other three stay.
    const QRect seen = widget->visibleRegion().boundingRect();
    QList<Side> result;
    for (Side side : sides) {
        const bool shown = (side == Side::Left && seen.left() == all.left())
                           || (side == Side::Right && seen.right() == all.right())
                           || (side == Side::Top && seen.top() == all.top())
                           || (side == Side::Bottom && seen.bottom() == all.bottom());
        if (shown)
            result.append(side);
    }
    return result;
}

// A rectangle of `widget` in the coordinates of `ancestor`.
QRect inAncestor(const QWidget *widget, const QWidget *ancestor, const QRect &rect)
{
    // `ancestor` must be a parent of `widget`, directly or further up, because mapTo walks up the
    // chain of parents.
    return QRect(widget->mapTo(ancestor, rect.topLeft()), rect.size());
}

QRect inAncestor(const QWidget *widget, const QWidget *ancestor)
{
    return inAncestor(widget, ancestor, widget->rect());
}

// Saves what a test looked at where QUILLORA_SCREENSHOT_DIR names a folder.
void keepScreenshot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLORA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // The pixel ratio becomes part of the file name, as in "window-dark-2x.png", so runs at
    // different scales can share a folder without overwriting each other.
    const int scale = qRound(qApp->devicePixelRatio());
    image.save(QDir(folder).filePath(QStringLiteral("%1-%2x.png").arg(name).arg(scale)));
}

// The whole window as the X server shows it, once it shows the window in
// its present look and state; in device pixels.
QImage shownWindow()
{
    CaptionBar *bar = captionBar();
    const int titleWidth = QFontMetrics(bar->captionFont()).horizontalAdvance(Form1->windowTitle());
    // A spot 8 pixels past the end of the title and 2 below the top of the bar, where the plain
    // caption fill shows. It tells whether the frame has been drawn in the expected look.
    const QPoint besideTitle = bar->mapTo(Form1, QPoint(bar->captionRect().left() + titleWidth + 8, 2));
    // The controls start 10 pixels into the client area, so 4, 4 lies in the empty margin and
    // shows the client area's own background.
    const QPoint inMargin = Form1->clientArea()->mapTo(Form1, QPoint(4, 4));
    // Read once, before the wait, and it decides which caption fill is waited for. Callers must
    // let the window's activation settle first; a change during the wait would leave this looking
    // for the wrong colour until time runs out.
    const bool active = Form1->isActiveWindow();
    QImage screen;
    QImage controls;
    // In its look, and drawn out: a control that just lost the focus may
    // not have drawn itself again yet, so two grabs of the controls above the
    // page (which may have a caret blinking) must agree.
    const int aboveThePage = Form1->wb1->mapTo(Form1, QPoint(0, 0)).y();
    const bool shown = QTest::qWaitFor([&] {
        screen = Form1->screen()->grabWindow(Form1->winId()).toImage();
        // Device pixels per logical pixel, taken from the grab itself, so it fits whatever scale
        // the screen uses.
        const qreal scale = qreal(screen.width()) / Form1->width();
        // The new crop goes into `controls` and the one from the previous round comes out as
        // `before`. In the first round `before` is a null image, so at least two grabs are always
        // made.
        const QImage before = std::exchange(controls, screen.copy(0, 0, screen.width(), int(aboveThePage * scale)));
        auto at = [&](const QPoint &p) { return screen.pixelColor(QPoint(p.x() * scale, p.y() * scale)); };
        return at(besideTitle) == (active ? skin()->look().captionFillActive : skin()->look().captionFillInactive)
               && at(inMargin) == Form1->palette().color(QPalette::Active, QPalette::Button) && controls == before;
    }, 10000);
    // A null image tells the caller that the window never settled in time; callers check for it
    // before they measure.
    return shown ? screen : QImage();
}

// A dark desktop's palette, as Qt's GTK theme hands it over for Adwaita's
// dark variant.
QPalette darkDesktopPalette()
{
    // The constructor derives a full set of colours from the button and window colours. The loop
    // then replaces those that matter for the active and inactive groups, and the disabled texts
    // are set apart from them in a weaker grey.
    QPalette palette(QColor(0x32, 0x32, 0x32), QColor(0x32, 0x32, 0x32));
    const QColor light(0xf0, 0xf0, 0xf0);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, light);
        palette.setColor(group, QPalette::ButtonText, light);
        palette.setColor(group, QPalette::Text, light);
        palette.setColor(group, QPalette::Base, QColor(0x24, 0x24, 0x24));
        palette.setColor(group, QPalette::Dark, QColor(0x21, 0x21, 0x21));
        palette.setColor(group, QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return palette;
}

} // namespace

// Qt Test runs init and cleanup around every row of every test, so each row starts with a newly
// opened, maximised window and may leave it minimised, rolled up or closed. A slot whose name ends
// in _data fills the table of rows for the slot of the same name.
class TestSkinWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowManagerDrawsNoDecoration();
    void frameSurroundsTheClientArea();
    void captionShowsTheTitle();
    void captionColours_data();
    void captionColours();
    void textsStandOutFromTheirBackground_data();
    void textsStandOutFromTheirBackground();
    void edgesStandOutFromTheirSurroundings_data();
    void edgesStandOutFromTheirSurroundings();
    void barButtonsAreFramed_data();
    void barButtonsAreFramed();
    void inactiveCaptionStandsOut_data();
    void inactiveCaptionStandsOut();
    void captionButtons_data();
    void captionButtons();
    void doubleClickOnCaptionTogglesMaximise();
    void systemMenuPerState_data();
    void systemMenuPerState();
    void systemMenuOpens_data();
    void systemMenuOpens();
    void systemMenuIsRebuiltOnEachOpen();
    void systemMenuCommands_data();
    void systemMenuCommands();
    void rollUpAndDown_data();
    void rollUpAndDown();
    void resizingEdges_data();
    void resizingEdges();
    void dragCaptionMovesWindow();
    void dragBorderResizesWindow();
    void altF4Closes_data();
    void altF4Closes();

private:
    // The data tables carry these values as int and use -1 for a window that has closed. No
    // enumerator has that value, so it reaches the default branch of the switches.
    enum State { Normal, Maximised, Minimised, RolledUp };
    void enterState(State state);
    void showNormalAtRestoredBounds();

    MainWindowFixture m_window;
};

// Lets a list of flags be a column of test data, as the "enabled" column of systemMenuPerState is.
Q_DECLARE_METATYPE(QList<bool>)

void TestSkinWindow::init()
{
    m_window.open();
    // A failure here keeps the test function from running, so no test goes on to use a null
    // caption bar.
    QVERIFY(captionBar());
}

void TestSkinWindow::cleanup()
{
    // Qt Test calls this after a failed test as well, so a window left open by one row does not
    // reach the next.
    m_window.close();
}

// Takes the window out of its maximised or rolled-up state and waits until it has the bounds the
// tests count on: a client area of 683 by 443 with the window's corner at 312, 186. Later tests
// calculate from these numbers, so they may only go on once the window manager has applied both
// size and position.
void TestSkinWindow::showNormalAtRestoredBounds()
{
    Form1->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->isMaximized(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QSize(Form1->ClientWidth(), Form1->ClientHeight()), QSize(683, 443), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->geometry().topLeft(), QPoint(312, 186), 10000);
}

void TestSkinWindow::enterState(State state)
{
    switch (state) {
    case Normal:
        showNormalAtRestoredBounds();
        break;
    case Maximised:
        // Nothing to do, because the window opens maximised. This holds only when enterState is
        // called on the window as init left it.
        break;
    case Minimised:
        Form1->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(Form1->isMinimized(), 10000);
        break;
    case RolledUp:
        // Rolled up from the normal state, so that rolling down or restoring leads back to the
        // normal bounds, as the rows ending in Normal expect.
        showNormalAtRestoredBounds();
        skin()->RollUp();
        QTRY_COMPARE_WITH_TIMEOUT(Form1->height(), rolledHeight(), 10000);
        break;
    }
}

void TestSkinWindow::windowManagerDrawsNoDecoration()
{
    // The same fact is checked at three levels: the flag Qt was given, the hint Qt wrote on the X
    // window, and the frame sizes the window manager reports. The last one needs a wait, since
    // another process sets it.
    QVERIFY(Form1->windowFlags() & Qt::FramelessWindowHint);
    const QString id = QString::number(Form1->winId());
    const QString hints = run(QStringLiteral("xprop"), {"-id", id, "_MOTIF_WM_HINTS"});
    // flags, functions, decorations, input mode, status
    const QList<long> motif = numbersOf(hints);
    // Checked before the fields are read, because at() must not go beyond the end of the list. It
    // also catches a failed xprop call, which gives no numbers at all.
    QVERIFY2(motif.size() == 5, qPrintable(hints));
    // Bit 0x2 of the flags says that the decorations field counts. Without it a 0 in that field
    // would say nothing, and the window manager could still draw its frame.
    QVERIFY2(motif.at(0) & 0x2, "the decorations field is not in use");
    // The L matters: QCOMPARE wants both sides of the same type, and the list holds long.
    QCOMPARE(motif.at(2), 0L);
    // The window manager agrees: it puts no frame of its own around the window.
    QTRY_COMPARE_WITH_TIMEOUT(numbersOf(run(QStringLiteral("xprop"), {"-id", id, "_NET_FRAME_EXTENTS"})),
                              QList<long>({0, 0, 0, 0}), 10000);
    // The maximised window fills the work area exactly.
    QTRY_COMPARE(Form1->frameGeometry(), Form1->screen()->availableGeometry());
}

void TestSkinWindow::frameSurroundsTheClientArea()
{
    showNormalAtRestoredBounds();
    const QMargins margins = frame();
    // The top margin must exceed the left one because it holds the caption as well as the border.
    QVERIFY(margins.left() > 0 && margins.top() > margins.left());
    QCOMPARE(Form1->size(), QSize(683, 443).grownBy(margins));
    QCOMPARE(Form1->clientArea()->geometry(), Form1->rect().marginsRemoved(margins));
    // The left margin also serves as the bar's y position. It equals the bare border width, while
    // the top margin already includes the caption and would put the bar too low.
    QCOMPARE(captionBar()->geometry(),
             QRect(margins.left(), margins.left(), Form1->width() - margins.left() - margins.right(),
                   skin()->look().captionHeight));
    // Controls are placed inside the client area, not the window.
    QCOMPARE(Form1->Panel4->mapTo(Form1, QPoint(0, 0)), QPoint(10 + margins.left(), 10 + margins.top()));
    // The panel keeps 10 pixels free on every side of the client area: 683 - 20 = 663 and 443 - 20
    // = 423.
    QCOMPARE(Form1->Panel4->size(), QSize(663, 423));
    // The frame widgets never take the keyboard focus from the controls.
    for (QWidget *w : captionBar()->findChildren<QWidget *>())
        QCOMPARE(w->focusPolicy(), Qt::NoFocus);
}

void TestSkinWindow::captionShowsTheTitle()
{
    CaptionBar *bar = captionBar();
    const QFont font = bar->captionFont();
    QCOMPARE(font.family(), QStringLiteral("Arial"));
    QCOMPARE(font.pixelSize(), 14);
    QVERIFY(font.bold());
    // QFont repeats what was asked for, while QFontInfo tells what the system actually found, so
    // this catches a replacement font in another size.
    QCOMPARE(QFontInfo(font).pixelSize(), 14);

    // The bar draws the window's title, and follows it.
    const QRect text = bar->captionRect();
    // grab() has the bar paint itself into an image, so this comparison does not depend on what
    // covers the window on the screen.
    const QImage before = bar->grab().toImage();
    // Something clearly darker than the fill must be there; otherwise the title is missing and the
    // comparisons below would be between empty captions.
    QVERIFY(!near(darkestIn(before, text), skin()->look().captionFillActive, 40));
    Form1->setWindowTitle(QStringLiteral("Other"));
    // The change of title reaches the bar through events, hence the repeated try. Putting the old
    // title back must then give exactly the old pixels.
    QTRY_VERIFY(bar->grab().toImage().copy(text) != before.copy(text));
    Form1->setWindowTitle(QStringLiteral("Quillora - Corvinte Software"));
    QTRY_COMPARE(bar->grab().toImage().copy(text), before.copy(text));
    // What is drawn is no wider than the title in the caption font.
    const int titleWidth = QFontMetrics(font).horizontalAdvance(Form1->windowTitle());
    // The strip from 4 pixels past the title to the caption's end must hold the plain fill. The
    // small gap leaves room for the soft edge of the last letter.
    const QRect drawn(text.left() + titleWidth + 4, text.top(), text.width() - titleWidth - 4, text.height());
    QVERIFY(near(darkestIn(before, drawn), skin()->look().captionFillActive, 4));
}

void TestSkinWindow::captionColours_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("active: button text") << true;
    QTest::newRow("inactive: button shadow") << false;
}

void TestSkinWindow::captionColours()
{
    QFETCH(bool, active);
    const QColor buttonText = Form1->palette().color(QPalette::Active, QPalette::ButtonText);
    const QColor buttonShadow = Form1->palette().color(QPalette::Inactive, QPalette::Dark);
    // The drawn colour is later matched with a tolerance of 24 per channel. If the two candidates
    // were that close, either would pass in both rows and the test would prove nothing.
    QVERIFY2(!near(buttonText, buttonShadow), "the palette does not tell the two apart");

    // A second top-level window takes the activation away from the main one. In the active row it
    // is never shown.
    QWidget other;
    other.setObjectName(QStringLiteral("OtherWindow"));
    if (!active) {
        other.setGeometry(100, 100, 200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other, windowExposedTimeout));
        // Comes after the wait for exposure, since a window manager can only activate a window
        // that is already on the screen.
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->isActiveWindow(), 10000);
    }
    CaptionBar *bar = captionBar();
    const QColor expected = active ? buttonText : buttonShadow;
    QCOMPARE(bar->captionColor(), expected);
    QCOMPARE(bar->captionFont().pixelSize(), 14);
    QVERIFY(bar->captionFont().bold());
    // The caption's fill is lighter than either text colour in this test, so the darkest pixel
    // found belongs to a letter.
    const QColor drawn = darkestIn(bar->grab().toImage(), bar->captionRect());
    QVERIFY2(near(drawn, expected), qPrintable(drawn.name() + " drawn, " + expected.name() + " expected"));
    other.hide();
}

void TestSkinWindow::textsStandOutFromTheirBackground_data()
{
    QTest::addColumn<bool>("darkDesktop");
    QTest::newRow("the desktop's palette") << false;
    QTest::newRow("a dark desktop's palette") << true;
}

void TestSkinWindow::textsStandOutFromTheirBackground()
{
    QFETCH(bool, darkDesktop);
    const QPalette desktop = QApplication::palette();
    // The palette belongs to the whole application. The guard puts it back on every way out,
    // including a failed QVERIFY, which returns from the function; otherwise the dark palette
    // would carry over into the tests that follow.
    auto restore = qScopeGuard([&desktop] { QApplication::setPalette(desktop); });
    if (darkDesktop)
        QApplication::setPalette(darkDesktopPalette());
    // Run on a real dark theme, the desktop's palette must be dark too.
    const QByteArray expected = qgetenv("QUILLORA_EXPECT_TONE");
    SkinLook::Tone tone = SkinLook::toneFor(QApplication::palette().color(QPalette::Window));
    // Applies only to the row that keeps the desktop's palette. The value "dark" asks for the dark
    // tone, and any other text that is not empty asks for the light one.
    if (!expected.isEmpty() && !darkDesktop)
        QCOMPARE(tone, expected == "dark" ? SkinLook::Dark : SkinLook::Light);
    // The window changes its look with the palette, while it is open.
    QTRY_COMPARE(skin()->look().tone, tone);
    QTRY_VERIFY(Form1->isActiveWindow());
    // Selected text is in the desktop's own selection colours; the box's
    // text is measured as it rests.
    Form1->Edit1->deselect();

    // Grabbed from the X server, once it shows the window in that look: what
    // the user sees, frame and controls alike.
    CaptionBar *bar = captionBar();
    const QImage screen = shownWindow();
    QVERIFY2(!screen.isNull(), "the screen never showed the window in its look");

    // Texts that fail are gathered here and reported together at the end, so one run names them
    // all instead of stopping at the first.
    QStringList unreadable;
    // The texts' rectangles are in logical pixels, the images in the screen's.
    auto measure = [&unreadable](const QImage &image, qreal scale, const QList<QPair<QString, QRect>> &texts) {
        for (const auto &[what, area] : texts) {
            const DrawnText drawn = drawnTextIn(image, QRect(area.topLeft() * scale, area.size() * scale));
            const qreal ratio = contrast(drawn.text, drawn.background);
            // WCAG asks 4.5:1 for text of normal size. Needing at least three pixels as well keeps
            // a stray dot in a blank rectangle from counting as text.
            if (ratio < 4.5 || drawn.textPixels < 3) {
                unreadable.append(QStringLiteral("%1: %2 on %3, %4:1")
                                      .arg(what, drawn.text.name(), drawn.background.name())
                                      .arg(ratio, 0, 'f', 2));
            }
        }
    };
    measure(screen, qreal(screen.width()) / Form1->width(), textsOfTheWindow());

    // The system menu's items that can be chosen; disabled ones are exempt.
    skin()->showSystemMenu(bar->mapToGlobal(QPoint(0, bar->height())));
    QMenu *menu = skin()->systemMenu();
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // An item that is highlighted when the menu opens would be measured in the selection colours,
    // so the highlight is removed first.
    menu->setActiveAction(nullptr);
    QList<QPair<QString, QRect>> items;
    for (QAction *action : commands(menu)) {
        if (action->isEnabled())
            items.append({action->text(), menu->actionGeometry(action)});
    }
    QVERIFY(!items.isEmpty());
    QImage menuShown;
    // Exposure only means that the menu may now draw. The grab is used once it has the menu's full
    // size in device pixels and the first item shows some text; before that, the measurement could
    // find blank rows.
    QVERIFY(QTest::qWaitFor([&] {
        menuShown = menu->screen()->grabWindow(menu->winId()).toImage();
        return !menuShown.isNull() && menuShown.size() == menu->size() * menu->devicePixelRatio()
               && drawnTextIn(menuShown, QRect(items.first().second.topLeft() * menu->devicePixelRatio(),
                                               items.first().second.size() * menu->devicePixelRatio()))
                          .textPixels > 0;
    }, 10000));
    measure(menuShown, menu->devicePixelRatio(), items);
    menu->hide();

    // A picture is left in the temporary folder only when something failed, one file name per row,
    // so that the colours in the message can be looked at.
    if (!unreadable.isEmpty())
        screen.save(QDir::temp().filePath(darkDesktop ? QStringLiteral("quillora-contrast-dark.png")
                                                      : QStringLiteral("quillora-contrast-desktop.png")));
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
}

// The two looks the edges are measured in: the desktop's palette (the test
// run on a real dark theme makes that a dark one) and a dark palette set here.
static void lookRows()
{
    QTest::addColumn<bool>("darkDesktop");
    QTest::newRow("the desktop's palette") << false;
    QTest::newRow("a dark desktop's palette") << true;
}

void TestSkinWindow::edgesStandOutFromTheirSurroundings_data()
{
    lookRows();
}

// Radio buttons, boxes, buttons, the keyword box and the window menu show
// their edges, and the focus ring stands out wherever the keyboard is.
void TestSkinWindow::edgesStandOutFromTheirSurroundings()
{
    QFETCH(bool, darkDesktop);
    const QPalette desktop = QApplication::palette();
    auto restore = qScopeGuard([&desktop] { QApplication::setPalette(desktop); });
    if (darkDesktop)
        QApplication::setPalette(darkDesktopPalette());
    const SkinLook::Tone tone = SkinLook::toneFor(QApplication::palette().color(QPalette::Window));
    QTRY_COMPARE(skin()->look().tone, tone);
    QTRY_VERIFY(Form1->isActiveWindow());
    const QString look = tone == SkinLook::Dark ? QStringLiteral("dark") : QStringLiteral("light");

    // At rest: the focus in the page, away from every control measured.
    Form1->wb1->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!Form1->Edit1->hasFocus());
    QImage screen = shownWindow();
    QVERIFY2(!screen.isNull(), "the screen never showed the window in its look");
    const qreal scale = qreal(screen.width()) / Form1->width();
    keepScreenshot(screen, QStringLiteral("window-") + look);
    EdgeCheck atRest(screen, scale);
    for (const QRadioButton *radio : Form1->RadioGroup1->findChildren<QRadioButton *>()) {
        QStyleOptionButton option;
        option.initFrom(radio);
        // The style tells where the round indicator is within the widget. For a chosen button the
        // inner sample could land on its mark, so that button's edge only has to stand out from
        // the outside.
        const QRect indicator = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
        // Above and below are the neighbours' indicators.
        atRest.expect(radio->text() + (radio->isChecked() ? " (chosen)" : ""), inAncestor(radio, Form1, indicator),
                      {Side::Left, Side::Right}, !radio->isChecked());
    }
    // The top side, which carries the title, is not measured. Passing false asks for contrast with
    // the outside only, and sidesInView drops sides that the parents cut off.
    for (const QGroupBox *box : {static_cast<QGroupBox *>(Form1->GroupBox1), static_cast<QGroupBox *>(Form1->RadioGroup1)})
        atRest.expect(box->objectName(), inAncestor(box, Form1), sidesInView(box, {Side::Left, Side::Right, Side::Bottom}),
                      false);
    atRest.expect(QStringLiteral("keyword box"), inAncestor(Form1->Edit1, Form1), allSides);
    for (const TButton *button : Form1->findChildren<TButton *>())
        atRest.expect(button->text(), inAncestor(button, Form1), allSides);
    // Taken over now because `screen` is replaced from here on; failures from the focus steps and
    // from the menu are added to the same list.
    QStringList failures = atRest.failures();

    // The focus ring of each kind of control, reached with the keyboard as
    // a user reaches it: only then does a radio button or button show it.
    Form1->Edit1->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(Form1->Edit1->hasFocus());
    // One key press and the widget that must have the focus after it.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget *lands;
    };
    // The group hands its focus to this widget, so this is where Tab is expected to land inside
    // the group.
    QWidget *radio = Form1->RadioGroup1->focusProxy();
    QVERIFY(radio);
    // The walk goes from the keyword box to the radio group, on to btn1, then back through the
    // group to the box. The box is measured at the end, once the keyboard itself has brought the
    // focus there.
    const QList<Step> steps = {{Qt::Key_Tab, Qt::NoModifier, radio},
                               {Qt::Key_Tab, Qt::NoModifier, Form1->btn1},
                               {Qt::Key_Backtab, Qt::ShiftModifier, radio},
                               {Qt::Key_Backtab, Qt::ShiftModifier, Form1->Edit1}};
    for (const Step &step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        QTRY_VERIFY2(step.lands->hasFocus(), qPrintable(step.lands->objectName()));
        // The ring is measured against the box's field, not the selection.
        if (step.lands == Form1->Edit1)
            Form1->Edit1->deselect();
        // The way back only passes through the group. Its ring was measured on the way out, but
        // the key press is still needed to reach the keyword box.
        if (step.lands == radio && step.key == Qt::Key_Backtab)
            continue;
        // For a box or button the ring is looked for along the control's own outline. A radio
        // button draws it around part of itself, so the style is asked for that rectangle instead.
        QRect ring = inAncestor(step.lands, Form1);
        if (auto *button = qobject_cast<QRadioButton *>(step.lands)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            ring = inAncestor(button, Form1, button->style()->subElementRect(QStyle::SE_RadioButtonFocusRect, &option, button));
        }
        // Drawn once the screen shows the control with its focus.
        const QRect shownRing(ring.topLeft() * scale, ring.size() * scale);
        // The last grab shows this control without the focus: at rest for the first step, then
        // with the focus on the control before it. A difference inside the ring's rectangle
        // therefore means that the focus has been drawn there.
        const QImage before = screen;
        const bool ringShown = QTest::qWaitFor([&] {
            screen = shownWindow();
            return !screen.isNull() && screen.copy(shownRing) != before.copy(shownRing);
        }, 10000);
        QVERIFY2(ringShown, qPrintable(step.lands->objectName() + " shows no sign of the focus"));
        keepScreenshot(screen, QStringLiteral("focus-%1-%2").arg(step.lands->objectName(), look));
        // A radio button's ring encloses no field or face of its own, so there the contrast with
        // the outside is enough.
        EdgeCheck withFocus(screen, scale);
        withFocus.expect(QStringLiteral("focus on ") + step.lands->objectName(), ring, allSides,
                         !qobject_cast<QRadioButton *>(step.lands));
        failures += withFocus.failures();
    }

    // The window menu's border, against the window behind it and its items.
    Form1->wb1->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!Form1->Edit1->hasFocus());
    CaptionBar *bar = captionBar();
    skin()->showSystemMenu(bar->mapToGlobal(QPoint(0, bar->height())));
    QMenu *menu = skin()->systemMenu();
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(nullptr);
    // Six pixels of the window behind are kept on every side, because EdgeCheck samples beyond the
    // edge. In the grabbed image the menu therefore starts at 6, 6: one of 160 by 120 gives a
    // picture of 172 by 132.
    const QRect around = menu->geometry().adjusted(-6, -6, 6, 6);
    QImage menuShown;
    QVERIFY(QTest::qWaitFor([&] {
        // Window id 0 stands for the whole screen. A grab of the menu's own window would not show
        // what lies behind its border.
        menuShown = menu->screen()->grabWindow(0, around.x(), around.y(), around.width(), around.height()).toImage();
        const qreal s = qreal(menuShown.width()) / around.width();
        // Eight pixels down in the picture is two below the menu's top edge, while 1, 1 lies
        // outside the menu. Once these two pixels differ, the menu has been painted.
        const QColor inside = menuShown.pixelColor(QPoint(around.width() / 2 * s, 8 * s));
        return !menuShown.isNull() && inside != menuShown.pixelColor(QPoint(1, 1));
    }, 10000));
    keepScreenshot(menuShown, QStringLiteral("menu-") + look);
    EdgeCheck menuEdges(menuShown, qreal(menuShown.width()) / around.width());
    menuEdges.expect(QStringLiteral("window menu"), QRect(QPoint(6, 6), menu->size()), allSides);
    failures += menuEdges.failures();
    menu->hide();

    if (!failures.isEmpty())
        screen.save(QDir::temp().filePath(QStringLiteral("quillora-edges-%1.png").arg(look)));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
}

void TestSkinWindow::barButtonsAreFramed_data()
{
    lookRows();
}

// The buttons of the bars below the page are drawn as buttons, framed at
// 3:1 against their bar, with labels that read at 4.5:1.
void TestSkinWindow::barButtonsAreFramed()
{
    QFETCH(bool, darkDesktop);
    const QPalette desktop = QApplication::palette();
    auto restore = qScopeGuard([&desktop] { QApplication::setPalette(desktop); });
    if (darkDesktop)
        QApplication::setPalette(darkDesktopPalette());
    const SkinLook::Tone tone = SkinLook::toneFor(QApplication::palette().color(QPalette::Window));
    QTRY_COMPARE(skin()->look().tone, tone);
    const QString look = tone == SkinLook::Dark ? QStringLiteral("dark") : QStringLiteral("light");

    // The bars are shown as their features show them, with texts of the
    // length they have.
    auto shown = [](const char *name) {
        // The bar is shown directly, without starting the feature behind it. A null result is
        // turned into a failure that names the bar in the loop below.
        auto *bar = Form1->findChild<QWidget *>(QLatin1String(name));
        if (bar)
            bar->show();
        return bar;
    };
    auto say = [](const char *label, const QString &text) {
        if (auto *l = Form1->findChild<QLabel *>(QLatin1String(label)))
            l->setText(text);
    };
    say("previewProgressText", QStringLiteral("Preparing a preview of report.docx"));
    say("previewSeconds", QStringLiteral("3 s"));
    say("previewBarText", QStringLiteral("Preview of report.docx"));
    const QStringList bars = {"findBar", "previewProgress", "previewBar"};
    QList<QWidget *> barWidgets;
    for (const QString &name : bars) {
        QWidget *bar = shown(qPrintable(name));
        QVERIFY2(bar, qPrintable(name));
        barWidgets.append(bar);
    }
    const QStringList buttons = {"findPrevious", "findNext", "findClose", "previewCancelButton", "previewOpenButton",
                                 "previewShowInFolderButton"};
    QStringList failures;
    for (QWidget *bar : std::as_const(barWidgets)) {
        // Waits for the layout to give the bar its place; before that its height and the positions
        // of its buttons mean nothing.
        QTRY_VERIFY(bar->isVisible() && bar->height() > 0);
        // The bar paints itself into the image, so positions are counted from the bar's corner and
        // the rectangles below are mapped to the bar, not to the window.
        const QImage image = bar->grab().toImage();
        const qreal scale = qreal(image.width()) / bar->width();
        keepScreenshot(image, QStringLiteral("%1-%2").arg(bar->objectName(), look));
        EdgeCheck edges(image, scale);
        for (const QString &name : buttons) {
            auto *button = bar->findChild<QToolButton *>(name);
            // Every name is tried on every bar, and a bar holds just some of them, so a name not
            // found here belongs to another bar.
            if (!button)
                continue;
            // A tool button with autoRaise shows its frame only while the pointer is over it, and
            // the grab is taken without a pointer.
            QVERIFY2(!button->autoRaise(), qPrintable(name + " is drawn without a frame"));
            edges.expect(name, inAncestor(button, bar), allSides);
            const QSize label(button->fontMetrics().horizontalAdvance(button->text()), button->fontMetrics().height());
            const QRect text(inAncestor(button, bar).center() - QPoint(label.width() / 2, label.height() / 2), label);
            const DrawnText drawn = drawnTextIn(image, QRect(text.topLeft() * scale, text.size() * scale));
            // A one-character mark (an arrow, a cross) is a symbol: 3:1, as
            // for any graphic a control needs; a word is text: 4.5:1.
            const qreal least = button->text().size() == 1 ? 3.0 : 4.5;
            if (contrast(drawn.text, drawn.background) < least)
                failures.append(QStringLiteral("%1's label: %2 on %3").arg(name, drawn.text.name(), drawn.background.name()));
        }
        // A bar without a progress bar skips this. The inside is not compared, since its colour
        // depends on how far the progress has filled it.
        if (auto *line = bar->findChild<QProgressBar *>())
            edges.expect(line->objectName(), inAncestor(line, bar), {Side::Left, Side::Right}, false);
        failures += edges.failures();
    }
    // Done before the verdict, because a failing QVERIFY2 returns at once.
    for (QWidget *bar : std::as_const(barWidgets))
        bar->hide();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
}

void TestSkinWindow::inactiveCaptionStandsOut_data()
{
    lookRows();
}

// The caption of a window in the background is in the button-shadow colour;
// the dark look's inactive caption is light enough for that to read at 3:1.
void TestSkinWindow::inactiveCaptionStandsOut()
{
    QFETCH(bool, darkDesktop);
    const QPalette desktop = QApplication::palette();
    auto restore = qScopeGuard([&desktop] { QApplication::setPalette(desktop); });
    if (darkDesktop)
        QApplication::setPalette(darkDesktopPalette());
    const SkinLook::Tone tone = SkinLook::toneFor(QApplication::palette().color(QPalette::Window));
    QTRY_COMPARE(skin()->look().tone, tone);
    if (tone != SkinLook::Dark)
        QSKIP("The light look's inactive caption is near white, and the button-shadow colour is a mid grey");

    QWidget other;
    other.setObjectName(QStringLiteral("OtherWindow"));
    // Placed well below the top of the screen, so that the maximised window's caption stays
    // uncovered while it is measured.
    other.setGeometry(100, 600, 200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other, windowExposedTimeout));
    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->isActiveWindow(), 10000);
    // The main window has lost the activation by now, so shownWindow waits for the inactive
    // caption fill.
    const QImage screen = shownWindow();
    QVERIFY2(!screen.isNull(), "the screen never showed the window in the background");
    const qreal scale = qreal(screen.width()) / Form1->width();
    keepScreenshot(screen, QStringLiteral("inactive-") + (tone == SkinLook::Dark ? "dark" : "light"));
    CaptionBar *bar = captionBar();
    const int titleWidth = QFontMetrics(bar->captionFont()).horizontalAdvance(Form1->windowTitle());
    // Cut to the title's width, so that the rectangle holds text and fill but none of the empty
    // caption beside it.
    const QRect caption = inAncestor(bar, Form1, QRect(bar->captionRect().topLeft(),
                                                       QSize(titleWidth, bar->captionRect().height())));
    const DrawnText drawn = drawnTextIn(screen, QRect(caption.topLeft() * scale, caption.size() * scale));
    const qreal ratio = contrast(drawn.text, drawn.background);
    QVERIFY2(ratio >= 3.0 && drawn.textPixels >= 3, qPrintable(QStringLiteral("%1 on %2, %3:1").arg(
        drawn.text.name(), drawn.background.name()).arg(ratio, 0, 'f', 2)));
    // Confirms that the ratio was measured on the inactive fill and not on some other colour that
    // happened to be commonest.
    QCOMPARE(drawn.background, skin()->look().captionFillInactive);
    other.hide();
}

void TestSkinWindow::captionButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The maximise and roll-up buttons each work in both directions, so each has two rows with
    // `from` and `to` exchanged. In the last row, -1 stands for closed.
    QTest::newRow("minimise") << "MinimizeButton" << int(Normal) << int(Minimised);
    QTest::newRow("maximise") << "MaximizeButton" << int(Normal) << int(Maximised);
    QTest::newRow("restore") << "MaximizeButton" << int(Maximised) << int(Normal);
    QTest::newRow("roll up") << "RollUpButton" << int(Normal) << int(RolledUp);
    QTest::newRow("roll down") << "RollUpButton" << int(RolledUp) << int(Normal);
    QTest::newRow("close") << "CloseButton" << int(Maximised) << -1;
}

void TestSkinWindow::captionButtons()
{
    QFETCH(QString, button);
    QFETCH(int, from);
    QFETCH(int, to);
    enterState(State(from));
    auto *target = captionBar()->findChild<CaptionButton *>(button);
    QVERIFY(target);
    QVERIFY(target->isVisible());
    QVERIFY(target->toolTip().isEmpty());
    QTest::mouseClick(target, Qt::LeftButton);
    switch (to) {
    case Normal:
        // Normal can be reached from maximised or from rolled up, so both have to be over. The
        // size is waited for separately, as it can arrive after the change of state.
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->isMaximized() && !skin()->isRolledUp(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QSize(Form1->ClientWidth(), Form1->ClientHeight()), QSize(683, 443), 10000);
        break;
    case Maximised:
        QTRY_VERIFY_WITH_TIMEOUT(Form1->isMaximized(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Form1->frameGeometry(), Form1->screen()->availableGeometry(), 10000);
        break;
    case Minimised:
        QTRY_VERIFY_WITH_TIMEOUT(Form1->isMinimized(), 10000);
        break;
    case RolledUp:
        QTRY_COMPARE_WITH_TIMEOUT(Form1->height(), rolledHeight(), 10000);
        // The client height leaves out the frame, and a rolled-up window is nothing but frame.
        QCOMPARE(Form1->ClientHeight(), 0);
        break;
    // The value -1 arrives here: closing must take the window off the screen.
    default:
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->isVisible(), 10000);
        break;
    }
}

void TestSkinWindow::doubleClickOnCaptionTogglesMaximise()
{
    CaptionBar *bar = captionBar();
    const QPoint onCaption = bar->captionRect().center();
    // The window opens maximised, so the first double click has to restore it and the second has
    // to maximise it again.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, onCaption);
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->isMaximized(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QSize(Form1->ClientWidth(), Form1->ClientHeight()), QSize(683, 443), 10000);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, onCaption);
    QTRY_VERIFY_WITH_TIMEOUT(Form1->isMaximized(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->frameGeometry(), Form1->screen()->availableGeometry(), 10000);
}

void TestSkinWindow::systemMenuPerState_data()
{
    // Enabled, in menu order: Minimize, Restore, Maximize, RollUp, Close.
    QTest::addColumn<int>("state");
    QTest::addColumn<QList<bool>>("enabled");
    // A command is disabled when it would lead to the state the window is already in, which is why
    // Restore is off in the normal state. A minimised window cannot be rolled up either.
    QTest::newRow("normal") << int(Normal) << QList<bool>{true, false, true, true, true};
    QTest::newRow("maximised") << int(Maximised) << QList<bool>{true, true, false, true, true};
    QTest::newRow("minimised") << int(Minimised) << QList<bool>{false, true, true, false, true};
    QTest::newRow("rolled up") << int(RolledUp) << QList<bool>{true, true, true, false, true};
}

void TestSkinWindow::systemMenuPerState()
{
    QFETCH(int, state);
    QFETCH(QList<bool>, enabled);
    enterState(State(state));
    // The menu is built without being shown, because a minimised window has nowhere to open it.
    QMenu *menu = skin()->rebuildSystemMenu();
    QVERIFY(menu);
    const QList<QAction *> items = commands(menu);
    QStringList texts;
    for (QAction *item : items)
        texts.append(item->text());
    // This comparison also protects the loop below: once the five texts match, the index stays
    // within the five flags of the row.
    QCOMPARE(texts, menuItems);
    for (qsizetype i = 0; i < items.size(); ++i)
        QVERIFY2(items.at(i)->isEnabled() == enabled.at(i), qPrintable(items.at(i)->text()));
    QCOMPARE(items.last()->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
    // Each item shows its caption button's glyph.
    for (QAction *item : items) {
        // Drawn at a fixed 16 by 16 with a pixel ratio of 1, so the count does not depend on the
        // screen. At least 8 of the 256 pixels must be more than about a quarter opaque; an item
        // without an icon counts 0.
        const QImage glyph = item->icon().pixmap(QSize(16, 16), 1.0).toImage();
        int drawn = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x)
                drawn += glyph.pixelColor(x, y).alpha() > 64 ? 1 : 0;
        }
        QVERIFY2(drawn >= 8, qPrintable(item->text()));
    }
    if (state == Minimised)
        Form1->showMaximized();
}

void TestSkinWindow::systemMenuOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("caption icon") << "icon";
    QTest::newRow("right-click on the caption") << "right-click";
    QTest::newRow("Alt+Space") << "Alt+Space";
    QTest::newRow("Alt+Space, focus in the browser") << "Alt+Space in browser";
}

void TestSkinWindow::systemMenuOpens()
{
    QFETCH(QString, how);
    CaptionBar *bar = captionBar();
    CaptionButton *icon = bar->button(CaptionButton::SystemMenu);
    // The menu's corner belongs right under the icon's lower left corner. This stays the expected
    // place for Alt+Space too; only the right-click branch replaces it with the clicked point.
    QPoint expectedAt = icon->mapToGlobal(QPoint(0, icon->height()));
    if (how == QLatin1String("icon")) {
        QTest::mouseClick(icon, Qt::LeftButton);
    } else if (how == QLatin1String("right-click")) {
        const QPoint at = bar->captionRect().center();
        expectedAt = bar->mapToGlobal(at);
        QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, at);
    } else {
        if (how.endsWith(QLatin1String("in browser"))) {
            Form1->wb1->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(focusIsInBrowser(Form1->wb1));
        }
        // Sent to the window instead of to a chosen widget, so that Qt delivers it as it would a
        // real key press, whatever part of the window has the focus.
        QTest::keyClick(Form1->windowHandle(), Qt::Key_Space, Qt::AltModifier);
    }
    QMenu *menu = nullptr;
    // The menu is looked up again at each try, because it may not exist until the command has been
    // handled. The assignment inside the condition keeps the last result for the lines below.
    QTRY_VERIFY_WITH_TIMEOUT((menu = Form1->findChild<QMenu *>(QStringLiteral("SystemMenu"))) && menu->isVisible(),
                             10000);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(menu->pos(), expectedAt);

    // Items: Arial 14 px regular in the window-text colour, 20 high, opaque.
    QCOMPARE(menu->font().family(), QStringLiteral("Arial"));
    QCOMPARE(menu->font().pixelSize(), 14);
    QVERIFY(!menu->font().bold());
    QCOMPARE(menu->palette().color(QPalette::Text), Form1->palette().color(QPalette::WindowText));
    for (QAction *item : commands(menu))
        QCOMPARE(menu->actionGeometry(item).height(), 20);
    QCOMPARE(menu->windowOpacity(), 1.0);

    // Escape must close the menu and nothing else, so the main window is checked to be still
    // visible.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(Form1->isVisible());
}

void TestSkinWindow::systemMenuIsRebuiltOnEachOpen()
{
    const auto openMenu = []() -> QMenu * {
        QTest::keyClick(Form1->windowHandle(), Qt::Key_Space, Qt::AltModifier);
        QMenu *menu = nullptr;
        const bool shown = QTest::qWaitFor([&menu] {
            menu = Form1->findChild<QMenu *>(QStringLiteral("SystemMenu"));
            return menu && menu->isVisible();
        }, 10000);
        // Null when no menu appeared in ten seconds, so that the caller's QVERIFY reports it.
        return shown ? menu : nullptr;
    };
    auto restore = [](QMenu *menu) { return menu->findChild<QAction *>(QStringLiteral("RestoreCommand")); };
    QMenu *menu = openMenu();
    QVERIFY(menu && restore(menu));
    // The window is still maximised at this first opening, so there is something to restore; after
    // the change to normal the same item must be disabled.
    QVERIFY(restore(menu)->isEnabled());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());

    showNormalAtRestoredBounds();
    QTRY_VERIFY(Form1->isActiveWindow());
    menu = openMenu();
    QVERIFY(menu && restore(menu));
    QVERIFY(!restore(menu)->isEnabled());
    // Opening the menu again must not leave the earlier one behind as a second child of the
    // window.
    QCOMPARE(Form1->findChildren<QMenu *>(QStringLiteral("SystemMenu")).size(), 1);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
}

void TestSkinWindow::systemMenuCommands_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    // The keys are the mnemonics from menuItems, so L stands for "Ro&llUp". The rows from rolled
    // up check that Restore and Maximize also end the rolled-up state.
    QTest::newRow("Mi&nimize") << int(Normal) << int(Qt::Key_N) << int(Minimised);
    QTest::newRow("&Restore from maximised") << int(Maximised) << int(Qt::Key_R) << int(Normal);
    QTest::newRow("&Restore from rolled up") << int(RolledUp) << int(Qt::Key_R) << int(Normal);
    QTest::newRow("Ma&ximize") << int(Normal) << int(Qt::Key_X) << int(Maximised);
    QTest::newRow("Ma&ximize from rolled up") << int(RolledUp) << int(Qt::Key_X) << int(Maximised);
    QTest::newRow("Ro&llUp") << int(Normal) << int(Qt::Key_L) << int(RolledUp);
    QTest::newRow("&Close") << int(Maximised) << int(Qt::Key_C) << -1;
}

void TestSkinWindow::systemMenuCommands()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    enterState(State(from));
    // The Alt+Space command is meant for the active window, and after enterState the activation
    // may still be on its way.
    QTRY_VERIFY_WITH_TIMEOUT(Form1->isActiveWindow(), 10000);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_Space, Qt::AltModifier);
    QMenu *menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = Form1->findChild<QMenu *>(QStringLiteral("SystemMenu"))) && menu->isVisible(),
                             10000);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // Goes to the menu itself, which chooses the item whose mnemonic matches and runs it.
    QTest::keyClick(menu, Qt::Key(key));
    switch (to) {
    case Normal:
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->isMaximized() && !skin()->isRolledUp(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QSize(Form1->ClientWidth(), Form1->ClientHeight()), QSize(683, 443), 10000);
        break;
    case Maximised:
        QTRY_VERIFY_WITH_TIMEOUT(Form1->isMaximized(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Form1->frameGeometry(), Form1->screen()->availableGeometry(), 10000);
        // Maximising from rolled up must also unroll the window, not merely change its size.
        QVERIFY(!skin()->isRolledUp());
        break;
    case Minimised:
        QTRY_VERIFY_WITH_TIMEOUT(Form1->isMinimized(), 10000);
        break;
    case RolledUp:
        QTRY_COMPARE_WITH_TIMEOUT(Form1->height(), rolledHeight(), 10000);
        break;
    default:
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->isVisible(), 10000);
        break;
    }
}

void TestSkinWindow::rollUpAndDown_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("from normal") << false;
    QTest::newRow("from maximised") << true;
}

void TestSkinWindow::rollUpAndDown()
{
    QFETCH(bool, maximised);
    if (!maximised)
        showNormalAtRestoredBounds();
    // Waits until the layout has caught up with the window: the panel is 20 shorter than the
    // client area, 10 above and 10 below. The bounds stored next are compared exactly later, so
    // they must be the settled ones.
    QTRY_COMPARE_WITH_TIMEOUT(Form1->Panel4->height(), Form1->ClientHeight() - 20, 10000);
    const QRect before = Form1->geometry();
    const QSize client(Form1->ClientWidth(), Form1->ClientHeight());
    CaptionButton *rollUp = captionBar()->button(CaptionButton::RollUp);

    QTest::mouseClick(rollUp, Qt::LeftButton);
    // Only the height changes. The corner and the width stay, even when the window was maximised
    // before.
    QTRY_COMPARE_WITH_TIMEOUT(Form1->geometry(), QRect(before.topLeft(), QSize(before.width(), rolledHeight())), 10000);
    QVERIFY(skin()->isRolledUp());
    // While rolled up the window does not count as maximised, although rolling down must bring
    // that state back.
    QVERIFY(!Form1->isMaximized());
    QCOMPARE(Form1->ClientHeight(), 0);
    QCOMPARE(Form1->ClientWidth(), client.width());
    // The sizing rule gives the panel no extent; it keeps its width.
    QTRY_COMPARE_WITH_TIMEOUT(Form1->Panel4->height(), 0, 10000);
    QCOMPARE(Form1->Panel4->width(), client.width() - 20);
    QVERIFY(captionBar()->isVisible());
    QCOMPARE(captionBar()->height(), skin()->look().captionHeight);
    // Out of sight, the page is told so, and the engine stops drawing it.
    QVERIFY(!Form1->wb1->page()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(visibilityState(), QStringLiteral("hidden"), 10000);

    QTest::mouseClick(rollUp, Qt::LeftButton);
    // The maximised state is checked before the bounds, so that a window which merely has the
    // right size does not pass.
    if (maximised) {
        QTRY_VERIFY_WITH_TIMEOUT(Form1->isMaximized(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Form1->frameGeometry(), Form1->screen()->availableGeometry(), 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(Form1->geometry(), before, 10000);
    QVERIFY(!skin()->isRolledUp());
    QCOMPARE(QSize(Form1->ClientWidth(), Form1->ClientHeight()), client);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->Panel4->size(), client - QSize(20, 20), 10000);
    QVERIFY(Form1->wb1->page()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(visibilityState(), QStringLiteral("visible"), 10000);

    // Rolled up and down from maximised, the window still restores to
    // the bounds it was maximised from.
    if (maximised)
        showNormalAtRestoredBounds();
}

void TestSkinWindow::resizingEdges_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("edges");
    // Stands for no resizing at all, as the int that the column needs.
    const int none = 0;
    QTest::newRow("right edge") << int(Normal) << "right" << int(Qt::RightEdge);
    QTest::newRow("left edge") << int(Normal) << "left" << int(Qt::LeftEdge);
    QTest::newRow("bottom edge") << int(Normal) << "bottom" << int(Qt::BottomEdge);
    QTest::newRow("top edge") << int(Normal) << "top" << int(Qt::TopEdge);
    QTest::newRow("bottom-right corner") << int(Normal) << "bottom-right" << int(Qt::BottomEdge | Qt::RightEdge);
    // The point is 5 pixels below the top on the right side. So close to the corner it must count
    // as the corner and resize both ways.
    QTest::newRow("right edge near the top") << int(Normal) << "right-top" << int(Qt::TopEdge | Qt::RightEdge);
    QTest::newRow("maximised: right edge") << int(Maximised) << "right" << none;
    // A rolled-up window has a fixed height, so vertical edges drop out: the bottom edge gives
    // nothing, and the bottom-right corner keeps just its right part. A maximised window has no
    // resizing edges.
    QTest::newRow("rolled up: right edge") << int(RolledUp) << "right" << int(Qt::RightEdge);
    QTest::newRow("rolled up: bottom edge") << int(RolledUp) << "bottom" << none;
    QTest::newRow("rolled up: bottom-right corner") << int(RolledUp) << "bottom-right" << int(Qt::RightEdge);
}

void TestSkinWindow::resizingEdges()
{
    QFETCH(int, state);
    QFETCH(QString, where);
    QFETCH(int, edges);
    enterState(State(state));
    FrameBorder *border = Form1->findChild<FrameBorder *>(QStringLiteral("FrameBorder"));
    QVERIFY(border);
    QCOMPARE(border->geometry(), Form1->rect());
    const int w = border->width();
    const int h = border->height();
    // The last column is w - 1 and the last row h - 1; a point at w or h would already be outside.
    // The points are worked out after enterState, since the window's size depends on the state.
    const QMap<QString, QPoint> points = {
        {"right", {w - 1, h / 2}},      {"left", {0, h / 2}},          {"bottom", {w / 2, h - 1}},
        {"top", {w / 2, 0}},            {"bottom-right", {w - 1, h - 1}}, {"right-top", {w - 1, 5}},
    };
    QCOMPARE(int(border->edgesAt(points.value(where))), edges);
    // Inside the frame nothing resizes.
    QCOMPARE(int(border->edgesAt(QPoint(w / 2, h / 2))), 0);
}

void TestSkinWindow::dragCaptionMovesWindow()
{
    // Here a real pointer drags the window, in contrast to the clicks QTest sends straight to a
    // widget, so the test depends on the desktop passing clicks on.
    if (!desktopDeliversClicks())
        QSKIP("The desktop's window manager keeps clicks from reaching windows");
    showNormalAtRestoredBounds();
    CaptionBar *bar = captionBar();
    const QPoint from = bar->mapToGlobal(bar->captionRect().center());
    const QPoint offset(120, 70);
    // The pointer travels 121, 70 while the window is expected to move by 120, 70, which takes its
    // corner from 312, 186 to 432, 256.
    QVERIFY(dragWithPointer(from, from + offset + QPoint(1, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(Form1->geometry().topLeft(), QPoint(312, 186) + offset, 10000);
    QCOMPARE(QSize(Form1->ClientWidth(), Form1->ClientHeight()), QSize(683, 443));
    QVERIFY(!Form1->isMaximized());
}

void TestSkinWindow::dragBorderResizesWindow()
{
    if (!desktopDeliversClicks())
        QSKIP("The desktop's window manager keeps clicks from reaching windows");
    showNormalAtRestoredBounds();
    const QRect before = Form1->geometry();
    // One pixel in from the outermost one in both directions, which is still on the border at the
    // bottom-right corner, so the drag changes width and height together.
    const QPoint from = Form1->mapToGlobal(QPoint(Form1->width() - 2, Form1->height() - 2));
    QVERIFY(dragWithPointer(from, from + QPoint(90, 60)));
    // The upper left corner stays and the drag is added to the size. The frame keeps its
    // thickness, so the client area grows by the same amount, 683 + 90 = 773 and 443 + 60 = 503,
    // and the panel, 20 less each way, to 753 by 483.
    QTRY_COMPARE_WITH_TIMEOUT(Form1->geometry(), QRect(before.topLeft(), before.size() + QSize(90, 60)), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QSize(Form1->ClientWidth(), Form1->ClientHeight()), QSize(773, 503), 10000);
    QTRY_COMPARE(Form1->Panel4->size(), QSize(753, 483));
}

void TestSkinWindow::altF4Closes_data()
{
    QTest::addColumn<bool>("inBrowser");
    // Both places of focus are tried because the browser handles keys itself and could keep Alt+F4
    // from reaching the window.
    QTest::newRow("focus in the keyword box") << false;
    QTest::newRow("focus in the browser") << true;
}

void TestSkinWindow::altF4Closes()
{
    QFETCH(bool, inBrowser);
    if (inBrowser) {
        Form1->wb1->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(focusIsInBrowser(Form1->wb1));
    } else {
        Form1->Edit1->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(Form1->Edit1->hasFocus());
    }
    QTest::keyClick(Form1->windowHandle(), Qt::Key_F4, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->isVisible(), 10000);
}

// The test class is declared in a .cpp file, so the code that moc generates for it has to be
// included here, after the class.
QUILLORA_GUI_TEST_MAIN(TestSkinWindow)
#include "test_skin_window.moc"
