/*
 * Hands the owner to QObject as parent, which deletes the component with it.
 */
#include "classlib/TComponent.h"

TComponent::TComponent(QObject *owner)
    : QObject(owner)
{
}
