#include "tests/gui/GuiTestSupport.h"

#include "browser/Browser.h"
#include "browser/area/BrowserArea.h"
#include "browser/area/WebView.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A bar or overlay of a fixed size, as a feature would add one.
QWidget *block(const QString &name, QSize size)
{
    auto *widget = new QLabel(name);
    widget->setObjectName(name);
    widget->setFixedSize(size);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    widget->setMinimumWidth(0);
    widget->setMaximumWidth(QWIDGETSIZE_MAX);
    return widget;
}

} // namespace

// The area lays out what is shown with the page: bars below it in a fixed
// order, overlays over it that follow it, and who gets Escape first.
class TestBrowserArea : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void barsStackBelowThePageInTheirPlaceOrder();
    void overlaysSitOverThePageAndLetClicksThrough_data();
    void overlaysSitOverThePageAndLetClicksThrough();
    void escapeGoesToTheFirstStepThatTakesIt();

private:
    std::unique_ptr<QWidget> m_window;
    BrowserArea *m_area = nullptr;
};

void TestBrowserArea::init()
{
    m_window = std::make_unique<QWidget>();
    m_area = new BrowserArea(m_window.get());
    new Browser(m_area);
    (new QVBoxLayout(m_window.get()))->addWidget(m_area);
    m_window->layout()->setContentsMargins(0, 0, 0, 0);
    m_window->resize(600, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), windowExposedTimeout));
}

void TestBrowserArea::cleanup()
{
    m_window.reset();
    m_area = nullptr;
}

void TestBrowserArea::barsStackBelowThePageInTheirPlaceOrder()
{
    using Place = BrowserArea::BarPlace;
    // Added in an order of their own; each goes to its place.
    QWidget *downloads = block(QStringLiteral("downloads"), {10, 40});
    QWidget *find = block(QStringLiteral("find"), {10, 30});
    QWidget *error = block(QStringLiteral("error"), {10, 20});
    QWidget *secondError = block(QStringLiteral("secondError"), {10, 25});
    m_area->addBar(downloads, Place::Downloads);
    m_area->addBar(find, Place::Find);
    m_area->addBar(error, Place::Error);
    m_area->addBar(secondError, Place::Error);

    QTRY_COMPARE(m_area->view()->geometry(), QRect(0, 0, 600, 400 - 40 - 30 - 20 - 25));
    const QRect page = m_area->view()->geometry();
    QCOMPARE(error->geometry(), QRect(0, page.bottom() + 1, 600, 20));
    QCOMPARE(secondError->geometry(), QRect(0, error->geometry().bottom() + 1, 600, 25));
    QCOMPARE(find->geometry(), QRect(0, secondError->geometry().bottom() + 1, 600, 30));
    QCOMPARE(downloads->geometry(), QRect(0, 400 - 40, 600, 40));
    for (QWidget *bar : {downloads, find, error, secondError})
        QCOMPARE(bar->parentWidget(), m_area);

    // A hidden or deleted bar gives its room back to the page.
    find->hide();
    delete secondError;
    QTRY_COMPARE(m_area->view()->geometry(), QRect(0, 0, 600, 400 - 40 - 20));
    QCOMPARE(downloads->geometry(), QRect(0, 360, 600, 40));
    // And one added later still finds its place.
    QWidget *preview = block(QStringLiteral("preview"), {10, 15});
    m_area->addBar(preview, Place::Preview);
    QTRY_COMPARE(preview->geometry(), QRect(0, 400 - 40 - 15, 600, 15));
    QCOMPARE(error->geometry(), QRect(0, 400 - 40 - 15 - 20, 600, 20));
}

void TestBrowserArea::overlaysSitOverThePageAndLetClicksThrough_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRect>("placed");     // in a 600 x 360 page (a 40-pixel bar below it)
    QTest::addColumn<QRect>("afterResize"); // in a 400 x 260 page

    QTest::newRow("top edge") << int(Qt::AlignTop) << QRect(0, 0, 600, 3) << QRect(0, 0, 400, 3);
    QTest::newRow("bottom-left corner") << int(Qt::AlignBottom | Qt::AlignLeft) << QRect(0, 340, 120, 20)
                                        << QRect(0, 240, 120, 20);
    QTest::newRow("top-right corner") << int(Qt::AlignTop | Qt::AlignRight) << QRect(480, 0, 120, 20)
                                      << QRect(280, 0, 120, 20);
    QTest::newRow("centre") << int(Qt::AlignCenter) << QRect(240, 170, 120, 20) << QRect(140, 120, 120, 20);
}

void TestBrowserArea::overlaysSitOverThePageAndLetClicksThrough()
{
    QFETCH(int, alignment);
    QFETCH(QRect, placed);
    QFETCH(QRect, afterResize);

    m_area->addBar(block(QStringLiteral("bar"), {10, 40}), BrowserArea::BarPlace::Downloads);
    auto *overlay = new QLabel(QStringLiteral("over"));
    overlay->setFixedHeight(alignment == Qt::AlignTop ? 3 : 20);
    if (alignment != Qt::AlignTop)
        overlay->setFixedWidth(120);
    m_area->addOverlay(overlay, Qt::Alignment(alignment));
    overlay->show();

    QTRY_COMPARE(overlay->geometry(), placed);
    QCOMPARE(overlay->parentWidget(), m_area);
    // Drawn over the page, and clicks go to the page beneath.
    QWidget *under = m_area->childAt(placed.center());
    QVERIFY2(under && (under == m_area->view() || m_area->view()->isAncestorOf(under)),
             qPrintable(QDebug::toString(under)));

    m_window->resize(400, 300);
    QTRY_COMPARE(overlay->geometry(), afterResize);
    // Never over the bars below the page.
    QVERIFY(overlay->geometry().bottom() < 300 - 40);
}

void TestBrowserArea::escapeGoesToTheFirstStepThatTakesIt()
{
    using Step = BrowserArea::EscapeStep;
    QStringList asked;
    bool dialogTakes = false;
    bool findTakes = true;
    auto handler = [&asked](const QString &name, const bool &takes) {
        return [&asked, name, &takes] {
            asked.append(name);
            return takes;
        };
    };
    const bool never = false;
    // Added in an order of their own: the steps decide who is asked first.
    m_area->addEscapeHandler(Step::Load, handler(QStringLiteral("load"), never));
    m_area->addEscapeHandler(Step::FindBar, handler(QStringLiteral("find"), findTakes));
    m_area->addEscapeHandler(Step::Conversion, handler(QStringLiteral("conversion"), never));
    m_area->addEscapeHandler(Step::PageDialog, handler(QStringLiteral("dialog"), dialogTakes));

    // A control of a bar that leaves Escape alone passes it to the area.
    auto *field = new QLineEdit;
    m_area->addBar(field, BrowserArea::BarPlace::Find);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field->hasFocus());

    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(asked, (QStringList{"dialog", "find"}));

    asked.clear();
    dialogTakes = true;
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(asked, QStringList{"dialog"});

    asked.clear();
    dialogTakes = false;
    findTakes = false;
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(asked, (QStringList{"dialog", "find", "conversion", "load"}));

    // Only Escape on its own.
    asked.clear();
    QTest::keyClick(field, Qt::Key_Escape, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_A);
    QCOMPARE(asked, QStringList{});
}

QUILLORA_GUI_TEST_MAIN(TestBrowserArea)

#include "test_browser_area.moc"
