/*
 * Turns the download model's signals into a row of entry widgets, and the user's clicks into
 * requests to that model. The row layout is the list of entries: add() puts them in,
 * removeItemOf() takes them out and items() reads them back, so no second list has to be kept in
 * step. Dismissing an entry only asks the model; the widget goes when downloadRemoved comes back.
 * After each change refresh() works out what is visible from the model and the row, and
 * fitScrollBar() works out the height.
 */
#include "downloads/view/DownloadStrip.h"

#include "downloads/Download.h"
#include "downloads/DownloadManager.h"
#include "downloads/view/DownloadItemWidget.h"

#include "ui_DownloadStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

DownloadStrip::DownloadStrip(DownloadManager *model, QWidget *parent)
    : QFrame(parent)
    , m_model(model)
{
    // The form only holds pointers. The widgets belong to the strip, so the pointers copied here
    // stay good after the form is gone.
    Ui::DownloadStrip form;
    form.setupUi(this);
    m_question = form.downloadQuestion;
    m_scroll = form.downloadScroll;
    m_row = form.rowLayout;
    m_clear = form.clearButton;
    m_allow = form.allowButton;
    m_block = form.blockButton;
    // Drawn over by the strip's own background. Not a stop of the keyboard
    // of its own: its entries' buttons are.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    form.downloadRow->setAutoFillBackground(false);
    m_question->hide();
    hide();

    connect(form.allowButton, &QPushButton::clicked, this, [this] {
        // The pointer turns null when the model is destroyed, and the click then does nothing.
        if (m_model)
            m_model->answer(true);
    });
    connect(form.blockButton, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->answer(false);
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->removeFinished();
    });
    // The scroll bar takes room only while the entries do not fit.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &DownloadStrip::fitScrollBar);
    connect(model, &DownloadManager::downloadStarted, this, &DownloadStrip::add);
    connect(model, &DownloadManager::downloadRemoved, this, &DownloadStrip::removeItemOf);
    connect(model, &DownloadManager::askingChanged, this, &DownloadStrip::refresh);
    // Downloads the model already holds are added by hand. Each goes in at the front, so the last
    // of the list ends up leftmost.
    for (Download *download : model->downloads())
        add(download);
    fitScrollBar();
    refresh();
}

void DownloadStrip::add(Download *download)
{
    auto *item = new DownloadItemWidget(download, m_scroll->widget());
    connect(item, &DownloadItemWidget::dismissed, this, [this](DownloadItemWidget *dismissed) {
        // An entry whose download has been destroyed holds null, and there is nothing to ask the
        // model for.
        if (m_model && dismissed->download())
            m_model->remove(dismissed->download());
    });
    connect(download, &Download::changed, this, &DownloadStrip::refresh);
    m_row->insertWidget(0, item);
    // Back to the start of the row, where the new entry is.
    m_scroll->horizontalScrollBar()->setValue(0);
    orderTabStops();
    fitScrollBar();
    refresh();
}

// Tab goes through the strip as it reads: the question, the entries from
// the newest, then Clear at the end of the row. New entries are made last,
// and Qt would put each behind all the others and behind Clear.
void DownloadStrip::orderTabStops()
{
    QList<QWidget *> stops{m_allow, m_block};
    for (DownloadItemWidget *item : items()) {
        for (QToolButton *button : item->findChildren<QToolButton *>())
            stops.append(button);
    }
    stops.append(m_clear);
    // Qt orders widgets in pairs, so stops A, B, C need the calls (A, B) and then (B, C).
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}

QList<DownloadItemWidget *> DownloadStrip::items() const
{
    QList<DownloadItemWidget *> result;
    for (int i = 0; i < m_row->count(); ++i) {
        // A spacer in the layout has no widget; the cast gives null for it and it is skipped.
        if (auto *item = qobject_cast<DownloadItemWidget *>(m_row->itemAt(i)->widget()))
            result.append(item);
    }
    return result;
}

bool DownloadStrip::reveal(Download *download)
{
    for (DownloadItemWidget *item : items()) {
        if (item->download() == download) {
            show();
            m_scroll->ensureWidgetVisible(item);
            // On its Open, where the file is saved.
            auto *open = item->findChild<QToolButton *>(QStringLiteral("openButton"));
            (open && open->isVisibleTo(item) ? static_cast<QWidget *>(open) : item)->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

void DownloadStrip::removeItemOf(Download *download)
{
    // Without this, a later change of the download would still call refresh().
    disconnect(download, nullptr, this, nullptr);
    for (DownloadItemWidget *item : items()) {
        if (item->download() == download) {
            // Out of the layout at once, so that refresh() below no longer counts it. Deleted
            // later, because this can run inside the entry's own dismissed signal.
            m_row->removeWidget(item);
            item->deleteLater();
        }
    }
    refresh();
}

void DownloadStrip::refresh()
{
    const QList<DownloadItemWidget *> entries = items();
    const bool asking = m_model && m_model->isAsking();
    m_question->setVisible(asking);
    m_scroll->setVisible(!entries.isEmpty());
    // An entry that has lost its download does not count as finished.
    const bool anyFinished = std::any_of(entries.cbegin(), entries.cend(),
        [](const DownloadItemWidget *item) { return item->download() && !item->download()->isRunning(); });
    m_clear->setVisible(!entries.isEmpty());
    m_clear->setEnabled(anyFinished);
    setVisible(asking || !entries.isEmpty());
}

void DownloadStrip::fitScrollBar()
{
    const QScrollBar *bar = m_scroll->horizontalScrollBar();
    const int barHeight = bar->maximum() > 0 ? bar->sizeHint().height() : 0;
    int rowHeight = m_clear->sizeHint().height();
    for (const DownloadItemWidget *item : items())
        rowHeight = std::max(rowHeight, item->height());
    // Entries 48 high, a Clear button of 30 and a shown bar of 14 give a scroll area of 62;
    // margins of 4 and 4 and a frame of 1 make the strip 72.
    m_scroll->setFixedHeight(rowHeight + barHeight);
    const QMargins margins = layout()->contentsMargins();
    setFixedHeight(rowHeight + barHeight + margins.top() + margins.bottom() + 2 * frameWidth());
}
