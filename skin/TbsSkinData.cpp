/*
 * Reads the light and dark looks of a skin once and hands them out, with the built-in pair as the
 * fallback. Loaded(), look() and usesBuiltInLook() each go through load(), so the first of them to
 * run does the reading.
 */
#include "skin/TbsSkinData.h"

#include "skin/TbsCompressedStoredSkin.h"

TbsSkinData::TbsSkinData(QObject *owner)
    : TComponent(owner)
{
}

void TbsSkinData::Loaded()
{
    load();
}

const SkinLook &TbsSkinData::look(SkinLook::Tone tone)
{
    load();
    return tone == SkinLook::Dark ? m_darkLook : m_look;
}

bool TbsSkinData::usesBuiltInLook()
{
    load();
    return m_builtIn;
}

void TbsSkinData::load()
{
    if (m_loaded)
        return;
    // Set before reading, so a failed read is not tried again and warns once.
    m_loaded = true;
    QString error;
    std::optional<SkinLook> look;
    std::optional<SkinLook> darkLook;
    auto *stored = parent() ? parent()->findChild<TbsCompressedStoredSkin *>(m_storedSkinName, Qt::FindDirectChildrenOnly)
                            : nullptr;
    QString what = m_storedSkinName;
    // A null name makes findChild() match on type alone, so an empty name is ruled out here.
    if (!stored || m_storedSkinName.isEmpty()) {
        error = QStringLiteral("no stored skin of that name");
    } else {
        what = stored->FileName();
        look = SkinLook::read(stored->path(), &error);
        if (look)
            darkLook = SkinLook::read(stored->path(), &error, SkinLook::Dark);
    }
    // Both looks or neither: a window must not change its frame's measures
    // when the desktop turns dark.
    if (look && darkLook) {
        m_look = *look;
        m_darkLook = *darkLook;
        m_builtIn = false;
    } else {
        m_look = SkinLook::builtIn(SkinLook::Light);
        m_darkLook = SkinLook::builtIn(SkinLook::Dark);
        m_builtIn = true;
        qWarning("Skin \"%s\" not used (%s); the built-in look stands in.", qPrintable(what), qPrintable(error));
    }
}
