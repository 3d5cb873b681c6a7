#pragma once

#include "skin/SkinLook.h"
#include "classlib/TComponent.h"

#include <QString>

class TbsCompressedStoredSkin;

// The skin in use: read from the stored skin named by CompressedStoredSkin.
// When that cannot be read, the built-in look is used and one line says so
// on stderr.
class TbsSkinData : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString CompressedStoredSkin READ CompressedStoredSkin WRITE setCompressedStoredSkin)

public:
    explicit TbsSkinData(QObject *owner = nullptr);

    QString CompressedStoredSkin() const { return m_storedSkinName; }
    void setCompressedStoredSkin(const QString &name) { m_storedSkinName = name; }

    void Loaded() override;

    // Loads on first use, so the order in which components are loaded
    // does not matter.
    const SkinLook &look(SkinLook::Tone tone = SkinLook::Light);
    bool usesBuiltInLook();

private:
    void load();

    QString m_storedSkinName;
    SkinLook m_look;
    SkinLook m_darkLook;
    bool m_loaded = false;
    bool m_builtIn = false;
};
