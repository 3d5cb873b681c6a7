#pragma once

#include "classlib/TFormFrame.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QScreen;

// A top-level window whose controls live in a client area. Without a frame
// the client area is the whole widget; a skin engine puts a TFormFrame
// around it with setFrame(), so control positions and the client size are
// always measured inside the frame.
class TForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int ClientWidth READ ClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight)
    Q_PROPERTY(QRect RestoredBounds READ RestoredBounds WRITE setRestoredBounds)
    // The window description names the state: wsNormal, wsMinimized or wsMaximized.
    Q_PROPERTY(QString WindowState READ initialWindowStateName WRITE setInitialWindowStateName)
    // The control that has the keyboard when the window opens, by name.
    Q_PROPERTY(QString ActiveControl READ ActiveControl WRITE setActiveControl)

public:
    enum TWindowState { wsNormal, wsMinimized, wsMaximized };
    Q_ENUM(TWindowState)

    explicit TForm(QWidget *parent = nullptr);

    int ClientWidth() const;
    int ClientHeight() const;
    QWidget *clientArea() const { return m_client; }

    // Outer position and client size of the window when it is neither
    // maximised nor minimised.
    QRect RestoredBounds() const { return m_restoredBounds; }
    void setRestoredBounds(const QRect &bounds);

    QString initialWindowStateName() const;
    void setInitialWindowStateName(const QString &name);

    // Puts `frame` around the client area (none for nullptr). Called again
    // by the frame when its margins change. Before the window is shown the
    // client keeps its size and the window grows by the frame; afterwards the
    // window keeps its size and the client shrinks or grows.
    void setFrame(TFormFrame *frame);
    TFormFrame *frame() const { return m_frame; }

    QString ActiveControl() const { return m_activeControl; }
    void setActiveControl(const QString &name) { m_activeControl = name; }

    QMargins frameMargins() const { return m_frameMargins; }

    // Resizes the window so that its client area gets the given size, or
    // the smallest it may have.
    void setClientSize(const QSize &size);

    // The window never gets smaller than the frame and the controls need,
    // whoever asks for its size (the user's drag, the window manager, the
    // program): minimumClientSize() inside the frame, and the frame's own
    // minimumFrameSize(). It is worked out again whenever what it rests on
    // changes (a control's size hint, the frame, the frame's roll state);
    // this works it out now. Never more than the screen has room for: there
    // the caption buttons stay in reach, whatever the controls need.
    void updateMinimumSize();
    // The smallest client area at which every control is whole. The form
    // places its controls itself, so only it can tell; none by default.
    virtual QSize minimumClientSize() const { return {0, 0}; }

    // Called once the window description has been built: moves the controls
    // into the client area, lets components resolve their references, then
    // runs the creation handler.
    void DoCreate();

    // Sets the tab order of the description again, for controls whose
    // focus has moved to a child since (such as a browser's page view).
    // Controls added after the window was built follow the description's
    // last control in the area they were added to (bars added to the
    // browser's area come right after the page); this runs by itself
    // whenever a control is added anywhere in the window.
    void reapplyTabOrder();

    // Shows the window in the state its description asks for.
    void showInitially();

signals:
    void OnCreate(QObject *Sender);
    void OnShow(QObject *Sender);
    void OnResize(QObject *Sender);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeClientArea();
    bool isFrameWidget(QWidget *widget) const;
    void watchForAddedControls(QWidget *widget);
    void focusActiveControl();
    void followScreen(QScreen *screen);

    QWidget *m_client = nullptr;
    QList<QPointer<QWidget>> m_tabOrder;
    QPointer<TFormFrame> m_frame;
    // Every control that could take the keyboard when the window was built.
    QList<QPointer<QWidget>> m_builtControls;
    QString m_activeControl;
    bool m_reapplyPending = false;
    QMargins m_frameMargins;
    QMetaObject::Connection m_screenRoom;
    QRect m_restoredBounds;
    TWindowState m_initialState = wsNormal;
    bool m_created = false;
    bool m_shown = false;
};
