#pragma once

#include <QObject>

// A non-visual component placed on a form by the window description. Once
// the whole description has been built, the form calls Loaded() on each, so
// that references to other components, given by name, can be resolved.
class TComponent : public QObject
{
    Q_OBJECT

public:
    explicit TComponent(QObject *owner = nullptr);

    virtual void Loaded() {}
};
