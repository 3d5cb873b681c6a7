#pragma once

#include "downloads/SafeFileName.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

// A label that fits its text to its width, the whole text in its tooltip.
// A file name keeps its extension in sight: the middle of the rest goes.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget *parent = nullptr)
        : QLabel(parent)
    {
    }

    // A file name keeps its extension; any other text loses its end.
    void setKeepsExtension(bool keep)
    {
        m_keepExtension = keep;
        fit();
    }

    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        fit();
    }
    QString fullText() const { return m_full; }

    // The layout gives the width; the text follows it.
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }
    void showEvent(QShowEvent *event) override
    {
        QLabel::showEvent(event);
        fit();
    }

private:
    void fit()
    {
        const QFontMetrics metrics(font());
        const int room = contentsRect().width();
        // Until a layout has placed it, its width means nothing.
        if (!isVisible() || metrics.horizontalAdvance(m_full) <= room) {
            setText(m_full);
            return;
        }
        const QString extension = m_keepExtension ? SafeFileName::extension(m_full) : QString();
        const QString rest = m_full.chopped(extension.size());
        const Qt::TextElideMode mode = m_keepExtension ? Qt::ElideMiddle : Qt::ElideRight;
        setText(metrics.elidedText(rest, mode, std::max(0, room - metrics.horizontalAdvance(extension))) + extension);
    }

    bool m_keepExtension = false;
    QString m_full;
};
