#pragma once

#include "classlib/TComponent.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// A frame that a component on a form draws around the form's client area,
// as a skin engine does. The form owns the geometry: it keeps the client
// area inside frameMargins(), leaves frameWidgets() out of the client area,
// and calls placeFrame() with its own bounds whenever its size changes.
class TFormFrame : public TComponent
{
    Q_OBJECT

public:
    using TComponent::TComponent;

    virtual QMargins frameMargins() const = 0;
    virtual QList<QWidget *> frameWidgets() const = 0;
    // Lays the frame's widgets out over `bounds`, the form's whole rectangle.
    virtual void placeFrame(const QRect &bounds) = 0;

    // The smallest size of the whole window at which the frame itself (its
    // caption, its buttons) is whole. A frame whose needs change calls the
    // form's updateMinimumSize().
    virtual QSize minimumFrameSize() const { return {}; }
    // Whether the client area is in view: a frame may roll the window up to
    // itself, and the window may then be as small as the frame alone.
    virtual bool showsClientArea() const { return true; }
};
